// Time-series operators: lags, leads and differences counted in periods of the time variable,
// within panels, whatever the order of the rows.
#include <gtest/gtest.h>

#include <functional>

#include "core/errors.h"
#include "expr/expression.h"
#include "expr/time_series_operator.h"
#include "expr/time_shift.h"
#include "frame/gather.h"
#include "rendered_value.h"

namespace quobel::expr {
namespace {

using testing::rendered;

// The rows keep the order given, so a case can pass its times unsorted. Unless a case passes other
// settings, one period is one unit of t and there are no panels.
Frame series(std::vector<double> t, std::vector<double> x, std::string settings = "time=t") {
    Frame df;
    df.set("t", Column(std::move(t)));
    df.set("x", Column(std::move(x)));
    df.attrs["tsset"] = std::move(settings);
    return df;
}

// Gives the rendered value, or the error's type name and message, so tables of results and tables
// of refusals can both compare plain strings. Parsing happens inside the try block too, so its
// errors are reported the same way. The scalar _rc is supplied so that an operator on it meets the
// rule about scalars and not an unknown name.
std::string outcome(std::string_view text, const Frame& df) {
    try {
        return rendered(
            parse_expression(text)->evaluate(Environment(df, {{"_rc", Scalar::of_int(0)}})));
    } catch (const Error& e) {
        return std::string(e.type_name()) + ": " + e.what();
    }
}

struct Case {
    // Appears only in the failure message; several cases may share it.
    const char* what;
    // A function rather than a frame, so each case builds its own data when it runs, and both the
    // named builders below and inline lambdas fit.
    std::function<Frame()> data;
    const char* expression;
    const char* expected;
};

// Time 3 has no row, so the row at time 4 has no lag although a row stands right before it, while
// the row at time 5 finds 40.
Frame gaps() {
    return series({1, 2, 4, 5}, {10, 20, 40, 50});
}
// The rows of gaps() in another order. Each row must find the same partner as there: the row at
// time 5 now comes first and still lags to 40.
Frame unsorted() {
    return series({5, 1, 4, 2}, {50, 10, 40, 20});
}
// Squares have known differences: 3, 5, 7 in the first round, 2, 2 in the second and 0 in the
// third. This tells D2 from S2 at time 4: D2 gives 7 - 5 = 2, S2 gives 16 - 4 = 12.
Frame squares() {
    return series({1, 2, 3, 4}, {1, 4, 9, 16});
}
// The panel values come first in the arguments, then times and values. Column p only has an effect
// when the settings name it.
Frame panels(std::vector<double> p, std::vector<double> t, std::vector<double> x,
             std::string settings = "time=t panel=p") {
    Frame df = series(std::move(t), std::move(x), std::move(settings));
    df.set("p", Column(std::move(p)));
    return df;
}
// At times 3, 1, 2 the first row lags to the third and the third to the second, so L.k over 30,
// 10, 20 is 20, missing, 10.
Frame kinds() {
    Frame df = series({3, 1, 2}, {0, 0, 0});
    df.set("k", Column(std::vector<int64_t>{30, 10, 20}));
    df.set("b", Column::bools({1, 0, 1}));
    ObjectData s;
    s.push_text("c");
    s.push_text("a");
    s.push_missing();
    df.set("s", Column(std::move(s)));
    return df;
}

// Expected cells stand in the order of the rows, not of time. Integer and true/false columns come
// out as float64, which can hold the missing cells a shift brings, while text stays object. In "x
// - L.x == D.x" the first row is missing on both sides and still compares as true.
TEST(TimeSeriesOperator, CountsInPeriodsNotRows) {
    const Case cases[] = {
        {"a gap gives missing", gaps, "L.x", "float64[nan, 10, nan, 40]"},
        {"a gap gives missing", gaps, "F.x", "float64[20, nan, 50, nan]"},
        {"a gap gives missing", gaps, "D.x", "float64[nan, 10, nan, 10]"},
        {"a gap gives missing", gaps, "L2.x", "float64[nan, nan, 20, nan]"},
        {"a gap gives missing", gaps, "F3.x", "float64[40, 50, nan, nan]"},
        {"row order does not matter", unsorted, "L.x", "float64[40, nan, nan, 10]"},
        {"row order does not matter", unsorted, "F.x", "float64[nan, 20, 50, nan]"},
        {"row order does not matter", unsorted, "D.x", "float64[10, nan, nan, 10]"},
        {"row order does not matter", unsorted, "L._n", "float64[3, nan, nan, 2]"},
        {"D2 is a difference of differences", squares, "D2.x", "float64[nan, nan, 2, 2]"},
        {"S2 is x minus L2.x", squares, "S2.x", "float64[nan, nan, 8, 12]"},
        {"S equals D", squares, "S.x", "float64[nan, 3, 5, 7]"},
        {"S equals D", squares, "D.x", "float64[nan, 3, 5, 7]"},
        {"D3", squares, "D3.x", "float64[nan, nan, nan, 0]"},
        {"more rounds than rows", squares, "D9.x", "float64[nan, nan, nan, nan]"},
        {"L1 is L", squares, "L1.x", "float64[nan, 1, 4, 9]"},
        {"L01 is L", squares, "L01.x", "float64[nan, 1, 4, 9]"},
        {"lower-case letters", squares, "l.x + f.x", "float64[nan, 10, 20, nan]"},
        {"inside an expression", squares, "x - L.x == D.x", "bool[T, T, T, T]"},
        {"an order beyond every row", squares, "L99999999999999999999.x",
         "float64[nan, nan, nan, nan]"},
        {"delta 2",
         [] {
             // A lag reaches back two units: time 4 finds time 2 and takes 1, while time 3 looks
             // for time 1, which has no row.
             return series({2, 3, 4}, {1, 2, 3}, "time=t delta=2");
         },
         "L.x", "float64[nan, nan, 1]"},
        {"delta 2",
         [] {
             // Times 4 and 6 have partners at 2 and 4, giving 3 - 1 = 2 and 4 - 3 = 1. Time 3 lies
             // between two periods and pairs with nothing.
             return series({2, 3, 4, 6}, {1, 2, 3, 4}, "time=t delta=2");
         },
         "D.x", "float64[nan, nan, 2, 1]"},
        {"a row without a time has no place in the series",
         [] {
             // The row at time 2 takes its lag from the first row, past the row without a time
             // that stands between them.
             return series({1, kNaN, 2, 3}, {1, 2, 3, 4});
         },
         "L.x", "float64[nan, nan, 1, 3]"},
        {"a row without a time has no place in the series",
         [] {
             return series({1, kNaN, 2, 3}, {1, 2, 3, 4});
         },
         "F2.x", "float64[4, nan, nan, nan]"},
        {"delta 0 counts as 1",
         [] {
             return series({1, 2}, {1, 2}, "time=t delta=0");
         },
         "L.x", "float64[nan, 1]"},
        {"panels lag on their own",
         [] {
             // The third row opens panel 2 at time 1. It must stay missing and not take the last
             // value of panel 1 from the row above.
             return panels({1, 1, 2, 2}, {1, 2, 1, 2}, {1, 2, 3, 4});
         },
         "L.x", "float64[nan, 1, nan, 3]"},
        {"panels need not be together",
         [] {
             // Rows 0 and 2 form panel 1, rows 1 and 3 panel 2, so the last two rows lag to 1 and
             // 3, each two rows up.
             return panels({1, 2, 1, 2}, {1, 1, 2, 2}, {1, 3, 2, 4});
         },
         "L.x", "float64[nan, nan, 1, 3]"},
        {"panels need not be together",
         [] {
             return panels({1, 2, 1, 2}, {1, 1, 2, 2}, {1, 3, 2, 4});
         },
         "F.x", "float64[2, 4, nan, nan]"},
        {"panels with delta 2",
         [] {
             // Panel 1 has times 1 and 3, exactly one period of two units apart, so its difference
             // is 2 - 1 = 1. Times 1 and 2 in panel 2 are only half a period apart.
             return panels({1, 1, 2, 2}, {1, 3, 1, 2}, {1, 2, 3, 4}, "time=t panel=p delta=2");
         },
         "D.x", "float64[nan, 1, nan, nan]"},
        {"a missing panel is a panel of its own",
         [] {
             // The first and third rows share the missing panel and lag within it. A missing time,
             // by contrast, takes a row out of the series.
             return panels({kNaN, 1, kNaN}, {1, 2, 2}, {1, 2, 3});
         },
         "L.x", "float64[nan, nan, 1]"},
        {"an empty panel entry means no panel",
         [] {
             // The two rows differ in p, so the lag of 1 could not be found if p were still used
             // as the panel.
             return panels({1, 2}, {1, 2}, {1, 2}, "time=t panel=");
         },
         "L.x", "float64[nan, 1]"},
        {"the same time in two panels",
         [] {
             // Equal times in different panels are no repeat, so there is no error; neither panel
             // has a row at time 2.
             return panels({1, 2}, {3, 3}, {1, 2});
         },
         "L.x", "float64[nan, nan]"},
        {"a row without a time has no partner",
         [] {
             // Two rows lack a time here, and they do not count as a repeated time.
             return series({1, kNaN, 2, kNaN}, {1, 2, 3, 4});
         },
         "L.x", "float64[nan, nan, 1, nan]"},
        {"an integer column", kinds, "L.k", "float64[20, nan, 10]"},
        {"an integer column", kinds, "D.k", "float64[10, nan, 10]"},
        {"a true/false column", kinds, "F.b", "float64[nan, 1, 1]"},
        {"a text column", kinds, "L.s", "object[<NA>, <NA>, 'a']"},
        {"a text column", kinds, "F.s", "object[<NA>, <NA>, 'c']"},
        {"the row numbers", kinds, "L._n", "float64[3, nan, 2]"},
        {"the time variable itself", kinds, "L.t", "float64[2, nan, 1]"},
        {"times held as text",
         [] {
             // The zeros only give t its length; the next line replaces them with texts. "2" and
             // "1" are read as numbers, while "x" is no number and leaves its row without a time.
             Frame df = series({0, 0, 0}, {1, 2, 3});
             df.set("t", Column(std::vector<std::string>{"2", "1", "x"}));
             return df;
         },
         "L.x", "float64[2, nan, nan]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.expression, c.data()), c.expected) << c.what << ": " << c.expression;
}

TEST(TimeSeriesOperator, ByGroupRowsFindPartnersOnlyAmongThemselves) {
    // A by-group evaluates on a frame of its own rows, carrying the same settings.
    const Frame df = series({1, 2, 3, 4}, {1, 2, 3, 4});
    // The row at time 3 looks for time 2, which exists in df but not in the group, so it is
    // missing; time 4 finds 3. The settings must come along with the taken rows, or the operator
    // would be refused.
    const Frame group = take_rows(df, std::vector<int64_t>{2, 3});
    EXPECT_EQ(outcome("L.x", group), "float64[nan, 3]");
}

TEST(TimeSeriesOperator, Refusals) {
    const char* repeated =
        "ExprError: repeated time values in sample; the time variable must identify each "
        "observation (within a panel)";
    const Case cases[] = {
        {"a repeated time",
         [] {
             return series({3, 3}, {1, 2});
         },
         "L.x", repeated},
        {"a repeated time, also for F",
         [] {
             // No row needs time 3 as a partner here: the first looks for time 2, the others for
             // time 4. The error still comes, so the whole sample is checked and not just the
             // times looked up.
             return series({1, 3, 3}, {1, 2, 3});
         },
         "F.x", repeated},
        {"a repeated time is found before any value",
         [] {
             return series({1, 2, 2}, {1, 2, 3});
         },
         "D2.x", repeated},
        {"a repeated time within a panel",
         [] {
             // The first and third rows clash at time 3 in panel 1; the second has the same time
             // in panel 2, which alone would be allowed.
             return panels({1, 2, 1}, {3, 3, 3}, {1, 2, 3});
         },
         "L.x", repeated},
        {"no settings",
         [] {
             Frame df = squares();
             df.attrs.clear();
             return df;
         },
         "L.x", "ExprError: time variable not set; use tsset first (needed for L.x)"},
        {"empty settings", [] { return series({1}, {1}, ""); }, "L3.x",
         "ExprError: time variable not set; use tsset first (needed for L3.x)"},
        {"the settings come before the name",
         [] {
             // Both the settings and the variable are absent, and the message must name the
             // settings. It also shows that L1 is printed as L, while the case above keeps the
             // number in L3.
             Frame df = squares();
             df.attrs.clear();
             return df;
         },
         "L1.nosuchvar",
         "ExprError: time variable not set; use tsset first (needed for L.nosuchvar)"},
        {"an unknown name", squares, "L.nosuchvar", "ExprError: variable nosuchvar not found"},
        {"the row count", squares, "L._N", "ExprError: _N cannot take a time-series operator"},
        {"a named scalar", squares, "S12._rc", "ExprError: _rc cannot take a time-series operator"},
        {"differences of text", kinds, "D.s",
         "TypeError: unsupported operand type(s) for -: 'str' and 'str'"},
        {"a time column that is gone", [] { return series({1}, {1}, "time=when"); }, "L.x",
         "KeyError: 'when'"},
        {"a panel column that is gone", [] { return series({1}, {1}, "time=t panel=id"); }, "L.x",
         "KeyError: 'id'"},
        {"settings without a time", [] { return series({1}, {1}, "panel=t"); }, "L.x",
         "ExprError: the time-series settings 'panel=t' name no time variable"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.expression, c.data()), c.expected) << c.what << ": " << c.expression;
}

// No frame is involved: the parser itself throws.
TEST(TimeSeriesOperator, OrderZeroIsRefusedWhenParsed) {
    for (const char* text : {"L0.x", "l0.x + 1", "d00.x"}) {
        try {
            parse_expression(text);
            ADD_FAILURE() << text << " parsed";
        } catch (const ExprError& e) {
            // The part before the dot, exactly as typed: "l0.x + 1" gives "l0", so the message
            // must keep the lower-case letter and, for "d00.x", both zeros.
            const std::string typed = std::string(text).substr(0, std::string(text).find('.'));
            EXPECT_EQ(e.what(), typed + ".x: the operator needs a positive number");
        }
    }
}

// The Python form shifts rows and takes no frame, so delta does not show in it. The R form looks
// the time up and multiplies the order by delta: S12 with delta 2 subtracts 24. D2 is nested in
// Python but written out with weights 1, -2, 1 in R.
TEST(TimeSeriesOperator, PrintsRowShiftsInPandasAndR) {
    struct Text {
        const char* expression;
        const char* python;
        const char* r;
    };
    const Text cases[] = {
        // In R the other period is found by its time (t, two units a period here).
        {"L.x", "df[\"x\"].shift(1)", "x[match(t - 2, t)]"},
        {"l2.x", "df[\"x\"].shift(2)", "x[match(t - 4, t)]"},
        {"F.x", "df[\"x\"].shift(-1)", "x[match(t + 2, t)]"},
        {"F2.x", "df[\"x\"].shift(-2)", "x[match(t + 4, t)]"},
        {"S12.x", "(df[\"x\"] - df[\"x\"].shift(12))", "(x - x[match(t - 24, t)])"},
        {"S.x", "(df[\"x\"] - df[\"x\"].shift(1))", "(x - x[match(t - 2, t)])"},
        {"D.x", "(df[\"x\"] - df[\"x\"].shift(1))", "(x - x[match(t - 2, t)])"},
        {"D2.x", "((df[\"x\"] - df[\"x\"].shift(1)) - (df[\"x\"] - df[\"x\"].shift(1)).shift(1))",
         "(x - 2 * x[match(t - 2, t)] + x[match(t - 4, t)])"},
        {"L._n", "df[\"_n\"].shift(1)", "`_n`[match(t - 2, t)]"},
        // Nested texts double with every round; high orders are written as a fold.
        {"D9.x", "functools.reduce(lambda t, _: t - t.shift(1), range(9), df[\"x\"])",
         "NoRForm: D9.x reaches too many periods back for an R form here"},
    };
    // These locals hide the builder functions of the same names for the rest of the test.
    Frame series;
    series.set("t", Column(std::vector<double>{2, 4}));
    series.set("x", Column(std::vector<double>{1, 2}));
    series.attrs["tsset"] = "time=t delta=2";
    Frame panels = series;
    panels.attrs["tsset"] = "time=t panel=x";
    // Turns a refusal into text so that forms and refusals can share one column of the table;
    // other exceptions pass through.
    const auto r_of = [](const Node& tree, const RContext& context) {
        try {
            return tree.to_r(context);
        } catch (const NoRForm& refusal) {
            return std::string("NoRForm: ") + refusal.what();
        }
    };
    for (const Text& c : cases) {
        const NodePtr tree = parse_expression(c.expression);
        EXPECT_EQ(tree->to_python(), c.python) << c.expression;
        EXPECT_EQ(r_of(*tree, {&series}), c.r) << c.expression;
        EXPECT_FALSE(tree->needs_r_missing_helper()) << c.expression;
    }
    // Without the settings R cannot tell time from rows; panels need grouped rows.
    EXPECT_EQ(r_of(*parse_expression("L.x"), {}),
              "NoRForm: L.x counts time, and R's lag() counts rows: no R form here");
    EXPECT_EQ(r_of(*parse_expression("L.x"), {&panels}),
              "NoRForm: L.x within panels has no R form here");
    // D8 is still written as nested shifts, which puts the change to a fold between orders 8 and
    // 9.
    EXPECT_EQ(parse_expression("D8.x")->to_python().find("functools"), std::string::npos);
    // The names come without their operators, and the row number _n is listed like a variable.
    EXPECT_EQ(parse_expression("L._n + F.y")->variables(), (std::vector<std::string>{"_n", "y"}));
}

TEST(TimeSeriesOperator, ApplyLeavesItsInputsAlone) {
    const Frame df = unsorted();
    const Column before = df.column("x");
    // The settings are passed in directly here, without the parser or the frame's attribute.
    const timeseries::TimeSeriesSettings settings{"t", std::nullopt, 1};
    const Column lagged = apply_time_operator(df, settings, df.column("x"), 'L', 1);
    EXPECT_EQ(rendered(Value(lagged)), "float64[40, nan, nan, 10]");
    // Any letter but L, F and S differences.
    EXPECT_EQ(rendered(Value(apply_time_operator(df, settings, df.column("x"), 'Q', 1))),
              "float64[10, nan, nan, 10]");
    // Checked after both calls, so that neither the shift nor the difference may write its result
    // into the source column.
    EXPECT_EQ(rendered(Value(df.column("x"))), rendered(Value(before)));
}

}  // namespace
}  // namespace quobel::expr
