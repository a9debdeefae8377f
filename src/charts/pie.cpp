// The pie chart: one slice per over() category, sized by a row count, a sum of weights or a
// statistic of one variable; the smallest folded into "Other" past six slices.
#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "charts/builders.h"
#include "charts/data_helpers.h"
#include "core/errors.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "lang/command.h"
#include "text/pystring.h"

namespace quobel::charts {

using io::json::Array;
using io::json::Object;
using io::json::Value;

// Both branches fill `categories` and `numbers` in parallel, one entry per category, so labels[g]
// names numbers[g]. The slices are then filtered, checked for negatives, sorted, folded and
// totalled in that order.
ChartPayload build_pie(Session& session, const Command& command, const std::string& rest,
                       const Frame& frame, const Weights& weights) {
    const std::optional<std::string> over = _option_variable(command, "over", frame.names());
    if (!over) throw StataError("graph pie needs over(catvar)");

    // The categories' stored values (one row each, ascending) and their numbers.
    Column categories;
    std::vector<double> numbers;
    std::string measure = "count";
    std::optional<PageText> left_out;
    // With no text after the kind, the slices are counts of rows, or sums of weights when there
    // are weights, and the measure stays "count".
    if (!text::py_strip(rest).empty()) {
        auto [statistic, variable_text] = _split_statistic(rest, frame.names());
        // A variable without a leading "(statistic)" is summed, whatever default the split
        // returned, because slices have to add up to a whole.
        if (!text::py_strip(rest).starts_with("(")) statistic = "sum";
        const std::string variable = _one_variable(variable_text, frame.names(), "pie");
        refuse_dates_from_zero(frame, variable, statistic);
        GroupValues found = aggregate_by(frame, {*over}, variable, statistic, weights);
        categories = std::as_const(found.keys).column(*over);
        numbers = std::move(found.values);
        measure = statistic + "(" + variable + ")";
        left_out = left_out_note(key_names(session, found.empty), variable);
    } else {
        const Column& column = frame.column(*over);
        const Groups groups = group_columns({&column}, GroupOrder::Sorted);
        // One representative row for each group supplies the category's stored value, in the same
        // order as the group numbers.
        categories = take(column, groups.first_row);
        numbers.assign(groups.count(), 0.0);
        for (size_t i = 0; i < frame.nrows(); ++i) {
            // Only a present, positive weight counts, as in every weighted chart.
            if (!usable_weight(weights, i)) continue;
            // Two rows of one category with weights 2 and 3 give 5, or 2 without weights. A
            // category whose rows are all skipped stays at 0 and gets no slice.
            numbers[static_cast<size_t>(groups.ids[i])] += weights ? (*weights)[i] : 1.0;
        }
    }

    const std::vector<std::string> labels = _labels(session, *over, categories);
    struct Slice {
        std::string name;
        double value;
    };
    std::vector<Slice> slices;
    // Missing and zero categories are dropped before the count of slices is taken, so they never
    // cause folding.
    for (size_t g = 0; g < numbers.size(); ++g)
        if (!std::isnan(numbers[g]) && numbers[g] != 0.0) slices.push_back({labels[g], numbers[g]});
    if (slices.empty()) throw StataError("nothing to show: every category is zero or missing");
    // This check comes before folding, where a negative value could vanish into the sum of
    // "Other". With empty slices refused as well, what remains is above zero, and so is the total
    // that the shares divide by.
    for (const Slice& slice : slices)
        if (slice.value < 0.0) throw StataError("a pie cannot show negative values");
    // The stable sort leaves equal slices in category order.
    std::stable_sort(slices.begin(), slices.end(),
                     [](const Slice& a, const Slice& b) { return a.value > b.value; });
    bool folded = false;
    // Six slices stay as they are. With eight, the five largest stay and the values at positions
    // 5, 6 and 7 are added into a sixth, "Other", which remains last even when it is larger than
    // some before it.
    if (slices.size() > 6) {
        double rest_sum = 0.0;
        for (size_t i = 5; i < slices.size(); ++i) rest_sum += slices[i].value;
        slices.resize(5);
        slices.push_back({"Other", rest_sum});
        folded = true;
    }
    double total = 0.0;
    for (const Slice& slice : slices) total += slice.value;

    Array entries;
    std::vector<TableRow> rows;
    for (size_t i = 0; i < slices.size(); ++i) {
        Object record;
        record.push_back({"name", text_value(slices[i].name)});
        record.push_back({"value", number_value(slices[i].value)});
        // The flag marks the folded slice by position, so a real category that happens to be
        // called "Other" is not mistaken for it.
        if (folded && i == slices.size() - 1) record.push_back({"other", Value(true)});
        entries.push_back(Value(std::move(record)));
        // The table follows the slices after folding, so it too shows "Other" in place of the
        // small categories. A value of 3 out of a total of 8 has the share "37.5%".
        rows.push_back({slices[i].name, slices[i].value,
                        fmt::format("{:.1f}%", 100.0 * slices[i].value / total)});
    }
    ChartPayload payload;
    set(payload, "kind", text_value("pie"));
    set(payload, "slices", Value(std::move(entries)));
    set(payload, "total", number_value(total));
    set(payload, "donut", Value(command.has("donut")));
    set(payload, "title", text_value(measure + " by " + *over));
    set(payload, "xTitle", text_value(""));
    set(payload, "yTitle", text_value(measure));
    set(payload, "table", _table({*over, measure, "share"}, rows));
    if (left_out) add_note(payload, *left_out);
    return payload;
}

}  // namespace quobel::charts
