/*
 * Measures right-aligned cells against their rectangle before painting, so a cell 60 wide that
 * needs 75 reports 75; with no receiver set, nothing is measured here.
 */
#include "studio/cell_delegate.h"

namespace quobel::studio {

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    if (too_narrow) {
        const int alignment = index.data(Qt::TextAlignmentRole).toInt();
        if (alignment & Qt::AlignRight) {
            const int needed = sizeHint(option, index).width();
            if (needed > option.rect.width()) too_narrow(index.column(), needed);
        }
    }
    QStyledItemDelegate::paint(painter, option, index);
}

}  // namespace quobel::studio
