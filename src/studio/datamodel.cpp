/*
 * Serves a frame's cells to Qt views as text and passes typed-in values to a callback. View rows
 * map to frame rows through an optional list of positions, and reads go through that mapping and a
 * bounds check before touching a cell. Replacing the shown rows is a model reset, while a change
 * of values alone goes through a lighter path that keeps the row mapping. An edit never writes to
 * the frame here; the new value appears once a caller hands over the updated frame.
 */
#include "studio/datamodel.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>

#include "data/cell_text.h"
#include "text/number_text.h"

namespace quobel::studio {

namespace {

// The explicit length keeps text whole even when it holds a zero byte.
QString from_std(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The key a stored value is labelled under: numbers of any kind (and true/false) by their
// value as a double, so 1, 1.0 and true find one key; texts by their text.
std::optional<LabelValue> label_key(const Cell& cell) {
    // Text is tested first, so a stored text "1" and the number 1 stay different keys. A cell that
    // is neither text nor number has no key and so finds no label.
    if (cell.tag == CellTag::Text) return LabelValue(cell.text);
    if (const auto number = cell.number()) return LabelValue(*number);
    return std::nullopt;
}

// Qt counts rows and columns in int, so a count of 3,000,000,000 is reported as 2,147,483,647
// instead of wrapping to a negative number.
int clamped(size_t count) {
    return count > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

}  // namespace

// The pointer is non-null although it owns nothing, so the null tests on incoming frames accept
// it. The frame must outlive every copy of it.
std::shared_ptr<const Frame> DataFrameModel::borrowed(const Frame& frame) {
    // An empty owner: the pointer is held, never deleted.
    return std::shared_ptr<const Frame>(std::shared_ptr<const Frame>(), &frame);
}

// frame_ and value_labels_ are never null after this, so the other methods dereference them
// unchecked. The label map is kept by address, not copied, and must stay alive as long as the
// model uses it.
DataFrameModel::DataFrameModel(std::shared_ptr<const Frame> frame, const LabelMap* value_labels)
    : frame_(frame ? std::move(frame) : std::make_shared<const Frame>()),
      value_labels_(value_labels && !value_labels->empty() ? value_labels : &no_labels_) {}

void DataFrameModel::set_frame(std::shared_ptr<const Frame> frame, const LabelMap* value_labels,
                               std::optional<bool> editable,
                               std::optional<std::vector<int64_t>> row_labels) {
    // Every field changes between the begin and end calls, so a view never reads new rows through
    // an old mapping.
    beginResetModel();
    frame_ = frame ? std::move(frame) : std::make_shared<const Frame>();
    value_labels_ = value_labels && !value_labels->empty() ? value_labels : &no_labels_;
    if (editable) editable_ = *editable;
    // Positions left by an earlier show_rows would pick rows out of the new frame, so they go.
    positions_.reset();
    row_labels_ = std::move(row_labels);
    endResetModel();
}

// With `rows` {4, 9}, view row 0 reads frame row 4, carries label 4 and is headed 5; view row 1
// reads row 9.
void DataFrameModel::show_rows(std::shared_ptr<const Frame> frame,
                               std::optional<std::vector<int64_t>> rows,
                               const LabelMap* value_labels, std::optional<bool> editable) {
    beginResetModel();
    frame_ = frame ? std::move(frame) : std::make_shared<const Frame>();
    value_labels_ = value_labels && !value_labels->empty() ? value_labels : &no_labels_;
    if (editable) editable_ = *editable;
    positions_ = std::move(rows);
    // Labels from set_frame are indexed by view row and would misname a subset; without them
    // row_label answers with the frame position.
    row_labels_.reset();
    endResetModel();
}

// Compares shape only, never values. Custom row labels always answer false, because show_rows
// would drop them.
bool DataFrameModel::shows_same(const Frame& frame,
                                const std::optional<std::vector<int64_t>>& rows) const {
    if (row_labels_ || frame.names() != frame_->names()) return false;
    // A list on one side only counts as different, even if it names every row in order; the row
    // counts matter only when neither side has a list.
    if (rows || positions_) return rows == positions_;
    return frame.nrows() == frame_->nrows();
}

void DataFrameModel::refresh(std::shared_ptr<const Frame> frame, const LabelMap* value_labels,
                             const QModelIndex& changed) {
    // Positions, row labels and edit mode stay as they are, which is why the new frame must match
    // the old shape.
    frame_ = frame ? std::move(frame) : std::make_shared<const Frame>();
    value_labels_ = value_labels && !value_labels->empty() ? value_labels : &no_labels_;
    // The index is checked against the new frame. An empty table has no corner cells to name, so
    // it sends no cell signal.
    if (holds(changed)) {
        emit dataChanged(changed, changed);
    } else if (rowCount() > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    // With no columns the last section would be -1; the maximum keeps it at 0.
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

std::optional<size_t> DataFrameModel::source_row(int row) const {
    if (row < 0) return std::nullopt;
    // The negative test has to come before this cast, which would turn -1 into a huge row number.
    const auto at = static_cast<size_t>(row);
    if (!positions_) return at < frame_->nrows() ? std::optional(at) : std::nullopt;
    if (at >= positions_->size()) return std::nullopt;
    const int64_t position = (*positions_)[at];
    // Positions are checked at each read, not when stored: position 9 in a frame of 6 rows gives
    // none, and its cells show empty.
    if (position < 0 || static_cast<uint64_t>(position) >= frame_->nrows()) return std::nullopt;
    return static_cast<size_t>(position);
}

// Custom labels are looked up by view row, the default label by frame row. A label list shorter
// than the table leaves the remaining rows without a label, so they get no header and refuse
// edits.
std::optional<int64_t> DataFrameModel::row_label(int row) const {
    const auto source = source_row(row);
    if (!source) return std::nullopt;
    if (!row_labels_) return static_cast<int64_t>(*source);
    if (static_cast<size_t>(row) >= row_labels_->size()) return std::nullopt;
    return (*row_labels_)[static_cast<size_t>(row)];
}

int DataFrameModel::rowCount(const QModelIndex& parent) const {
    // Cells of a table have no children, so a valid parent has no rows.
    if (parent.isValid()) return 0;
    return clamped(positions_ ? positions_->size() : frame_->nrows());
}

int DataFrameModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : clamped(frame_->ncols());
}

bool DataFrameModel::holds(const QModelIndex& index) const {
    return index.isValid() && index.column() >= 0 &&
           static_cast<size_t>(index.column()) < frame_->ncols() && source_row(index.row());
}

// Takes a frame row, not a view row. Missing wins over any label, and a value without a label
// falls through to the general format: with labels for 0 and 1, a 2 is shown as a number.
QString DataFrameModel::display_text(size_t row, size_t column) const {
    const Column& values = frame_->column(column);
    if (values.is_missing(row)) return ".";
    if (values.kind() != Kind::Datetime) {
        const auto labels = value_labels_->find(frame_->name(column));
        if (labels != value_labels_->end() && !labels->second.empty()) {
            if (const auto key = label_key(values.cell(row))) {
                const auto found = labels->second.find(*key);
                if (found != labels->second.end()) return from_std(found->second);
            }
        }
    }
    return from_std(data::cell_general(values, row));
}

QString DataFrameModel::edit_text(size_t row, size_t column) const {
    const Column& values = frame_->column(column);
    if (values.is_missing(row)) return QString();
    // Formatting as float gives the shortest text that reads back to the same value: 0.1f opens as
    // 0.1, where widening it to double first would give 0.10000000149011612.
    if (values.kind() == Kind::Float32)
        return from_std(fmt::format("{}", values.values<float>()[row]));
    const Cell cell = values.cell(row);
    switch (cell.tag) {
        case CellTag::Text:
            return from_std(cell.text);
        case CellTag::Float:
            return from_std(fmt::format("{}", cell.float_value));
        case CellTag::Int:
            // Leaves the switch for the general format, so the editor opens with the date text the
            // cell shows, not the raw integer.
            if (values.kind() == Kind::Datetime) break;
            return from_std(std::to_string(cell.int_value));
        case CellTag::Bool:
            return cell.bool_value ? "1" : "0";
        case CellTag::Missing:
            return QString();
    }
    return from_std(data::cell_general(values, row));
}

QVariant DataFrameModel::data(const QModelIndex& index, int role) const {
    // This check is what allows source_row to be dereferenced on the next line.
    if (!holds(index)) return {};
    const size_t row = *source_row(index.row());
    const auto column = static_cast<size_t>(index.column());
    switch (role) {
        case Qt::DisplayRole:
            return display_text(row, column);
        case Qt::EditRole:
            // The editor opens with the value itself, so that leaving it unchanged changes
            // nothing.
            return edit_text(row, column);
        case Qt::ToolTipRole: {
            // A text too long for its capped column is read whole here.
            const QString text = display_text(row, column);
            // A text of 40 characters gets no tool tip, one of 41 does.
            if (text.size() <= TEXT_COLUMN_CHARACTERS) return {};
            return text;
        }
        case Qt::TextAlignmentRole: {
            const Column& values = frame_->column(column);
            // The stored value decides, not the shown text: a number displayed through its label
            // is still right-aligned.
            const bool text = values.kind() != Kind::Datetime && !values.is_missing(row) &&
                              values.cell(row).tag == CellTag::Text;
            const Qt::Alignment alignment =
                (text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            return static_cast<int>(alignment);
        }
        default:
            return {};
    }
}

Qt::ItemFlags DataFrameModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Testing apply_edit here lets setData call it without a check of its own. Columns with an
    // entry in the label map stay read-only, since their cells may show a label in place of the
    // value.
    if (editable_ && holds(index) && apply_edit &&
        !value_labels_->count(frame_->name(static_cast<size_t>(index.column()))))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Returns the callback's answer and emits no dataChanged; refresh does that when the updated frame
// arrives.
bool DataFrameModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !holds(index)) return false;
    if (!(flags(index) & Qt::ItemIsEditable)) return false;
    const auto label = row_label(index.row());
    if (!label) return false;
    // The frame row is for reading the current text; the callback gets the label, which can differ
    // from it after set_frame.
    const size_t row = *source_row(index.row());
    const auto column = static_cast<size_t>(index.column());
    const QString text = value.toString();
    // An editor closed on the value it opened with sends nothing.
    if (text == edit_text(row, column)) return false;
    return apply_edit(*label, from_std(frame_->name(column)), text);
}

QVariant DataFrameModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0) return {};
    if (orientation == Qt::Horizontal) {
        if (static_cast<size_t>(section) >= frame_->ncols()) return {};
        return from_std(frame_->name(static_cast<size_t>(section)));
    }
    // A row is numbered by its observation, the number `in` and `replace ... in` address,
    // whatever rows the view shows.
    const auto label = row_label(section);
    if (!label) return {};
    // Labels count from 0 and observations from 1, so label 4 is headed 5.
    return QString::number(*label + 1);
}

}  // namespace quobel::studio
