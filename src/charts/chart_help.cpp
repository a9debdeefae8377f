/*
 * Answers `help` topics about charts by joining fixed pieces of text. help_text splits the topic
 * into words and chooses between the dataset list, the chart list, the coefplot answer and the
 * answer for one chart, which is the chart's CHART_HELP entry, then the sample table and example
 * from layout_text, then _COMMON. The chart name is the key that ties CHART_HELP, DATA_LAYOUT and
 * EXAMPLES together, so a kind has to be spelled the same in each. bar and hbar stand outside
 * KINDS and are handled by name: hbar borrows bar's help and layout but has its own example. The
 * tables are constant, so calls can come in any order.
 */
#include "charts/chart_help.h"

#include <fmt/format.h>
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "charts/catalogue.h"
#include "charts/data_helpers.h"
#include "lang/line_text.h"
#include "text/utf8.h"

namespace quobel::charts {

// A vector keeps the entries in the order written, and chart_text finds one by a linear scan.
// There is no entry for hbar, whose syntax line sits inside bar's text, so a caller has to turn
// hbar into bar before looking it up.
const std::vector<std::pair<std::string, std::string>>& CHART_HELP() {
    // Built on the first call and kept until the program ends, which is why chart_text can hand
    // out references into it. The texts are raw strings, so line breaks and indentation reach the
    // reader exactly as typed, and a closing parenthesis directly followed by a double quote would
    // end the text early.
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"bar", R"(graph bar [(stat)] varname [if] [weight], over(catvar)
graph hbar ...   the same, drawn horizontally
  (stat) is mean (the default), sum, median, max, min or count.
  A weight works with mean and sum.)"},
        {"histogram",
         R"(graph histogram varname [if] [weight], [bin(#)] [frequency|percent|fraction]
  Density by default. The number of bins follows Stata's rule unless you
  give bin(#).)"},
        {"scatter", R"(graph scatter y x [if], [fit]
  y first, then x, as in Stata. fit adds the least-squares line with its
  R-squared. No weights. Past 5,000 points a random 5,000 are drawn (the
  fit still uses all of them).)"},
        {"line", R"(graph line y x [if], [by(groupvar)]
  Plots the mean of y at each value of x. by() draws one line per group,
  up to 8.)"},
        {"box", R"(graph box varname [if], [over(catvar)]
  Box, median, whiskers to 1.5 x IQR, and the outliers beyond them.
  No weights.)"},
        {"kdensity", R"(graph kdensity varname [if] [weight], [by(groupvar)] [bwidth(#)]
  A smooth density curve (Stata's epanechnikov default). by() draws one
  curve per group, up to 8.)"},
        {"violin", R"(graph violin varname [if] [weight], [over(catvar)] [bwidth(#)]
  A density shape for each group, with its median.)"},
        {"groupbar", R"(graph groupbar [(stat)] varname [if] [weight], over(catvar) by(seriesvar)
  Bars side by side, one colour per by() group (up to 8).)"},
        {"stackbar", R"(graph stackbar [(stat)] varname [if] [weight], over(catvar) by(seriesvar)
  Bars stacked. Only (sum), the default, or (count): stacking adds the
  parts, and the sum of two averages means nothing.)"},
        {"heatmap", R"(graph heatmap [(stat)] varname [if] [weight], over(rowvar) by(colvar)
  A grid coloured by the statistic.)"},
        {"pie", R"(graph pie [(stat)] [varname] [if] [weight], over(catvar) [donut]
  Slices are the total of varname (or a row count if you give no variable).
  Six slices at most: the smallest are folded into "Other". donut leaves
  a hole and shows the total.)"},
        {"area", R"(graph area y x [if]
  One filled line: the mean of y at each x. For several groups stacked,
  use stackarea.)"},
        {"stackarea", R"(graph stackarea [(stat)] varname [if] [weight], over(xvar) by(bandvar)
  Bands stacked along a numeric xvar (a year, an age). (sum) by default
  or (count).)"},
        {"stream", R"(graph stream [(stat)] varname [if] [weight], over(xvar) by(bandvar)
  Like stackarea but the bands flow around a drifting centre line; read
  band thickness, not height. (sum) or (count).)"},
        {"dot", R"(graph dot [(stat)] varname [if] [weight], over(catvar) [sort]
  One dot per category. The axis fits the data instead of starting at
  zero. sort puts the largest first.)"},
        {"lollipop", R"(graph lollipop [(stat)] varname [if] [weight], over(catvar) [sort]
  A stem and a dot per category, from a zero baseline.)"},
        {"dumbbell", R"(graph dumbbell [(stat)] varname [if] [weight], over(catvar) by(groupvar)
  Two dots per category joined by a line, so the gap shows. by() must have
  exactly two groups.)"},
        {"slope", R"(graph slope [(stat)] varname [if] [weight], over(catvar) by(groupvar)
  One line per category from its value in the first group to its value in
  the second. by() must have exactly two groups; up to 12 lines. Click a
  line to emphasise it.)"},
        {"bump", R"(graph bump [(stat)] varname [if] [weight], over(catvar) by(stepvar)
  Each category's rank (1 = largest) at every step of by(). Up to 8
  categories; ties are broken by order of appearance.)"},
        {"pyramid", R"(graph pyramid [(stat)] [varname] [if] [weight], over(bandvar) by(sidevar)
  Two back-to-back sets of bars. Counts people if you give no variable.
  by() must have exactly two groups.)"},
        {"coefplot", R"(coefplot [, constant] [keep(terms)] [drop(terms)]
  Plots the coefficients of the last regress, logit, probit, poisson or
  nbreg, each with its 95% interval. The constant is left out unless you
  ask. Use keep() or drop() when the coefficients are on very different
  scales.)"},
    };
    return table;
}

// The extern declaration in the header gives this constant external linkage; without it, a const
// at namespace scope would be private to this source. The text opens with a line break because the
// literal starts on the next line. Appended after a piece that ends in a line break, it therefore
// leaves one blank line before "Options every graph takes".
const std::string_view _COMMON = R"(
Options every graph takes:
  title("text")   xtitle("text")   ytitle("text")
  saving(file)    where to write it (default graph_<chart>.html in the
                  current folder; .html is added if you leave it off)
The chart is one self-contained .html file, opened in your browser. Click
its title or an axis title to edit them; the Table button shows the same
numbers as text.)";

const std::string_view GENERAL_LAYOUT = R"(
Every chart wants LONG data: one row per person or record, with the things
the chart uses as columns. If your years sit in separate columns
(income2004, income2006 ...), run `reshape long` first.)";

// Unlike _COMMON and GENERAL_LAYOUT this text has no leading line break, since it is a whole
// answer by itself. The columns listed for quob.sample01 are the ones that EXAMPLES and
// DATA_LAYOUT use, so renaming one here means renaming it in both tables as well.
const std::string_view DATASET_HELP = R"(Example datasets (load one with `sysuse <name>, clear`):

  quob.sample01
      12,000 people over 8 survey rounds (2004-2018).
      Columns: year, state, sector, sex, age, ageband, education, hhsize,
      mpce, weight.
      ONE file that draws every chart, and coefplot: it has a number
      (mpce), a year, two-value splits (sector, sex) and a six-value
      category (state). `help graph <chart>` shows the columns each chart
      uses.

  quob.sample02
      6,000 households from one round, with the survey design (village,
      stratum, multiplier). For svyset / svy: practice and the weighted
      commands.

  quob.sample03
      4,000 employees, one row each: dept, region, gender, age, level, rating,
      salary, tenure_months, left.
      For attrition (stset, sts, stcox), pay gaps (regress) and small groups
      (set mincell). Women earn about 4% less than men in the same job but sit
      lower in the company, so the raw gap is much bigger than the adjusted one.

  quob.sample04
      96 months of visitors and hotel occupancy: month, year, monthofyear,
      visitors, occupancy, revenue, promo.
      For tsset, lags and growth (L. D. S12.), tsline and tsdecomp. Visitors
      peak every July and dip in months 51 to 56.

`sysuse dir` lists them. Use `describe` after loading to see the columns.)";

// Holds bar, hbar and each name in KINDS, but not coefplot, whose example is part of
// COEFPLOT_DATA. layout_text reads it with at, so a kind without an entry here would end its help
// in std::out_of_range instead of text.
const std::map<std::string, std::string, std::less<>>& EXAMPLES() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"bar", "graph bar mpce, over(state)"},
        {"hbar", "graph hbar mpce, over(state)"},
        {"histogram", "graph histogram mpce"},
        {"scatter", "graph scatter mpce education, fit"},
        {"line", "graph line mpce year, by(sector)"},
        {"box", "graph box mpce, over(state)"},
        {"kdensity", "graph kdensity mpce, by(sector)"},
        {"violin", "graph violin mpce, over(sector)"},
        {"groupbar", "graph groupbar mpce, over(state) by(sector)"},
        {"stackbar", "graph stackbar (count) mpce, over(state) by(sector)"},
        {"heatmap", "graph heatmap mpce, over(state) by(year)"},
        {"pie", "graph pie, over(state) donut"},
        {"area", "graph area mpce year"},
        {"stackarea", "graph stackarea (count) mpce, over(year) by(sector)"},
        {"stream", "graph stream (count) mpce, over(year) by(state)"},
        {"dot", "graph dot mpce, over(state) sort"},
        {"lollipop", "graph lollipop mpce, over(state)"},
        {"dumbbell", "graph dumbbell mpce, over(state) by(sex)"},
        {"slope", "graph slope mpce, over(state) by(sector)"},
        {"bump", "graph bump mpce, over(state) by(year)"},
        {"pyramid", "graph pyramid, over(ageband) by(sex)"},
    };
    return table;
}

// Each row lists its values in the order of the columns, and must have one for each column,
// because layout_text indexes the rows by column number without a check. The LL suffix makes a
// value a long long, so a year is shown as 2004, while a double such as 4102.8 is shown as
// 4102.80.
const std::map<std::string, DataLayout, std::less<>>& DATA_LAYOUT() {
    // The table is filled inside a lambda that runs once, because the hbar entry is added after
    // the others and the finished map is const.
    static const std::map<std::string, DataLayout, std::less<>> table = [] {
        std::map<std::string, DataLayout, std::less<>> layouts = {
            {"bar",
             {{{"state", std::string(CATEGORY), "one bar for each state"},
               {"mpce", std::string(NUMBER),
                "how tall each bar is (the average of mpce in that state)"}},
              {{std::string("Bihar"), 2410.55},
               {std::string("Kerala"), 4102.8},
               {std::string("Bihar"), 2988.1}}}},
            {"histogram",
             {{{"mpce", std::string(NUMBER),
                "split into bins; each bar counts the people in one bin"}},
              {{2410.55}, {4102.8}, {2988.1}}}},
            {"scatter",
             {{{"education", std::string(NUMBER), "across the bottom"},
               {"mpce", std::string(NUMBER), "up the side (y comes first in the command)"}},
              {{8LL, 2410.55}, {12LL, 4102.8}, {5LL, 2988.1}}}},
            {"line",
             {{{"year", std::string(NUMBER),
                "along the bottom; the line joins the average of mpce at each year"},
               {"mpce", std::string(NUMBER), "up the side"},
               {"sector", std::string(CATEGORY), "optional: one line for each value"}},
              {{2004LL, 2410.55, std::string("Rural")},
               {2004LL, 3288.1, std::string("Urban")},
               {2006LL, 2598.4, std::string("Rural")}}}},
            {"box",
             {{{"state", std::string(CATEGORY), "optional: one box for each value"},
               {"mpce", std::string(NUMBER), "the values each box summarises"}},
              {{std::string("Bihar"), 2410.55},
               {std::string("Kerala"), 4102.8},
               {std::string("Bihar"), 2988.1}}}},
            {"kdensity",
             {{{"sector", std::string(CATEGORY), "optional: one curve for each value"},
               {"mpce", std::string(NUMBER), "the values the curve smooths"}},
              {{std::string("Rural"), 2410.55},
               {std::string("Urban"), 4102.8},
               {std::string("Rural"), 2988.1}}}},
            {"violin",
             {{{"sector", std::string(CATEGORY), "optional: one shape for each value"},
               {"mpce", std::string(NUMBER), "the values each shape smooths"}},
              {{std::string("Rural"), 2410.55},
               {std::string("Urban"), 4102.8},
               {std::string("Rural"), 2988.1}}}},
            {"groupbar",
             {{{"state", std::string(CATEGORY), "groups along the bottom (over)"},
               {"sector", std::string(CATEGORY),
                "the bars inside each group, one colour each (by)"},
               {"mpce", std::string(NUMBER), "how tall each bar is"}},
              {{std::string("Bihar"), std::string("Rural"), 2410.55},
               {std::string("Bihar"), std::string("Urban"), 3288.1},
               {std::string("Kerala"), std::string("Rural"), 4102.8}}}},
            {"stackbar",
             {{{"state", std::string(CATEGORY), "one column for each state (over)"},
               {"sector", std::string(CATEGORY),
                "the segments stacked in it, one colour each (by)"},
               {"mpce", std::string(NUMBER),
                "added up for each segment; use (count) to count rows instead"}},
              {{std::string("Bihar"), std::string("Rural"), 2410.55},
               {std::string("Bihar"), std::string("Urban"), 3288.1},
               {std::string("Kerala"), std::string("Rural"), 4102.8}}}},
            {"heatmap",
             {{{"state", std::string(CATEGORY), "the rows of the grid (over)"},
               {"year", std::string(CATEGORY),
                "the columns of the grid (by); a number with a few values works too"},
               {"mpce", std::string(NUMBER), "the average that colours each cell"}},
              {{std::string("Bihar"), 2004LL, 2410.55},
               {std::string("Bihar"), 2006LL, 2598.4},
               {std::string("Kerala"), 2004LL, 4102.8}}}},
            {"pie",
             {{{"state", std::string(CATEGORY), "one slice for each state"},
               {"mpce", std::string(NUMBER),
                "optional: each slice is the total of this; leave it out to count rows"}},
              {{std::string("Bihar"), 2410.55},
               {std::string("Kerala"), 4102.8},
               {std::string("Bihar"), 2988.1}}}},
            {"area",
             {{{"year", std::string(NUMBER), "along the bottom"},
               {"mpce", std::string(NUMBER),
                "the height of the filled line: its average at each year"}},
              {{2004LL, 2410.55}, {2004LL, 3288.1}, {2006LL, 2598.4}}}},
            {"stackarea",
             {{{"year", std::string(NUMBER), "along the bottom (over); it must be a number"},
               {"sector", std::string(CATEGORY), "the bands stacked at each year (by)"},
               {"mpce", std::string(NUMBER), "added up for each band; use (count) to count rows"}},
              {{2004LL, std::string("Rural"), 2410.55},
               {2004LL, std::string("Urban"), 3288.1},
               {2006LL, std::string("Rural"), 2598.4}}}},
            {"stream",
             {{{"year", std::string(NUMBER), "along the bottom (over); it must be a number"},
               {"state", std::string(CATEGORY), "one band for each value (by)"},
               {"mpce", std::string(NUMBER), "added up for each band; use (count) to count rows"}},
              {{2004LL, std::string("Bihar"), 2410.55},
               {2004LL, std::string("Kerala"), 4102.8},
               {2006LL, std::string("Bihar"), 2598.4}}}},
            {"dot",
             {{{"state", std::string(CATEGORY), "one dot for each state"},
               {"mpce", std::string(NUMBER), "where the dot sits (the average)"}},
              {{std::string("Bihar"), 2410.55},
               {std::string("Kerala"), 4102.8},
               {std::string("Bihar"), 2988.1}}}},
            {"lollipop",
             {{{"state", std::string(CATEGORY), "one stick for each state"},
               {"mpce", std::string(NUMBER), "how long the stick is (the average)"}},
              {{std::string("Bihar"), 2410.55},
               {std::string("Kerala"), 4102.8},
               {std::string("Bihar"), 2988.1}}}},
            {"dumbbell",
             {{{"state", std::string(CATEGORY), "one row for each state (over)"},
               {"sex", std::string(CATEGORY), "exactly two values: the two ends of each row (by)"},
               {"mpce", std::string(NUMBER), "where each end sits (the average)"}},
              {{std::string("Bihar"), std::string("Male"), 2410.55},
               {std::string("Bihar"), std::string("Female"), 2298.2},
               {std::string("Kerala"), std::string("Male"), 4102.8}}}},
            {"slope",
             {{{"state", std::string(CATEGORY), "one line for each state (over), at most 12"},
               {"sector", std::string(CATEGORY),
                "exactly two values: the left and right ends (by)"},
               {"mpce", std::string(NUMBER), "the height at each end (the average)"}},
              {{std::string("Bihar"), std::string("Rural"), 2410.55},
               {std::string("Bihar"), std::string("Urban"), 3288.1},
               {std::string("Kerala"), std::string("Rural"), 4102.8}}}},
            {"bump",
             {{{"state", std::string(CATEGORY), "the things being ranked (over), at most 8"},
               {"year", std::string(CATEGORY),
                "the steps left to right (by); a number with a few values works too"},
               {"mpce", std::string(NUMBER), "what they are ranked on at each step (the average)"}},
              {{std::string("Bihar"), 2004LL, 2410.55},
               {std::string("Bihar"), 2006LL, 2598.4},
               {std::string("Kerala"), 2004LL, 4102.8}}}},
            {"pyramid",
             {{{"ageband", std::string(CATEGORY),
                "the bands up the middle, youngest at the bottom (over)"},
               {"sex", std::string(CATEGORY), "exactly two values: the left and right sides (by)"},
               {"mpce", std::string(NUMBER), "optional: total it; leave it out to count people"}},
              {{std::string("15-27"), std::string("Male"), 2410.55},
               {std::string("15-27"), std::string("Female"), 2298.2},
               {std::string("28-40"), std::string("Male"), 3102.8}}}},
        };
        // This is a full copy of bar's entry, taken once bar is in the map, so an edit to bar's
        // columns or rows above reaches hbar without a second change.
        layouts["hbar"] = layouts.at("bar");
        return layouts;
    }();
    return table;
}

namespace {

// Takes the place of the layout block for coefplot, which plots a fitted model and so has no entry
// in DATA_LAYOUT. The two leading line breaks end the trimmed help text and add a blank line; the
// last one does the same together with the break that opens _COMMON.
const char* const COEFPLOT_DATA =
    "\n\nYour data: whatever you regressed. Run a\n"
    "regression first, on a number (mpce) and the columns that explain it:\n"
    "    sysuse quob.sample01, clear\n"
    "    regress mpce education i.sector\n"
    "    coefplot\n";

// Wider than the longest chart name (histogram and stackarea have 9 letters), so at least three
// blanks separate two names in the list.
constexpr size_t LIST_NAME_WIDTH = 12;
constexpr size_t NAMES_PER_LINE = 5;
// The longest column name in DATA_LAYOUT is education, with 9 letters, which leaves two blanks
// before the role word. A name of 11 or more letters would run straight into it.
constexpr size_t ROLE_NAME_WIDTH = 11;

// Pads on the right, counting code points and not bytes, so an accented letter stored as two bytes
// takes one place. Text that already fills the width comes back whole, never cut; that test also
// keeps width - length, which is unsigned, from wrapping round to a huge count.
std::string padded(const std::string& text, size_t width) {
    const size_t length = text::code_point_length(text);
    return length >= width ? text : text + std::string(width - length, ' ');
}

// Works on its own copy, from the end backwards, and yields an empty string when the text is all
// blanks. The cast to unsigned char is needed because std::isspace is undefined for negative
// values, which the bytes of non-ASCII text can be where char is signed.
std::string without_trailing_space(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// Puts a line break between elements but none after the last, so callers add their own before
// further text. An empty element becomes a blank line, and an element that starts with a line
// break gets a blank line in front of it.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

// Returns a reference into the static table, not a copy, so it stays valid after the call. A name
// without an entry throws std::out_of_range: callers settle what the user typed first, and an
// unknown name here means the tables disagree.
const std::string& chart_text(std::string_view name) {
    for (const auto& [chart, text] : CHART_HELP())
        if (chart == name) return text;
    throw std::out_of_range("no chart help for " + std::string(name));
}

// Serves both `help coefplot` and `help graph coefplot`. The help text is trimmed first so that
// the blank lines come only from the breaks in COEFPLOT_DATA and _COMMON.
std::string coefplot_answer() {
    return without_trailing_space(chart_text("coefplot")) + COEFPLOT_DATA + std::string(_COMMON);
}

// Takes the kinds from KINDS, so a new kind appears in the list by itself, and adds by hand the
// three names that are not in it: bar, hbar and coefplot.
std::string chart_list() {
    std::vector<std::string> names = {"bar", "hbar"};
    for (std::string_view kind : KINDS) names.emplace_back(kind);
    names.emplace_back("coefplot");

    std::vector<std::string> lines = {
        "graph draws a chart with D3 and saves it as one .html file.", "",
        "  graph <chart> ...    the charts (type `help graph <chart>` for one):", ""};
    // Each pass writes one row of the list. With 22 names the rows start at 0, 5, 10, 15 and 20,
    // and the inner std::min stops the last one after two names instead of reading past the end.
    for (size_t first = 0; first < names.size(); first += NAMES_PER_LINE) {
        std::string line = "     ";
        for (size_t i = first; i < std::min(names.size(), first + NAMES_PER_LINE); ++i)
            line += padded(names[i], LIST_NAME_WIDTH);
        lines.push_back(line);
    }
    lines.insert(
        lines.end(),
        {"", "`help graph <chart>` also shows how your data should be laid out for it.",
         "`help datasets` lists the example data that draws all of them.", std::string(_COMMON)});
    return joined(lines);
}

}  // namespace

// The variant holds one of three types, so once double and long long are ruled out the final
// std::get finds a string and cannot throw.
std::string _show(const ExampleValue& value) {
    if (const auto* number = std::get_if<double>(&value)) return fmt::format("{:.2f}", *number);
    if (const auto* whole = std::get_if<long long>(&value)) return std::to_string(*whole);
    return std::get<std::string>(value);
}

// Builds the block in two passes: the first measures each column over its name and all its values,
// the second writes the lines with those widths. The result starts with a line break and has none
// at the end. A name outside DATA_LAYOUT, coefplot included, throws std::out_of_range.
std::string layout_text(std::string_view kind) {
    // The reference points into the static table, so it outlives this call. Only this lookup swaps
    // hbar for bar; kind itself is left alone because the example at the end has to be hbar's own
    // command.
    const DataLayout& layout = DATA_LAYOUT().at(std::string(kind == "hbar" ? "bar" : kind));

    std::vector<size_t> widths;
    size_t role_width = 0;
    for (size_t c = 0; c < layout.columns.size(); ++c) {
        size_t width = text::code_point_length(layout.columns[c].name);
        // Values are measured as _show prints them, not as stored: 4102.8 counts as the 7
        // characters of 4102.80.
        for (const auto& row : layout.rows)
            width = std::max(width, text::code_point_length(_show(row[c])));
        // Three blanks part the columns. In bar's table, state is 5 wide but Kerala is 6, giving
        // 9; mpce is 4 but 2410.55 is 7, giving 10.
        widths.push_back(width + 3);
        role_width = std::max(role_width, text::code_point_length(layout.columns[c].kind_word));
    }
    // Two blanks follow the longest role word. A chart with both roles gets 10 + 2 = 12 from "a
    // category"; histogram, with numbers only, gets 8 + 2 = 10.
    role_width += 2;

    // Formats the header and the example rows alike, which keeps them lined up. It may take no
    // more cells than there are widths. Trimming removes the padding of the last cell, so no line
    // ends in blanks.
    auto table_line = [&](const std::vector<std::string>& cells) {
        std::string line = "    ";
        for (size_t c = 0; c < cells.size(); ++c) line += padded(cells[c], widths[c]);
        return without_trailing_space(line);
    };

    std::vector<std::string> lines = {"", "Your data (one row per person):", ""};
    std::vector<std::string> header;
    for (const LayoutColumn& column : layout.columns) header.push_back(column.name);
    lines.push_back(table_line(header));
    for (const auto& row : layout.rows) {
        std::vector<std::string> cells;
        for (const ExampleValue& value : row) cells.push_back(_show(value));
        lines.push_back(table_line(cells));
    }
    // The dots show that real data goes on after the three example rows.
    lines.insert(lines.end(), {"    ...", ""});
    for (const LayoutColumn& column : layout.columns)
        lines.push_back("  " + padded(column.name, ROLE_NAME_WIDTH) +
                        padded(column.kind_word, role_width) + column.why);
    // The paragraph brings its own leading line break, so a blank line separates it from the
    // column list without an empty element here, unlike the "Try it" heading below.
    lines.emplace_back(GENERAL_LAYOUT);
    lines.insert(lines.end(), {"", "Try it on the example data:", "    sysuse quob.sample01, clear",
                               "    " + EXAMPLES().at(std::string(kind))});
    return joined(lines);
}

// Only the first two words count, so anything after the chart name is ignored. The comparisons are
// exact and rely on the caller having lowered the case. An empty result means the topic belongs to
// someone else; a mistyped chart name after `graph` is still a chart topic and gets a message as
// its answer.
std::optional<std::string> help_text(std::string_view topic) {
    const std::vector<std::string> words = line_text::split_whitespace(topic);
    if (words.empty()) return std::nullopt;
    if (words[0] == "datasets") return std::string(DATASET_HELP);
    if (words[0] == "coefplot") return coefplot_answer();
    if (words[0] != "graph") return std::nullopt;
    if (words.size() == 1) return chart_list();

    const std::string& typed = words[1];
    // bar and hbar are settled before resolve_kind because KINDS holds neither, and both lead to
    // the key bar.
    std::optional<std::string> key;
    if (typed == "bar" || typed == "hbar")
        key = "bar";
    else
        key = resolve_kind(typed);
    if (!key && typed == "coefplot") key = "coefplot";
    // This has to come before the first use of *key, since reading an empty optional is undefined.
    if (!key) return no_chart_message(typed);
    // coefplot must leave here: it has help text but neither a layout nor an example, so
    // layout_text would throw for it.
    if (*key == "coefplot") return coefplot_answer();

    // The resolved key is used rather than the typed word, since the tables know only full names.
    // hbar is the exception: its key is bar, yet the example shown should be `graph hbar mpce,
    // over(state)`.
    const std::string shown = typed == "hbar" ? "hbar" : *key;
    // Trimming and then adding one line break, with the break that opens the layout block, leaves
    // exactly one blank line between the two parts.
    return without_trailing_space(chart_text(*key)) + "\n" + layout_text(shown) + "\n" +
           std::string(_COMMON);
}

}  // namespace quobel::charts
