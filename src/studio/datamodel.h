#pragma once
// The data browser's table model: shows a data frame the way the command language prints it
// ("." for missing, value labels, numbers in the general format, text unchanged) and hands
// every typed-in value to an edit callback instead of writing it. It keeps the frame it is
// given without copying it, checks every index against that frame as it is, and reads a cell
// only when a view asks for it.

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
    // True when the index names a cell of the frame as it is now.
    bool holds(const QModelIndex& index) const;
    // The text a cell shows, and the text its editor opens with.
    QString display_text(size_t row, size_t column) const;
    QString edit_text(size_t row, size_t column) const;

    std::shared_ptr<const Frame> frame_;
    const LabelMap* value_labels_;
    std::optional<std::vector<int64_t>> row_labels_;
    bool editable_ = false;
    const LabelMap no_labels_;
};

}  // namespace quobel::studio
