#pragma once
// The chart help that `help` consults: the chart kinds of `graph`, each kind, `coefplot` and
// the sample datasets. Every answer is put together from the fixed tables below.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quobel::charts {

// The two role words of a column in a data layout.
inline constexpr std::string_view NUMBER = "a number";
inline constexpr std::string_view CATEGORY = "a category";

// A value of an example row: a text, a whole number or a decimal number (shown with two
// decimals).
using ExampleValue = std::variant<std::string, long long, double>;

struct LayoutColumn {
    std::string name;       // the column as the sample data calls it
    std::string kind_word;  // NUMBER or CATEGORY
    std::string why;        // what the chart does with it
};

struct DataLayout {
    std::vector<LayoutColumn> columns;
    std::vector<std::vector<ExampleValue>> rows;  // three rows, one value per column
};

// Chart name to its help text (syntax line and explanation), in the order of the chart list.
const std::vector<std::pair<std::string, std::string>>& CHART_HELP();
// The closing block about the options every chart takes (starts with a line break).
extern const std::string_view _COMMON;
// The paragraph about long data (starts with a line break).
extern const std::string_view GENERAL_LAYOUT;
// The whole answer to `help datasets`.
extern const std::string_view DATASET_HELP;
// Chart name to a command that draws it from the sample data.
const std::map<std::string, std::string, std::less<>>& EXAMPLES();
// Chart name to the columns it wants and three example rows; hbar shares bar's.
const std::map<std::string, DataLayout, std::less<>>& DATA_LAYOUT();

// The help text for a topic as `help` normalised it (lower case, single blanks), or nothing
// for a topic that is not about charts.
std::optional<std::string> help_text(std::string_view topic);

// The block that shows how the data of a chart ("bar", "hbar" or a kind) should look.
std::string layout_text(std::string_view kind);

// An example value as the layout block shows it: decimals with two digits, others plain.
std::string _show(const ExampleValue& value);

}  // namespace quobel::charts
