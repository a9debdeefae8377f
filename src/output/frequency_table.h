#pragma once
// The layouts of tabulate: the one-way frequency table, the two-way cross-tabulation with its
// optional percent lines, and the "Shortened names:" key under a table whose labels were cut.
// Counts arrive worked out; under small-cell suppression the caller also passes the marks
// to print in place of hidden numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame/column.h"
#include "output/suppress.h"

namespace quobel::output {

// One category of a one-way table and how many observations it holds (a sum of weights in a
// weighted table: printed rounded, its percentages from the unrounded sum).
struct CategoryCount {
    Cell category;
    double frequency = 0;
};

// A value label: the category it names and its text. Categories match as Python dict keys do
// (1, 1.0 and true are one key; a text never equals a number).
struct CategoryLabel {
    Cell category;
    std::string text;
};

// The one-way table: Freq., Percent and Cum. per category, then a Total line. `hidden`, when
// given, has one entry per category: an empty text shows the numbers, any other text is printed
// in place of the frequency (and then every Cum. cell goes blank). A non-empty `hidden_total`
// is printed in place of the total.
std::string oneway_table(const std::string& variable, const std::vector<CategoryCount>& counts,
                         const std::vector<CategoryLabel>& labels = {},
                         const std::optional<std::vector<std::string>>& hidden = std::nullopt,
                         const std::string& hidden_total = "");

// The key under a table whose labels were cut: an empty line, "Shortened names:", and one line
// per distinct short text (the first full text it stood for). Empty when nothing was cut.
std::vector<std::string> label_key(
    const std::vector<std::pair<std::string, std::string>>& shortened);

// The two-way table: `counts` has one row per entry of `row_labels` and one column per entry of
// `column_labels`. Row and column percent lines follow each line of counts on request; with
// `hidden`, marked cells and totals print their mark and lose every percent worked out from them.
std::string twoway_table(const std::string& row_variable, const std::string& column_variable,
                         const std::vector<Cell>& row_labels,
                         const std::vector<Cell>& column_labels, const CountTable& counts,
                         bool show_row_percent = false, bool show_column_percent = false,
                         const TwoWay* hidden = nullptr);
// The same with sums of weights in the cells.
using SumTable = std::vector<std::vector<double>>;
std::string weighted_twoway_table(const std::string& row_variable,
                                  const std::string& column_variable,
                                  const std::vector<Cell>& row_labels,
                                  const std::vector<Cell>& column_labels, const SumTable& counts,
                                  bool show_row_percent = false, bool show_column_percent = false,
                                  const TwoWay* hidden = nullptr);

}  // namespace quobel::output
