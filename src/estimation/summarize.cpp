/*
 * Computes summary statistics for the selected rows and returns them as text, either one table
 * line per variable or a detail block per variable. The command entry point checks the request,
 * selects rows and weights, and calls the block function once for the whole selection or once per
 * by-group. Each block first computes one record per variable, stores the results of the last one
 * in the session, and then renders. The equivalent pandas code is recorded in the session as
 * notes, per block without groups and once up front with them. The session's minimum cell size
 * decides what the rendering masks.
 */
#include "estimation/summarize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <type_traits>

#include "core/errors.h"
#include "data/cell_text.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "equivalents/pandas_rows.h"
#include "estimation/command_rows.h"
#include "estimation/model_checks.h"
#include "estimation/moments.h"
#include "estimation/pairwise_sum.h"
#include "estimation/sample_grid.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "frame/parallel.h"
#include "frame/radix.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "output/suppress.h"
#include "output/text_table.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::estimation {

namespace {

// Marks a statistic that cannot be computed. It never compares equal to itself, so the code tests
// for it with std::isnan.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The sample standard deviation (divisor n - 1) about the mean; NaN below two values.
double sd_of(const std::vector<double>& values, const SplitMean& mean) {
    if (values.size() < 2) return NaN;
    // The first element of central_sums is the sum of squared deviations; central_moments below
    // uses the third and fourth powers as well.
    return std::sqrt(central_sums(values, mean)[0] / static_cast<double>(values.size() - 1));
}

// Unweighted: one pass for the count, sum and extremes, one for the squared deviations, both
// summed pairwise, the values read as doubles where they lie.
template <class V>
output::SummaryRecord plain_summary(const std::string& name, std::span<const V> column) {
    // The statistics start as NaN, so each early return leaves exactly those not yet computed as
    // NaN: all of them without values, and just the standard deviation with a single value.
    output::SummaryRecord record{name, 0, NaN, NaN, NaN, NaN};
    const Totals totals = present_totals(column);
    const auto n = static_cast<int64_t>(totals.count);
    record.obs = n;
    if (n == 0) return record;
    record.min = totals.low;
    record.max = totals.high;
    const double sum = totals.sum;
    record.mean = sum / static_cast<double>(n);
    if (n < 2) return record;
    // Values on an offset far beyond their spread: the mean's last place matters, so the
    // deviations are taken from the mean and its correction (moments.h), found in one more
    // pass.
    const double mean = record.mean;
    double correction = 0;
    // The values 5000001, 5000002, 5000003 have mean 5000002 and range 2, and 5000002 exceeds 1000
    // * 2, so the extra pass runs. For 1, 2, 3 the mean 2 is below 2000 and it is skipped. A
    // constant nonzero column has range 0 and takes the extra pass too.
    if (std::abs(mean) > 1e3 * (totals.high - totals.low)) {
        correction =
            pairwise_sum(column, [mean](double v) { return std::isnan(v) ? 0.0 : v - mean; }) /
            static_cast<double>(n);
        record.mean = mean + correction;
    }
    // Subtracting the mean first and the correction second keeps the small correction from being
    // lost in the large mean. Missing values add zero to the sum, and n already leaves them out.
    const double squares = pairwise_sum(column, [mean, correction](double v) {
        const double d = (v - mean) - correction;
        return std::isnan(v) ? 0.0 : d * d;
    });
    record.sd = std::sqrt(squares / static_cast<double>(n - 1));
    return record;
}

// The unweighted record of a column: integers and floats read in place, other kinds as the
// numbers they read as.
output::SummaryRecord plain_summary(const std::string& name, const Column& column) {
    // The branch is chosen at compile time for each storage type, so the numeric types listed are
    // summed without first building a converted column.
    return column.visit([&](const auto& values) {
        using Storage = std::decay_t<decltype(values)>;
        if constexpr (std::is_same_v<Storage, std::vector<int8_t>> ||
                      std::is_same_v<Storage, std::vector<int16_t>> ||
                      std::is_same_v<Storage, std::vector<int32_t>> ||
                      std::is_same_v<Storage, std::vector<int64_t>> ||
                      std::is_same_v<Storage, std::vector<float>> ||
                      std::is_same_v<Storage, std::vector<double>>) {
            using V = typename Storage::value_type;
            return plain_summary(name, std::span<const V>(values));
        } else {
            // Held in a named local so that the numbers outlive the summary that reads them.
            const Numbers numbers(column);
            return plain_summary(name, numbers.values());
        }
    });
}

// Weighted: rows with a missing, zero or negative weight are left out. Frequency weights count
// as that many observations; the standard deviation's divisor follows the weight kind.
output::SummaryRecord weighted_summary(const std::string& name, std::span<const double> column,
                                       const std::optional<std::vector<double>>& weights,
                                       const std::optional<std::string>& kind) {
    // Values and weights are gathered in step, so position i in one belongs to position i in the
    // other. The caller must supply weights, since they are dereferenced without a check.
    std::vector<double> values;
    std::vector<double> w;
    for (size_t i = 0; i < column.size(); ++i) {
        if (std::isnan(column[i])) continue;
        // A NaN weight fails every comparison, so the negated test drops it together with zero and
        // negative weights.
        if (!((*weights)[i] > 0)) continue;  // missing, zero or negative
        values.push_back(column[i]);
        w.push_back((*weights)[i]);
    }
    output::SummaryRecord record{name, static_cast<int64_t>(values.size()), NaN, NaN, NaN, NaN};
    if (values.empty()) return record;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    record.min = *low;
    record.max = *high;
    // Two rows with frequency weights 2 and 3 report 5 observations; under other weight kinds the
    // same rows report 2.
    if (kind == "fweight") record.obs = static_cast<int64_t>(weight_total(w));
    record.mean = accurate_weighted_mean(values, w);
    record.sd = std::sqrt(weighted_variance(values, w, rescales_weights(kind)));
    return record;
}

// Var gets no value when the standard deviation is NaN, as with a single observation. The sum is
// rebuilt as mean times obs, so a frequency-weighted sum covers the expanded observations, and it
// is 0 rather than NaN when there are none.
void store_last(Session& session, const output::SummaryRecord& last) {
    std::optional<ResultValue> variance;
    if (!std::isnan(last.sd)) variance = ResultValue(last.sd * last.sd);
    session.store(
        "r", {{"N", ResultValue(static_cast<double>(last.obs))},
              {"mean", ResultValue(last.mean)},
              {"sd", ResultValue(last.sd)},
              {"Var", variance},
              {"min", ResultValue(last.min)},
              {"max", ResultValue(last.max)},
              {"sum", ResultValue(last.obs ? last.mean * static_cast<double>(last.obs) : 0.0)}});
}

// The pandas of the summary: describe() of the selected rows, a weighted summary written out
// (analytic weights rescaled to the number of rows used, as the command does), or the detail
// statistics of the first variable.
void note_block(Session& session, const Command& command, const std::vector<std::string>& names,
                bool detail) {
    // The Python below is text for the session's notes and is not run here. The calculations above
    // and these lines must be changed together, or the recorded code stops matching the printed
    // result.
    const std::string rows = equivalents::selected_frame(command);
    if (detail) {
        if (!names.empty()) {
            session.note("values = " + rows + "[\"" + names.front() + "\"].dropna().sort_values()");
            session.note("values.quantile([.01, .05, .10, .25, .50, .75, .90, .95, .99])");
            session.note("values.agg([\"count\", \"mean\", \"std\", \"var\"])");
            session.note("stats.skew(values), stats.kurtosis(values, fisher=False)");
            session.note("values.head(4), values.tail(4)");
            if (names.size() > 1)
                session.note("# one block per variable; this one is " + names.front());
        }
    } else if (command.weight_exp) {
        session.note("def weighted_summary(x, w):");
        session.note("    keep = x.notna() & (w > 0)");
        session.note("    x, w = x[keep], w[keep]");
        // Weights 1 and 3 on two rows become 0.5 and 1.5, which sum to 2, so the divisor w.sum() -
        // 1 in the recorded code is the number of rows less one.
        if (rescales_weights(command.weight_kind))
            session.note("    w = w * len(w) / w.sum()  # the weights sum to the rows used");
        session.note("    mean = (w * x).sum() / w.sum()");
        session.note(
            "    sd = np.sqrt((w * (x - mean) ** 2).sum() / (w.sum() - 1)) if w.sum() > 1 else "
            "np.nan");
        // Frequency weights count as that many observations.
        const std::string obs = command.weight_kind == "fweight" ? "int(w.sum())" : "len(x)";
        session.note("    return pd.Series({\"Obs\": " + obs +
                     ", \"Mean\": mean, \"Std. dev.\": sd, \"Min\": x.min(), \"Max\": x.max()})");
        session.note("rows, weight = " + rows + ", " + equivalents::selected_weight(command));
        session.note("pd.DataFrame({name: weighted_summary(rows[name], weight) for name in " +
                     text::python_list_repr(names) + "})");
    } else {
        session.note(rows + "[" + text::python_list_repr(names) + "].describe()");
    }
    if (session.min_cell != 0)
        session.note("# set mincell " + std::to_string(session.min_cell) +
                     ": small groups, and Min and Max, are masked before printing");
}

// The pandas of a summary by groups: one grouped form over the selected rows, missing groups
// kept, as the command prints one block per group.
void note_grouped_block(Session& session, const Command& command,
                        const std::vector<std::string>& names, bool detail) {
    const std::string rows = equivalents::selected_frame(command);
    // By default pandas drops rows whose group key is missing, which would lose groups that the
    // command prints.
    const std::string groups =
        ".groupby(" + text::python_list_repr(command.by_vars) + ", dropna=False)";
    if (!detail) {
        session.note(rows + groups + "[" + text::python_list_repr(names) + "].describe()");
        return;
    }
    if (names.empty()) return;
    const std::string name = data::double_quoted(names.front());
    // The rows are sorted before they are grouped because pandas keeps row order within a group,
    // so head(4) and tail(4) give each group's smallest and largest values.
    session.note("values = " + rows + ".dropna(subset=[" + name + "]).sort_values(" + name + ")" +
                 groups + "[" + name + "]");
    session.note("values.quantile([.01, .05, .10, .25, .50, .75, .90, .95, .99]).unstack()");
    session.note("values.agg([\"count\", \"mean\", \"std\", \"var\"])");
    session.note(
        "values.agg([lambda v: stats.skew(v), lambda v: stats.kurtosis(v, fisher=False)])");
    session.note("values.head(4), values.tail(4)");
    if (names.size() > 1) session.note("# one block per variable; this one is " + names.front());
}

// The text of a by-group's value: its value label, or the value as Python writes it.
std::string group_value_text(const Session& session, const std::string& variable,
                             const Column& column, size_t row) {
    // Missingness is tested on the column and again on the cell read from it, and both give the
    // same text, so a missing group is headed "nan" without a label lookup.
    if (column.is_missing(row)) return "nan";
    const Cell cell = column.cell(row);
    if (cell.tag == CellTag::Missing) return "nan";
    const LabelValue shown = session.labelled(variable, label_value_of(cell));
    // Text coming back from the lookup is printed as it is; a number means there was no label to
    // show, and the column's own text form is used.
    if (const std::string* label = std::get_if<std::string>(&shown)) return *label;
    return data::cell_text_form(column, row);
}

// The second, third and fourth central moments (divisor n), each a pairwise sum of the powers
// of the deviations from the mean.
std::array<double, 3> central_moments(const std::vector<double>& values, const SplitMean& mean) {
    // These divide by n, unlike the variance from sd_of, which divides by n - 1, because skewness
    // and kurtosis are ratios of the moments themselves.
    const auto [s2, s3, s4] = central_sums(values, mean);
    const auto n = static_cast<double>(values.size());
    return {s2 / n, s3 / n, s4 / n};
}

}  // namespace

// The part on small groups appears when some record has at least one observation but fewer than
// the minimum; a record with none does not trigger it. The part on hidden extremes is added in
// every case. With a minimum of 5, records of 3 and 12 observations give both parts, joined by a
// semicolon.
std::string _summarize_footnote(const std::vector<output::SummaryRecord>& results, int64_t minimum,
                                bool detail) {
    std::vector<std::string> parts;
    const bool small = std::any_of(results.begin(), results.end(), [minimum](const auto& r) {
        return r.obs > 0 && r.obs < minimum;
    });
    if (small)
        parts.push_back(output::label_for(minimum) + " = fewer than " + std::to_string(minimum) +
                        " observations");
    parts.push_back(detail ? "Smallest and Largest are single observations, so they are hidden"
                           : "Min and Max are single observations, so they are hidden");
    std::string out = "(";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "; " : "") + parts[i];
    return out + ")";
}

// Sorting comes first because the percentiles, the equality test and the lists of extremes all
// read by position. The values must hold no NaN, which _detail_block ensures by filtering. With no
// values the percentiles and the standard deviation are NaN and both lists stay empty.
output::DetailRecord detail_statistics(const std::string& name, std::vector<double> values) {
    radix::sort_doubles(values);
    const size_t n = values.size();
    output::DetailRecord item;
    item.variable = name;
    item.obs = static_cast<int64_t>(n);
    constexpr std::array<double, 9> points = {0.01, 0.05, 0.10, 0.25, 0.50, 0.75, 0.90, 0.95, 0.99};
    for (size_t i = 0; i < points.size(); ++i)
        item.percentiles[i] = linear_percentile(values, points[i]);
    const SplitMean mean = split_mean(values);
    item.mean = mean.value();
    item.sd = n ? sd_of(values, mean) : NaN;
    item.variance = item.sd * item.sd;
    // In sorted values, equal ends mean that all are equal. The second moment would then be zero
    // or rounding noise, and dividing by it would give a meaningless ratio.
    const bool all_equal = n > 0 && values.front() == values.back();
    item.skewness = NaN;
    item.kurtosis = NaN;
    // For 1, 2, 6 the mean is 3 and the deviations are -2, -1 and 3, so m2 = 14/3, m3 = 6 and the
    // skewness is about 0.595. Kurtosis needs a fourth value and stays NaN here.
    if (!all_equal && n > 2) {
        const auto [m2, m3, m4] = central_moments(values, mean);
        item.skewness = m3 / std::pow(m2, 1.5);
        if (n > 3) item.kurtosis = m4 / (m2 * m2);
    }
    // Both lists run in ascending order and may overlap: six values give positions 0 to 3 and 2 to
    // 5, and three values appear whole in both.
    for (size_t i = 0; i < std::min<size_t>(4, n); ++i) item.smallest.emplace_back(values[i]);
    for (size_t i = n > 4 ? n - 4 : 0; i < n; ++i) item.largest.emplace_back(values[i]);
    return item;
}

std::string _detail_block(const Frame& frame, const std::string& name, int64_t minimum) {
    const Numbers numbers(frame.column(name));
    std::vector<double> values;
    values.reserve(numbers.values().size());
    for (double v : numbers.values())
        if (!std::isnan(v)) values.push_back(v);
    const size_t n = values.size();
    // Too few observations end the block here, before any statistic is computed. A variable with
    // no values goes on to the normal table, and a minimum of 0 turns masking off.
    if (minimum != 0 && n >= 1 && static_cast<int64_t>(n) < minimum) {
        const std::string threshold = std::to_string(minimum);
        return output::right_align(name, 30) + "\n" + std::string(62, '-') + "\n  <" + threshold +
               ": fewer than " + threshold + " observations";
    }
    output::DetailRecord item = detail_statistics(name, std::move(values));
    // Even a large enough group loses these lists, since each entry is the value of a single
    // observation.
    if (minimum != 0) {
        item.smallest.clear();
        item.largest.clear();
    }
    return output::summarize_detail_table(item);
}

std::string _summarize_block(Session& session, const Frame& frame,
                             const std::vector<std::string>& names,
                             const std::optional<std::vector<double>>& weights,
                             const Command& command, bool record_pandas) {
    // The plain records are computed in detail mode too, because the stored results come from them
    // and not from the detail statistics.
    const bool detail = command.has("detail");
    // The variables side by side on large data (each also split over threads).
    std::vector<output::SummaryRecord> records(names.size());
    // Every job writes its own slot of a vector sized beforehand, so the jobs need no lock and the
    // output order does not depend on which finishes first. Below 2^20 rows a single job handles
    // all the variables.
    parallel_jobs(
        names.size(), frame.nrows() < (size_t{1} << 20) ? 1 : names.size(), [&](size_t k) {
            const std::string& name = names[k];
            records[k] = weights ? weighted_summary(name, Numbers(frame.column(name)).values(),
                                                    weights, command.weight_kind)
                                 : plain_summary(name, frame.column(name));
        });
    // Done after the jobs have finished, from the last variable in list order. With by-groups each
    // call stores again, so the results of the last group remain.
    if (!records.empty()) store_last(session, records.back());
    if (record_pandas) note_block(session, command, names, detail);
    const int64_t minimum = session.min_cell;
    std::string text;
    if (detail) {
        for (size_t i = 0; i < records.size(); ++i)
            text += (i ? "\n\n" : "") + _detail_block(frame, records[i].variable, minimum);
    } else {
        text = output::summarize_table(records, minimum);
    }
    if (minimum != 0 && !records.empty())
        text += "\n" + _summarize_footnote(records, minimum, detail);
    return text;
}

// The checks on options, by variables and weights come before any rows are selected, so an invalid
// request stops without storing results or recording notes.
std::string do_summarize(Session& session, const Command& command) {
    const Frame& df = session.require_data();
    data::refuse_unused(command, "summarize", {.if_in = true, .weight = true});
    require_columns(df, command.by_vars);
    // Groups are summarized without weights further down and the detail block takes none, so both
    // combinations are refused here rather than silently ignoring the weights.
    if (!command.by_vars.empty()) refuse_weight(command, "by: summarize");
    if (command.has("detail")) refuse_weight(command, "summarize, detail");
    Selection selection = select_rows(session, command);
    const std::optional<std::vector<double>> weights =
        selected_weights(session, command, selection);
    std::vector<std::string> names = expand_varlist(command.body, df.names());
    // Without a variable list the numeric columns are summarized.
    if (names.empty()) names = numeric_columns(df);
    std::vector<std::string> needed = names;
    // The by variables are kept as well, because the grouping and the headings read them from the
    // same frame as the summarized variables.
    needed.insert(needed.end(), command.by_vars.begin(), command.by_vars.end());
    selection.keep(needed);
    refuse_infinite(selection.frame(), names);
    if (command.by_vars.empty())
        return _summarize_block(session, selection.frame(), names, weights, command, true);

    const Frame& frame = selection.frame();
    // With by variables and no rows there are no groups, so the text is empty and nothing is
    // recorded or stored.
    if (frame.nrows() == 0) return "";
    note_grouped_block(session, command, names, command.has("detail"));
    const Groups groups = group_rows(frame, command.by_vars, GroupOrder::Sorted);
    const GroupMembers members = group_members(groups);
    std::string out;
    for (size_t g = 0; g < groups.count(); ++g) {
        // All rows of a group share the same by values, so its first row can supply the heading.
        const auto first = static_cast<size_t>(groups.first_row[g]);
        std::string heading = "-> ";
        for (size_t k = 0; k < command.by_vars.size(); ++k) {
            const std::string& by = command.by_vars[k];
            heading += (k ? ", " : "") + by + " = " +
                       group_value_text(session, by, frame.column(by), first);
        }
        // Group g owns the entries from offsets[g] up to but not including offsets[g + 1]; offsets
        // 0, 3, 5 give the first group three rows and the second two.
        const std::span<const int64_t> rows(
            members.rows.data() + members.offsets[g],
            static_cast<size_t>(members.offsets[g + 1] - members.offsets[g]));
        const Frame group = take_rows(frame, rows);
        out += (g ? "\n\n" : "") + heading + "\n" +
               _summarize_block(session, group, names, std::nullopt, command, false);
    }
    return out;
}

}  // namespace quobel::estimation
