// The chart help: the answers to graph, graph <chart>, coefplot and datasets, word for word,
// and which topics it answers at all.
#include "charts/chart_help.h"

#include <gtest/gtest.h>

namespace quobel::charts {
namespace {

// Names sit in cells 12 characters wide, five to a row. The padding stays after the last name too,
// so the blanks before each line break are part of the answer. The grid holds 22 names, one more
// than the 21 entries the chart tables are checked for below.
const char* const kGraphAnswer =
    "graph draws a chart with D3 and saves it as one .html file.\n"
    "\n"
    "  graph <chart> ...    the charts (type `help graph <chart>` for one):\n"
    "\n"
    "     bar         hbar        histogram   scatter     line        \n"
    "     box         kdensity    violin      groupbar    stackbar    \n"
    "     heatmap     pie         area        stackarea   stream      \n"
    "     dot         lollipop    dumbbell    slope       bump        \n"
    "     pyramid     coefplot    \n"
    "\n"
    "`help graph <chart>` also shows how your data should be laid out for it.\n"
    "`help datasets` lists the example data that draws all of them.\n"
    "\n"
    "Options every graph takes:\n"
    "  title(\"text\")   xtitle(\"text\")   ytitle(\"text\")\n"
    "  saving(file)    where to write it (default graph_<chart>.html in the\n"
    "                  current folder; .html is added if you leave it off)\n"
    "The chart is one self-contained .html file, opened in your browser. Click\n"
    "its title or an axis title to edit them; the Table button shows the same\n"
    "numbers as text.";

// Usage lines, layout block and shared options in one string. The usage lines name both commands,
// while the example command uses the one that was asked for. The mean of 4102.8 is printed as
// 4102.80.
const char* const kHbarAnswer =
    "graph bar [(stat)] varname [if] [weight], over(catvar)\n"
    "graph hbar ...   the same, drawn horizontally\n"
    "  (stat) is mean (the default), sum, median, max, min or count.\n"
    "  A weight works with mean and sum.\n"
    "\n"
    "Your data (one row per person):\n"
    "\n"
    "    state    mpce\n"
    "    Bihar    2410.55\n"
    "    Kerala   4102.80\n"
    "    Bihar    2988.10\n"
    "    ...\n"
    "\n"
    "  state      a category  one bar for each state\n"
    "  mpce       a number    how tall each bar is (the average of mpce in that state)\n"
    "\n"
    "Every chart wants LONG data: one row per person or record, with the things\n"
    "the chart uses as columns. If your years sit in separate columns\n"
    "(income2004, income2006 ...), run `reshape long` first.\n"
    "\n"
    "Try it on the example data:\n"
    "    sysuse quob.sample01, clear\n"
    "    graph hbar mpce, over(state)\n"
    "\n"
    "Options every graph takes:\n"
    "  title(\"text\")   xtitle(\"text\")   ytitle(\"text\")\n"
    "  saving(file)    where to write it (default graph_<chart>.html in the\n"
    "                  current folder; .html is added if you leave it off)\n"
    "The chart is one self-contained .html file, opened in your browser. Click\n"
    "its title or an axis title to edit them; the Table button shows the same\n"
    "numbers as text.";

// Begins with a blank line and ends without a line break. The block can therefore follow usage
// lines that end in a break, and the blank line before the options is left to whoever joins the
// parts, as in the hbar answer above.
const char* const kLineLayout =
    "\n"
    "Your data (one row per person):\n"
    "\n"
    "    year   mpce      sector\n"
    "    2004   2410.55   Rural\n"
    "    2004   3288.10   Urban\n"
    "    2006   2598.40   Rural\n"
    "    ...\n"
    "\n"
    "  year       a number    along the bottom; the line joins the average of mpce at each year\n"
    "  mpce       a number    up the side\n"
    "  sector     a category  optional: one line for each value\n"
    "\n"
    "Every chart wants LONG data: one row per person or record, with the things\n"
    "the chart uses as columns. If your years sit in separate columns\n"
    "(income2004, income2006 ...), run `reshape long` first.\n"
    "\n"
    "Try it on the example data:\n"
    "    sysuse quob.sample01, clear\n"
    "    graph line mpce year, by(sector)";

TEST(ChartHelp, GraphListsEveryChartFiveToALine) {
    EXPECT_EQ(help_text("graph"), std::string(kGraphAnswer));
}

TEST(ChartHelp, HbarShowsTheBarTextWithItsOwnExample) {
    EXPECT_EQ(help_text("graph hbar"), std::string(kHbarAnswer));
    const std::string bar = *help_text("graph bar");
    EXPECT_TRUE(bar.ends_with(std::string(_COMMON)));
    // The line breaks on both sides pin the example as a whole line, directly before the options.
    EXPECT_NE(bar.find("\n    graph bar mpce, over(state)\n\nOptions every graph takes:"),
              std::string::npos);
    // The usage lines in the hbar answer name both charts, so the search includes the example's
    // variable and not just the command.
    EXPECT_EQ(bar.find("graph hbar mpce"), std::string::npos);
}

TEST(ChartHelp, LayoutBlockOfLine) {
    EXPECT_EQ(layout_text("line"), std::string(kLineLayout));
}

TEST(ChartHelp, TopicsAndWhatTheyGive) {
    const std::string coefplot = *help_text("coefplot");
    const std::string histogram = *help_text("graph histogram");
    struct Case {
        const char* topic;
        // An empty optional means that help_text has no answer for the topic, which differs from
        // an answer saying that no such chart exists.
        std::optional<std::string> answer;
    };
    // Three letters are enough for his to find histogram, while sl is refused though slope starts
    // with it. A start shared by two charts, such as sta, is answered with both names. coef is
    // refused despite its four letters, and hbars shows that a surplus letter does not match.
    // Words after the chart name are ignored, but the first word must be whole: gr and graphs give
    // nothing.
    const Case cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"gr", std::nullopt},
        {"graphs", std::nullopt},
        {"summarize", std::nullopt},
        {"graph his", histogram},
        {"graph hist extra words", histogram},
        {"graph sta", "graph sta could be stackbar or stackarea; type more of the name"},
        {"graph stack", "graph stack could be stackbar or stackarea; type more of the name"},
        {"graph sl", "no chart called sl; type `help graph` for the list"},
        {"graph coef", "no chart called coef; type `help graph` for the list"},
        {"graph hbars", "no chart called hbars; type `help graph` for the list"},
        {"graph coefplot", coefplot},
        {"coefplot with more words", coefplot},
        {"graph hbar and more", *help_text("graph hbar")},
        {"datasets", std::string(DATASET_HELP)},
        {"datasets of the sample", std::string(DATASET_HELP)},
    };
    // The topic is printed in quotes so that a failing case of blanks can be told from the empty
    // one.
    for (const Case& c : cases) EXPECT_EQ(help_text(c.topic), c.answer) << "'" << c.topic << "'";
    EXPECT_TRUE(DATASET_HELP.starts_with(
        "Example datasets (load one with `sysuse <name>, clear`):\n\n  quob.sample01\n"));
    EXPECT_TRUE(DATASET_HELP.ends_with(
        "months 51 to 56.\n\n`sysuse dir` lists them. Use `describe` after loading to see the "
        "columns."));
}

TEST(ChartHelp, CoefplotAnswerJoinsItsDataParagraph) {
    const std::string answer = *help_text("coefplot");
    EXPECT_TRUE(answer.starts_with("coefplot [, constant] [keep(terms)] [drop(terms)]\n"));
    // One search spans the end of the usage text, the data paragraph and the start of the options,
    // so a lost or doubled blank line at either joint fails it.
    EXPECT_NE(answer.find("scales.\n\nYour data: whatever you regressed. Run a\n"
                          "regression first, on a number (mpce) and the columns that explain it:\n"
                          "    sysuse quob.sample01, clear\n"
                          "    regress mpce education i.sector\n"
                          "    coefplot\n\nOptions every graph takes:\n"),
              std::string::npos);
    EXPECT_TRUE(answer.ends_with("numbers as text."));
}

TEST(ChartHelp, ExampleValuesShowTwoDecimalsOrNone) {
    // The kind of value decides the format. A double gets two decimals, so 2298.2 becomes 2298.20;
    // the LL suffix makes 2004 an integer, which stays bare; text passes through unchanged, even
    // when it looks like a range of numbers.
    const std::pair<ExampleValue, const char*> cases[] = {{4102.8, "4102.80"},
                                                          {2410.55, "2410.55"},
                                                          {2298.2, "2298.20"},
                                                          {2988.1, "2988.10"},
                                                          {2004LL, "2004"},
                                                          {8LL, "8"},
                                                          {std::string("Bihar"), "Bihar"},
                                                          {std::string("15-27"), "15-27"}};
    for (const auto& [value, shown] : cases) EXPECT_EQ(_show(value), shown);
}

TEST(ChartHelp, RoleWordsAlignByTheWidestInTheChart) {
    // Charts of numbers only leave two blanks after "a number"; a category column makes four.
    EXPECT_NE(layout_text("histogram")
                  .find("\n  mpce       a number  split into bins; each bar counts the people in "
                        "one bin\n"),
              std::string::npos);
    // The role column is as wide as its longest entry plus two blanks: 8 + 2 for "a number" alone,
    // 10 + 2 once "a category" is present. Variable names fill 11 characters, for education (9) as
    // well as for mpce (4).
    EXPECT_NE(layout_text("scatter").find("\n  education  a number  across the bottom\n"),
              std::string::npos);
    EXPECT_NE(layout_text("pyramid").find("\n  mpce       a number    optional: total it;"),
              std::string::npos);
    EXPECT_NE(layout_text("pyramid").find("\n    15-27     Male     2410.55\n"), std::string::npos);
}

TEST(ChartHelp, EveryChartHasTextLayoutAndExample) {
    EXPECT_EQ(CHART_HELP().size(), 21u);
    EXPECT_EQ(DATA_LAYOUT().size(), 21u);
    // Equal sizes alone would let the tables hold different names. The at() call below throws when
    // a layout has no example, so together they tie the keys of these two tables to each other.
    EXPECT_EQ(EXAMPLES().size(), 21u);
    for (const auto& [name, layout] : DATA_LAYOUT()) {
        EXPECT_EQ(layout.rows.size(), 3u) << name;
        for (const auto& row : layout.rows) EXPECT_EQ(row.size(), layout.columns.size()) << name;
        const std::string answer = *help_text("graph " + name);
        EXPECT_NE(answer.find("\n    " + EXAMPLES().at(name) + "\n\nOptions every graph takes:"),
                  std::string::npos)
            << name;
        EXPECT_EQ(answer.back(), '.') << name;
    }
}

}  // namespace
}  // namespace quobel::charts
