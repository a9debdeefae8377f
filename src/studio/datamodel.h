#pragma once
// The data browser's table model: shows a data frame the way the command language prints it
// ("." for missing, value labels, numbers in the general format, text unchanged) and hands
// every typed-in value to an edit callback instead of writing it. It keeps the frame it is
// given without copying it (and, for a subset, only the positions of the rows shown), checks
// every index against that frame as it is, and reads a cell only when a view asks for it.

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "session/value_labels.h"

namespace quobel::studio {

// The most characters a column of the data view is made wide for; a longer text is cut in
// its cell and shown whole in the cell's tool tip.
inline constexpr int TEXT_COLUMN_CHARACTERS = 40;

class DataFrameModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // Column name -> (stored value -> label), as the session keeps them.
    using LabelMap = std::map<std::string, ValueLabels>;
    // Called with (row label, column name, typed text); answers whether the value was taken.
    using EditCallback =
        std::function<bool(int64_t label, const QString& column, const QString& text)>;

    // A frame the caller keeps alive for as long as the model shows it (the session's own
    // dataset): the model holds it without owning it.
    static std::shared_ptr<const Frame> borrowed(const Frame& frame);

    // An empty frame (no rows, no columns) and no labels unless given; read-only; no callback.
    explicit DataFrameModel(std::shared_ptr<const Frame> frame = nullptr,
                            const LabelMap* value_labels = nullptr);

    // One model reset: shows `frame` with the labels given (none or an empty mapping: none),
    // in the mode given (none keeps the mode). `row_labels` names each row's label, which an
    // edit reports; without it a row's label is its position.
    void set_frame(std::shared_ptr<const Frame> frame, const LabelMap* value_labels = nullptr,
                   std::optional<bool> editable = std::nullopt,
                   std::optional<std::vector<int64_t>> row_labels = std::nullopt);
    // One model reset: shows the rows of `frame` at the positions `rows` (every row when none),
    // each labelled by its position in `frame`; the frame's values are read where they are,
    // never copied.
    void show_rows(std::shared_ptr<const Frame> frame,
                   std::optional<std::vector<int64_t>> rows = std::nullopt,
                   const LabelMap* value_labels = nullptr,
                   std::optional<bool> editable = std::nullopt);
    // Whether show_rows with these would show the same columns and the same rows as now.
    bool shows_same(const Frame& frame, const std::optional<std::vector<int64_t>>& rows) const;
    // Takes a frame of the same shape (shows_same holds) without a reset, so views keep their
    // place, and says that `changed` changed, or every cell when it is invalid.
    void refresh(std::shared_ptr<const Frame> frame, const LabelMap* value_labels,
                 const QModelIndex& changed = QModelIndex());

    const Frame& frame() const { return *frame_; }
    const LabelMap& value_labels() const { return *value_labels_; }
    bool editable() const { return editable_; }
    // The label of the row at `row`, or none for a row the frame does not hold.
    std::optional<int64_t> row_label(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    EditCallback apply_edit;

  private:
    // The frame's row that the view's row `row` shows, or none.
    std::optional<size_t> source_row(int row) const;
    // True when the index names a cell of the frame as it is now.
    bool holds(const QModelIndex& index) const;
    // The text a cell shows, and the text its editor opens with.
    QString display_text(size_t row, size_t column) const;
    QString edit_text(size_t row, size_t column) const;

    std::shared_ptr<const Frame> frame_;
    const LabelMap* value_labels_;
    // The frame's rows shown, in order (every row when none).
    std::optional<std::vector<int64_t>> positions_;
    std::optional<std::vector<int64_t>> row_labels_;
    bool editable_ = false;
    const LabelMap no_labels_;
};

}  // namespace quobel::studio
