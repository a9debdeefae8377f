// The histogram: equal-width bins over the usable values, heights as density, frequency,
// percent or fraction.
#include <cmath>
#include <span>

#include "charts/builders.h"
#include "charts/data_helpers.h"
#include "charts/date_axis.h"
#include "core/errors.h"
#include "estimation/sample_grid.h"
#include "lang/command.h"
#include "text/pystring.h"

namespace quobel::charts {

namespace {

// Shared by every refusal in bin_option, so a stray letter, a minus sign and a number out of range
// all read the same to the user.
const char* const kBinMessage = "bin() takes a whole number from 1 to 1,000";

// bin(#): a whole number from 1 to 1,000; none when absent, bare or empty.
std::optional<size_t> bin_option(const Command& command) {
    const std::optional<OptionValue> value = command.option("bin");
    if (!value || value->is_bare() || value->text().empty()) return std::nullopt;
    const std::string_view text = text::py_strip(value->text());
    // i is the number of sign characters to skip, 1 or 0, and so the position of the first digit.
    size_t i = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
    // Reached by a sign alone and by text that is only blanks, which strips to nothing. It also
    // ensures that front() below has a character to read.
    if (i == text.size()) throw StataError(kBinMessage);
    for (size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') throw StataError(kBinMessage);
    // At most four characters after the sign keeps stol far from overflow, at the price of
    // refusing 00020. A value of 0 or 1001 passes here and is caught by the range check.
    if (text.front() == '-' || text.size() - i > 4) throw StataError(kBinMessage);
    const long bins = std::stol(std::string(text.substr(i)));
    if (bins < 1 || bins > 1000) throw StataError(kBinMessage);
    return static_cast<size_t>(bins);
}

}  // namespace

// max(2, the nearest whole number to min(sqrt(n), 10 log10(n))), halves to even.
size_t default_bin_count(size_t n) {
    // For n = 100 the two rules give 10 and 20, so 10 bins; for n = 10,000 they give 100 and 40,
    // so 40. For n = 1 the logarithm is 0 and the floor of 2 applies. n must be at least 1, as the
    // logarithm of 0 is minus infinity; build_histogram refuses an empty sample first.
    const double count = static_cast<double>(n);
    const double rule = std::nearbyint(std::min(std::sqrt(count), 10.0 * std::log10(count)));
    return std::max<size_t>(2, static_cast<size_t>(rule));
}

ChartPayload build_histogram(Session&, const Command& command, const std::string& rest,
                             const Frame& frame, const Weights& weights) {
    const std::string variable = _one_variable(rest, frame.names(), "histogram");
    // A column of doubles is read where it lies; others are converted first.
    const Column& column = frame.column(variable);
    // Owns the converted values that the span below views, so it has to live as long as numbers
    // does. It stays empty for a column of doubles.
    std::vector<double> converted;
    if (column.kind() != Kind::Float64) converted = _numeric(frame, variable);
    const std::span<const double> numbers = column.kind() == Kind::Float64
                                                ? std::span<const double>(column.values<double>())
                                                : std::span<const double>(converted);
    // With weights all_usable starts out false, which forces the copying path: values and weights
    // then have to be filtered together.
    bool infinite = false, all_usable = !weights;
    for (double v : numbers) {
        infinite = infinite || std::isinf(v);
        all_usable = all_usable && !std::isnan(v);
    }
    // Every row usable: the values are binned where they lie, without a copy.
    std::vector<double> copied, kept_weights;
    if (!all_usable) {
        // Sized for the case where each row is kept, then cut to the number that were.
        // kept_weights grows in step with it when there are weights, and otherwise stays empty.
        copied.resize(numbers.size());
        size_t kept = 0;
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (std::isnan(numbers[i]) || !usable_weight(weights, i)) continue;
            copied[kept++] = numbers[i];
            if (weights) kept_weights.push_back((*weights)[i]);
        }
        copied.resize(kept);
    }
    const std::span<const double> values = all_usable ? numbers : std::span<const double>(copied);
    // The first pass notes an infinity in any row; this second one refuses it only where the
    // weight is usable, since a row that is left out cannot disturb the bins.
    if (infinite) {
        for (size_t i = 0; i < numbers.size(); ++i)
            if (std::isinf(numbers[i]) && usable_weight(weights, i))
                throw StataError(variable + " has infinite values, which a histogram cannot bin");
    }
    if (values.empty()) throw StataError("no observations to graph");
    // The default depends on the number of kept values and not on the rows of the frame, so
    // missing values do not raise the bin count.
    const size_t k = bin_option(command).value_or(default_bin_count(values.size()));
    const estimation::Histogram bins = estimation::histogram(values, k, kept_weights);

    double total = 0.0;
    // The heights are shares of what the bins hold, so the divisor is summed from the bins
    // themselves.
    for (double count : bins.counts) total += count;
    std::string y_title = "Density";
    // If several of these options are given, frequency wins over percent and percent over
    // fraction. The title chosen here also selects the formula in the loop below, so the two must
    // keep the same spelling.
    if (command.has("frequency"))
        y_title = "Frequency";
    else if (command.has("percent"))
        y_title = "Percent";
    else if (command.has("fraction"))
        y_title = "Fraction";

    io::json::Array entries;
    std::vector<TableRow> rows;
    for (size_t i = 0; i < k; ++i) {
        const double low = bins.edges[i], high = bins.edges[i + 1], count = bins.counts[i];
        // Dividing by the width makes the areas of the bars add up to 1. A bin from 10 to 12 with
        // 5 of 20 has density 5 / (20 * 2) = 0.125, percent 25 and fraction 0.25.
        double height = count / (total * (high - low));
        if (y_title == "Frequency")
            height = count;
        else if (y_title == "Percent")
            height = 100.0 * count / total;
        else if (y_title == "Fraction")
            height = count / total;
        entries.push_back(doubles_value({low, high, height}));
        rows.push_back({low, high, height});
    }
    ChartPayload payload;
    set(payload, "kind", text_value("histogram"));
    set(payload, "bins", io::json::Value(std::move(entries)));
    set(payload, "title", text_value("Distribution of " + variable));
    set(payload, "xTitle", text_value(variable));
    set(payload, "yTitle", text_value(y_title));
    set(payload, "table", _table({variable + " from", "to", y_title}, rows));
    // Both edges of a bin are in the units of the variable, so table columns 0 and 1 are marked,
    // but not the height.
    mark_date_axis(payload, column, {0, 1});
    // A column with a date unit has had its axis marked already, so plain numbers alone are
    // considered as years.
    if (!date_unit_of(column)) mark_year_axis(payload, values);
    return payload;
}

}  // namespace quobel::charts
