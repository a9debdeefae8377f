/*
 * Turns a command's row qualifiers and weight clause into the data an estimator reads, and holds
 * the checks and lookups that go with it. select_rows builds a Selection from the row mask, keep()
 * gathers the needed columns, and selected_weights cuts the weights by the same mask, so weight i
 * belongs to row i of the gathered frame. Until keep() has run, frame() is still the whole dataset
 * even when a mask is set. A Selection points at the dataset without owning it, so the dataset
 * must outlive it.
 */
#include "estimation/command_rows.h"

#include "estimation/moments.h"

#include <cmath>
#include <limits>

#include "core/errors.h"
#include "data/infinite_values.h"
#include "data/numeric_values.h"
#include "frame/date_numbers.h"
#include "frame/gather.h"
#include "lang/command.h"
#include "session/session.h"

namespace quobel::estimation {

Selection::Selection(const Frame& dataset, std::vector<uint8_t> mask)
    : dataset_(&dataset), mask_(std::move(mask)) {
    // Any nonzero byte counts as one selected row.
    for (uint8_t m : mask_) selected_ += m != 0;
}

// The mask stays empty, which all() takes to mean that every row is selected.
Selection::Selection(const Frame& dataset) : dataset_(&dataset), selected_(dataset.nrows()) {}

void Selection::keep(const std::vector<std::string>& columns) {
    if (all()) return;
    Frame subset(selected_);
    // A name listed twice is gathered once, and a name the dataset lacks is skipped without an
    // error.
    for (const std::string& name : columns)
        if (!subset.has(name) && dataset_->has(name))
            subset.set(name, filter(dataset_->column(name), mask_));
    // Replaces what an earlier call gathered, so one call must list all the columns needed.
    subset_ = std::move(subset);
}

Selection select_rows(Session& session, const Command& command) {
    Frame& df = session.require_data();
    if (!command.if_exp && !command.in_range) return Selection(df);
    std::vector<uint8_t> mask = session.row_mask(command, df);
    return Selection(df, std::move(mask));
}

std::optional<std::vector<double>> selected_weights(Session& session, const Command& command,
                                                    const Selection& selection) {
    std::optional<std::vector<double>> all = session.weight_series(command, session.require_data());
    if (!all) return std::nullopt;
    std::vector<double> cut;
    if (selection.all()) {
        cut = std::move(*all);
    } else {
        cut.reserve(selection.rows());
        for (size_t i = 0; i < selection.mask().size(); ++i)
            if (selection.mask()[i]) cut.push_back((*all)[i]);
    }
    data::refuse_infinite_weights(cut, *command.weight_exp, session.require_data());
    // A weight of 2.5 is refused here, while zero, negative and missing weights pass because w > 0
    // is false for them.
    if (command.weight_kind == "fweight")
        for (double w : cut)
            if (w > 0 && std::isfinite(w) && w != std::floor(w))
                throw StataError("frequency weights must be whole numbers");
    return cut;
}

bool rescales_weights(const std::optional<std::string>& kind) {
    return kind == "aweight" || kind == "pweight";
}

double weighted_variance(std::span<const double> values, std::span<const double> weights,
                         bool rescale) {
    const size_t n = values.size();
    // Values 1 and 3 with weights 1 and 3 have mean 2.5 and squares 2.25 + 0.75 = 3. Rescaled that
    // gives 3 / 4 * 2 / 1 = 1.5, otherwise 3 / (4 - 1) = 1.
    if (rescale && n < 2) return std::numeric_limits<double>::quiet_NaN();
    const double total = weight_total(weights);
    const double squares = weighted_squares(values, weights, split_weighted_mean(values, weights));
    // Rescaled weights w * n / total sum to n: the same squares over total, times n / (n - 1).
    if (rescale) return squares / total * double(n) / double(n - 1);
    // Written as a negation so that a NaN total also ends here.
    if (!(total > 1)) return std::numeric_limits<double>::quiet_NaN();
    return squares / (total - 1);
}

std::vector<double> numbers_of(const Frame& frame, const std::string& name) {
    return data::coerced_numbers(frame.column(name));
}

Numbers::Numbers(const Column& column) {
    if (column.kind() == Kind::Float64) {
        // The view borrows the column's own storage, so the column must outlive this object.
        view_ = column.values<double>();
    } else {
        owned_ = data::coerced_numbers(column);
        view_ = owned_;
    }
}

void refuse_infinite(std::span<const double> values, const std::vector<uint8_t>& mask,
                     const std::string& name) {
    for (size_t row = 0; row < values.size(); ++row)
        if (std::isinf(values[row]) && (mask.empty() || mask[row]))
            throw StataError(name + " holds infinite values");
}

void refuse_empty_sample(size_t selected, size_t complete, bool negative) {
    // Reached only once the sample is known to be unusable, since every path throws.
    if (selected > 0 && complete == 0)
        throw StataError("no observations left after dropping missing values");
    if (complete > 0 && negative) throw StataError("negative weights are not allowed");
    throw StataError("no observations");
}

void refuse_weight(const Command& command, std::string_view what) {
    if (command.weight_exp) throw StataError(std::string(what) + " does not take weights yet");
}

std::vector<std::string> numeric_columns(const Frame& frame) {
    std::vector<std::string> names;
    for (size_t i = 0; i < frame.ncols(); ++i)
        if (reads_as_numbers(frame.column(i))) names.push_back(frame.name(i));
    return names;
}

void require_columns(const Frame& frame, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (!frame.has(name)) throw StataError("variable " + name + " not found");
}

LabelValue label_value_of(const Cell& cell) {
    if (cell.tag == CellTag::Text) return cell.text;
    return cell.number_or_nan();
}

std::optional<std::string> value_label(const Session& session, const std::string& variable,
                                       const Cell& cell) {
    auto labels = session.value_labels.find(variable);
    if (labels == session.value_labels.end() || labels->second.empty()) return std::nullopt;
    auto found = labels->second.find(label_value_of(cell));
    if (found == labels->second.end()) return std::nullopt;
    return found->second;
}

}  // namespace quobel::estimation
