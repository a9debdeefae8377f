// The catalogue's road from a command to a payload: the builder of each kind, the rows and
// weights a builder gets, the title overrides, and coefplot's refusals before any page.
#include <gtest/gtest.h>

#include <memory>

#include "../data/data_session.h"
#include "charts/rendering.h"
#include "estimation/coef_table.h"
#include "io/json/json_text.h"
#include "lang/command.h"

namespace quobel::charts {
namespace {

using testing::doubles;
using testing::NA;
using testing::run_line;

TEST(ChartCatalogue, BuildersOfTheKinds) {
    for (std::string_view kind : {"histogram", "scatter", "line", "box", "kdensity", "violin",
                                  "groupbar", "stackbar", "heatmap", "pie"})
        EXPECT_NE(builder_of(kind), nullptr) << kind;
    for (std::string_view kind : {"area", "stackarea", "stream", "dot", "lollipop", "dumbbell",
                                  "slope", "bump", "pyramid", "bar", "coefplot"})
        EXPECT_EQ(builder_of(kind), nullptr) << kind;
}

TEST(ChartCatalogue, OverridesReplaceOnlyNonEmptyTexts) {
    struct Case {
        const char* options;
        const char* title;
        const char* x_title;
    };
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
    const ChartPayload pie = build_payload(
        session, *parse_command("graph pie [pw=w] if x > 1, over(g) title(Kept)"), "pie", "");
    // Rows 2 to 5 with weights 20, 30, 40 and a missing one: 20 for g = 1, 70 for g = 2.
    EXPECT_EQ(io::json::dumps(get(pie, "slices")),
              "[{\"name\": \"2\", \"value\": 70.0}, {\"name\": \"1\", \"value\": 20.0}]");
    EXPECT_EQ(get(pie, "title").string(), "Kept");
    EXPECT_THROW(build_payload(session, *parse_command("graph box x if x > 9"), "box", "x"),
                 StataError);
    Session empty;
    EXPECT_EQ(testing::run_line(empty, "graph hist x").error, "no variables defined");
}

TEST(ChartCatalogue, CoefplotRefusals) {
    Session session;
    const std::pair<const char*, const char*> cases[] = {
        {"coefplot", "no estimates to plot; run regress, logit or a similar command first"},
        {"coefplot if 1", "coefplot does not take if or in"},
        {"coefplot in 1/2", "coefplot does not take if or in"},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(run_line(session, line).error, message);
    EXPECT_NE(run_line(session, "coefplot, title(x)").error, "");
    session.coef_table = std::make_shared<CoefTable>(
        CoefTable{"regress", {{"education", 0.5, 0.4, 0.6}, {"_cons", 2, 1, 3}}});
    EXPECT_EQ(run_line(session, "coefplot, keep(age)").error,
              "keep(): no such term age; the terms are education");
    EXPECT_EQ(run_line(session, "coefplot, drop(education)").error,
              "nothing left to plot; add `constant`, or loosen keep()/drop()");
}

}  // namespace
}  // namespace quobel::charts
