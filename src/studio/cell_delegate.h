#pragma once
// The data view's cell painter. It paints as Qt's own does, but a number must never be cut
// short ("10000..." reads as another number): when a right-aligned cell does not fit its
// column, it asks for a wider column through `too_narrow` instead.

#include <QStyledItemDelegate>
#include <functional>

namespace quobel::studio {

class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Called from paint with the column and the width its cell needs; widening the column
    // from inside a paint is the receiver's business.
    std::function<void(int column, int width)> too_narrow;
};

}  // namespace quobel::studio
