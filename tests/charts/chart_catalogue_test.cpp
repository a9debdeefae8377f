// The catalogue's road from a command to a payload: the builder of each kind, the rows and
// weights a builder gets, the title overrides, and coefplot's refusals before any page.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "../data/data_session.h"
#include "charts/rendering.h"
#include "estimation/coef_table.h"
#include "io/json/json_parse.h"
#include "io/json/json_text.h"
#include "lang/command.h"
#include "payload_reading.h"

namespace quobel::charts {
namespace {

using testing::doubles;
using testing::NA;
using testing::run_line;

TEST(ChartCatalogue, BuildersOfTheKinds) {
    for (std::string_view kind : KINDS) EXPECT_NE(builder_of(kind), nullptr) << kind;
    // A word without a builder gives a null pointer and no exception, so callers have to test the
    // result. The unfinished name stack is among them: the lookup is not where it would be
    // completed.
    for (std::string_view kind : {"bar", "hbar", "coefplot", "stack", ""})
        EXPECT_EQ(builder_of(kind), nullptr) << kind;
}

TEST(ChartCatalogue, OverridesReplaceOnlyNonEmptyTexts) {
    struct Case {
        const char* options;
        const char* title;
        const char* x_title;
    };
    // The option with no brackets, with empty brackets and with an empty quoted text all keep the
    // built title, so a user cannot blank a title this way. The comma inside quotes belongs to the
    // title and does not start another option.
    const Case cases[] = {
        {"", "built", "x"},
        {", title(Mine)", "Mine", "x"},
        {", title(\"Mine, with a comma\")", "Mine, with a comma", "x"},
        {", title()", "built", "x"},
        {", title(\"\")", "built", "x"},
        {", title", "built", "x"},
        {", xtitle(Across) ytitle(Up)", "built", "Across"},
    };
    for (const Case& c : cases) {
        ChartPayload payload;
        set(payload, "title", text_value("built"));
        set(payload, "xTitle", text_value("x"));
        apply_overrides(*parse_command(std::string("graph hist x") + c.options), payload);
        EXPECT_EQ(get(payload, "title").string(), c.title) << c.options;
        EXPECT_EQ(get(payload, "xTitle").string(), c.x_title) << c.options;
    }
    // An override adds its key when the payload lacks it, while titles that were not given add
    // nothing, as the single key in the result shows.
    ChartPayload empty;
    apply_overrides(*parse_command("graph pie, ytitle(Up)"), empty);
    EXPECT_EQ(io::json::dumps(io::json::Value(empty)), "{\"yTitle\": \"Up\"}");
}

TEST(ChartCatalogue, BuildPayloadTakesTheKeptRowsAndTheirWeights) {
    Session session;
    Frame frame;
    frame.set("x", doubles({1, 2, 3, 4, 5}));
    frame.set("g", doubles({1, 1, 2, 2, 2}));
    frame.set("w", doubles({10, 20, 30, 40, NA}));
    session.df = std::move(frame);
    // The weights must be cut down by the same `if` as the rows. Were they read from the top
    // instead, x = 2 would get weight 10 and the slices would be 90 and 10. Slices are ordered by
    // size, the largest first.
    const ChartPayload pie = build_payload(
        session, *parse_command("graph pie [pw=w] if x > 1, over(g) title(Kept)"), "pie", "");
    // Rows 2 to 5 with weights 20, 30, 40 and a missing one: 20 for g = 1, 70 for g = 2.
    EXPECT_EQ(io::json::dumps(get(pie, "slices")),
              "[{\"name\": \"2\", \"value\": 70.0}, {\"name\": \"1\", \"value\": 20.0}]");
    EXPECT_EQ(get(pie, "title").string(), "Kept");
    // A condition that keeps no row throws out of build_payload, whereas run_line below hands its
    // failure back in `error`.
    EXPECT_THROW(build_payload(session, *parse_command("graph box x if x > 9"), "box", "x"),
                 StataError);
    Session empty;
    EXPECT_EQ(testing::run_line(empty, "graph hist x").error, "no variables defined");
}

TEST(ChartCatalogue, CoefplotRefusals) {
    Session session;
    // The session has no estimates yet, but `if` and `in` still get their own message, so that
    // check comes before the look for estimates.
    const std::pair<const char*, const char*> cases[] = {
        {"coefplot", "no estimates to plot; run regress, logit or a similar command first"},
        {"coefplot if 1", "coefplot does not take if or in"},
        {"coefplot in 1/2", "coefplot does not take if or in"},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(run_line(session, line).error, message);
    EXPECT_NE(run_line(session, "coefplot, title(x)").error, "");
    // Each term holds its name, estimate, lower end and upper end. No dataset is loaded: coefplot
    // needs this table alone.
    session.coef_table = std::make_shared<CoefTable>(
        CoefTable{"regress", {{"education", 0.5, 0.4, 0.6}, {"_cons", 2, 1, 3}}});
    // The list of known terms leaves out _cons, which is not plotted unless `constant` is given.
    EXPECT_EQ(run_line(session, "coefplot, keep(age)").error,
              "keep(): no such term age; the terms are education");
    // Dropping education leaves just the constant, which is hidden by default, so the result is
    // empty although the table has two terms.
    EXPECT_EQ(run_line(session, "coefplot, drop(education)").error,
              "nothing left to plot; add `constant`, or loosen keep()/drop()");
}

}  // namespace
}  // namespace quobel::charts

namespace quobel::charts {
namespace {

// Each search starts one character after the last match, so overlapping matches would be counted
// as well.
size_t count_of(const std::string& text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The texts hold the names of the template's own placeholders. Filling has to leave inserted text
// alone: if the title were put in first and the result searched again, its __DATA__ would be
// replaced by the whole payload.
TEST(ChartCatalogue, RenderChartFillsEachPlaceholderOnce) {
    ChartPayload payload;
    set(payload, "kind", text_value("histogram"));
    set(payload, "title", text_value("A & \"B\" <i>__DATA__</i> __STYLE__"));
    set(payload, "note", text_value("</script><!-- __TITLE__"));
    set(payload, "value", number_value(std::nan("")));
    const std::string page = render_chart(payload);
    EXPECT_NE(
        page.find("<title>A &amp; &quot;B&quot; &lt;i&gt;__DATA__&lt;/i&gt; __STYLE__</title>"),
        std::string::npos);
    EXPECT_NE(page.find("const data = {\"kind\": \"histogram\", \"title\": \"A & \\\"B\\\" "
                        "\\u003ci>__DATA__\\u003c/i> __STYLE__\", \"note\": \"\\u003c/script>"
                        "\\u003c!-- __TITLE__\", \"value\": NaN};"),
              std::string::npos);
    // The shared style first, the catalogue's own after it, both in the one style element.
    const size_t style = page.find("<style>") + 7;
    EXPECT_EQ(page.substr(style, _shared_style().size()), _shared_style());
    EXPECT_EQ(page.substr(style + _shared_style().size(), _extra_style().size()), _extra_style());
    EXPECT_EQ(count_of(page, "<style>"), 1u);
    EXPECT_EQ(count_of(page, "// https://d3js.org v7.9.2"), 1u);
    // The two closing tags are the page's own. A third would mean that the note's </script> came
    // through unchanged and ended the data block early.
    EXPECT_EQ(count_of(page, "</script>"), 2u);
    EXPECT_NE(_shared_style().find("--mark: #1a4f8a"), std::string::npos);
    EXPECT_EQ(_shared_style().find("<style>"), std::string::npos);
}

}  // namespace
}  // namespace quobel::charts

namespace quobel::charts {
namespace {

namespace fs = std::filesystem;

const auto page_data = testing::page_record;

// Gives each test an empty working folder, since pages are saved under relative names. The process
// id and the test name keep runs side by side apart. `previous` is read when the fixture is built,
// before SetUp moves away.
struct CatalogueFolder : ::testing::Test {
    fs::path previous = fs::current_path();
    fs::path folder = fs::temp_directory_path() /
                      ("quobel_catalogue_" + std::to_string(getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        // A folder left by an earlier run with the same process id would upset the file count and
        // could shift the numbered page names.
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
        setenv("QUOBEL_NO_BROWSER", "1", 1);
    }
    void TearDown() override {
        // The old folder is restored first, so that the process is not standing in the folder
        // being removed.
        fs::current_path(previous);
        fs::remove_all(folder);
    }
};

TEST_F(CatalogueFolder, GraphWritesCatalogueKindsWithTheUsersTitles) {
    Session session;
    Frame frame;
    frame.set("x", doubles({1, 2, 3, 4, 5}));
    session.df = std::move(frame);
    // The file is named after the full kind although the command says hist. The title comes back
    // from the page as typed, so escaping changes how it is stored and not what it says.
    const testing::Outcome drawn =
        run_line(session, "graph hist x if x > 1, title(\"Mine, & <b>\") xtitle(Across)");
    EXPECT_EQ(drawn.error, "");
    EXPECT_EQ(drawn.text, "(graph saved to graph_histogram.html)");
    const io::json::Value record = page_data(folder / "graph_histogram.html");
    EXPECT_EQ(get(record.object(), "title").string(), "Mine, & <b>");
    EXPECT_EQ(get(record.object(), "xTitle").string(), "Across");
    EXPECT_EQ(get(record.object(), "madeFrom").string(), "4 of 5 observations");
    // A builder's refusal writes nothing.
    EXPECT_EQ(run_line(session, "graph box x if x > 9").error, "no observations to graph");
    EXPECT_EQ(run_line(session, "graph stream x").error,
              "graph stream needs over() for the axis and by() for the series");
    // Three commands ran but one file exists: both refusals came before a page was opened for
    // writing.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(CatalogueFolder, CoefplotPagesWithoutADataset) {
    Session session;
    // The interval of education is 0.2 wide and that of age 4, a gap large enough to bring up the
    // note about scales checked below.
    session.coef_table = std::make_shared<CoefTable>(CoefTable{
        "regress", {{"education", 0.5, 0.4, 0.6}, {"age", 20, 18, 22}, {"_cons", 2, 1, 3}}});
    EXPECT_EQ(run_line(session, "coefplot").text, "(graph saved to graph_coefplot.html)");
    // A name already used is not overwritten; the next page gets _2, then _3. keep(age) also
    // outweighs `constant`: the page has age alone, without _cons.
    const testing::Outcome second = run_line(session, "coefplot, keep(age) constant");
    EXPECT_EQ(second.text, "(graph saved to graph_coefplot_2.html)");
    EXPECT_EQ(second.notes.back(), "# rendered with D3; see graph_coefplot_2.html");
    const io::json::Value first = page_data(folder / "graph_coefplot.html");
    // Comparing 28 characters fixes how the note begins and leaves the rest of its wording free.
    EXPECT_EQ(get(first.object(), "note").string().substr(0, 28), "These coefficients are on ve");
    EXPECT_EQ(get(first.object(), "madeBy").string(), "coefplot");
    // The chart comes from stored estimates and no rows are selected, so there is no count of
    // observations to record.
    EXPECT_FALSE(std::any_of(first.object().begin(), first.object().end(),
                             [](const auto& m) { return m.key == "madeFrom"; }));
    EXPECT_EQ(io::json::dumps(get(page_data(folder / "graph_coefplot_2.html").object(), "terms")),
              "[{\"name\": \"age\", \"b\": 20.0, \"lo\": 18.0, \"hi\": 22.0}]");
    // Its titles are the user's to set, as on every chart.
    EXPECT_EQ(run_line(session, "coefplot, title(Mine) xtitle(Effect)").text,
              "(graph saved to graph_coefplot_3.html)");
    const io::json::Value titled = page_data(folder / "graph_coefplot_3.html");
    EXPECT_EQ(get(titled.object(), "title").string(), "Mine");
    EXPECT_EQ(get(titled.object(), "xTitle").string(), "Effect");
}

}  // namespace
}  // namespace quobel::charts
