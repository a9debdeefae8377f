// tsset, tssmooth and tsdecomp through the session: the tsset report and its refusals in
// order, each leaving data and settings alone; moving averages against pandas; the tsdecomp
// refusals and its table.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../data/data_session.h"

namespace quobel::testing {
namespace {

// y numbers the rows from 10 in the order given, not in time order, so its values show where a row
// went after a sort.
Frame series(const std::vector<double>& times) {
    Frame df;
    df.set("t", doubles(times));
    std::vector<double> y(times.size());
    for (size_t i = 0; i < y.size(); ++i) y[i] = 10.0 + static_cast<double>(i);
    df.set("y", doubles(y));
    return df;
}

// Store 1 has months 1 to 12 without the month named by hole; a hole of 0 matches no month and
// leaves it whole. Store 2 has months_of_second months in a row from first_of_second. Sales are
// 100 or 200 plus the month, so a value tells its store and month.
Frame stores(int first_of_second, int months_of_second, int hole) {
    Frame df;
    std::vector<double> store, month, sales;
    for (int m = 1; m <= 12; ++m) {
        if (m == hole) continue;
        store.push_back(1);
        month.push_back(m);
        sales.push_back(100 + m);
    }
    for (int m = first_of_second; m < first_of_second + months_of_second; ++m) {
        store.push_back(2);
        month.push_back(m);
        sales.push_back(200 + m);
    }
    df.set("store", doubles(store));
    df.set("month", doubles(month));
    df.set("sales", doubles(sales));
    return df;
}

TEST(Tsset, Reports) {
    struct Case {
        Frame data;
        const char* line;
        const char* report;
    };
    // Strongly balanced here does not require the same months: 1 to 12 and 3 to 14 still qualify,
    // and the range shown covers both stores. A shorter store makes the panel unbalanced without a
    // gap; a hole inside a store makes it both. Gaps are judged against delta: 1, 2, 3 has none at
    // delta 1 but has them at delta(2), where neighbours are only 1 apart. A fraction is cut, so
    // delta(2.7) is 2, and an empty delta() is 1. Naming t twice reports it as the time variable
    // alone.
    const Case cases[] = {
        {stores(1, 12, 0), "tsset store month",
         "Panel variable: store (strongly balanced)\n Time variable: month, 1 to 12\n"
         "         Delta: 1 unit"},
        {stores(3, 12, 0), "tsset store month",
         "Panel variable: store (strongly balanced)\n Time variable: month, 1 to 14\n"
         "         Delta: 1 unit"},
        {stores(1, 11, 0), "tsset store month",
         "Panel variable: store (unbalanced)\n Time variable: month, 1 to 12\n"
         "         Delta: 1 unit"},
        {stores(1, 12, 6), "tsset store month",
         "Panel variable: store (unbalanced)\n Time variable: month, 1 to 12, but with gaps\n"
         "         Delta: 1 unit"},
        {series({5, 3, 1}), "tsset t, delta(2)",
         " Time variable: t, 1 to 5\n         Delta: 2 units"},
        {series({1, 2, 3}), "tsset t, delta(2)",
         " Time variable: t, 1 to 3, but with gaps\n         Delta: 2 units"},
        {series({1, 2, 4}), "tsset t",
         " Time variable: t, 1 to 4, but with gaps\n         Delta: 1 unit"},
        {series({1, 3, 5}), "tsset t, delta(2.7)",
         " Time variable: t, 1 to 5\n         Delta: 2 units"},
        {series({1, 2, 3}), "tsset t, delta()",
         " Time variable: t, 1 to 3\n         Delta: 1 unit"},
        {series({1, 2, 3}), "tsset t t", " Time variable: t, 1 to 3\n         Delta: 1 unit"},
    };
    for (const Case& c : cases) {
        Session session;
        session.df = c.data;
        const Outcome outcome = run_line(session, c.line);
        EXPECT_EQ(outcome.error, "") << c.line;
        // The whole text is compared, so an added note or a changed blank also fails.
        EXPECT_EQ(outcome.text, c.report) << c.line;
    }
}

TEST(Tsset, SortsAndTheLagSeesTheNewSettings) {
    Session session;
    session.df = series({3, 1, 2});
    ASSERT_EQ(run_line(session, "tsset t").error, "");
    EXPECT_EQ(shown(session.df->column("t")), "float64 1.0 2.0 3.0");
    // The times 3, 1, 2 came with y of 10, 11, 12, so sorting by t must carry y along to 11, 12,
    // 10.
    EXPECT_EQ(shown(session.df->column("y")), "float64 11.0 12.0 10.0");
    ASSERT_EQ(run_line(session, "generate lag = L.y").error, "");
    EXPECT_EQ(shown(session.df->column("lag")), "float64 NA 11.0 12.0");
    ASSERT_EQ(run_line(session, "tsset t, delta(2)").error, "");
    ASSERT_EQ(run_line(session, "generate lag2 = L.y").error, "");
    // With delta(2) the lag looks 2 units back: only t = 3 has such a row, t = 1, where y is 11. A
    // lag still using the old delta would give NA, 11, 12 again.
    EXPECT_EQ(shown(session.df->column("lag2")), "float64 NA NA 11.0");
}

TEST(Tsset, RefusalsInOrderLeaveEverything) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The messages are matched as pieces of the error, so an entry may hold just its opening
    // words. Where a line has two things wrong, the entry fixes which one is reported: monthly is
    // named before format(x).
    const Case cases[] = {
        {"tsset", "tsset takes a time variable, or a panel variable and a time variable"},
        {"tsset t y text", "tsset takes a time variable, or a panel variable and a time variable"},
        {"tsset t, monthly format(x)",
         "tsset, monthly is not supported: the time variable is a plain number (1, 2, 3 or 2019, "
         "2020), not a formatted date"},
        {"tsset t, weekly", "option weekly not allowed"},
        {"tsset text", "text must be numeric"},
        {"tsset texta", "texta is text; tsset needs numbers or dates"},
        {"tsset gap",
         "gap has missing values; the time variable cannot have missing values; drop them or use "
         "if"},
        {"tsset half", "half must be whole numbers"},
        {"tsset infinite", "infinite must be whole numbers"},
        {"tsset t, delta(0)", "delta() must be 1 or more"},
        {"tsset t, delta(-3)", "delta() must be 1 or more"},
        {"tsset rep", "repeated time values in sample"},
        {"tsset g rep", "repeated time values in sample"},
        {"tsset t if y > 1", "tsset does not take if or in"},
        {"tsset t [fw=y]", "tsset does not take weights"},
        {"tsset t, delta(x)", "delta(x) is not a number: delta() counts units of t"},
        // Distinct whole numbers beyond 2^53 are told apart as integers but not as times.
        {"tsset huge",
         "huge holds values beyond 9,007,199,254,740,992 (2^53), where whole "
         "numbers can no longer be told apart; subtract a starting value first"},
        {"tsset hugefloat", "hugefloat holds values beyond 9,007,199,254,740,992 (2^53)"},
    };
    for (const Case& c : cases) {
        Session session;
        Frame df;
        df.set("t", doubles({2, 1, 3}));
        df.set("y", doubles({1, 2, 3}));
        df.set("text", texts({"2019", "2020", "2021"}));
        // One entry that is not a number is enough for the text refusal. The column text above
        // holds digits in every row and gets the other message, that it must be numeric.
        df.set("texta", texts({"2019a", "2020", "2021"}));
        df.set("half", doubles({1, 3.5, 2}));
        df.set("infinite", doubles({1, INFINITY, 2}));
        df.set("rep", doubles({1, 1, 2}));
        df.set("gap", doubles({1, NA, 2}));
        // The two rows with a missing g count as one unit: their rep values are both 1, and that
        // is refused as a repeated time.
        df.set("g", doubles({NA, NA, 1}));
        // 2^53 + 1 is the first whole number a double cannot hold; it rounds to 2^53. The float
        // column gets past the limit with 1e16.
        const int64_t beyond = (int64_t{1} << 53) + 1;
        df.set("huge", ints({beyond, beyond + 1, beyond + 2}));
        df.set("hugefloat", doubles({1, 2, 1e16}));
        session.df = df;
        // Earlier settings must exist for a refusal to be able to damage them. y is already in
        // order, so the rows stay as they are and t reads 2, 1, 3; a refused command that had
        // sorted by t first would show up as 1, 2, 3.
        ASSERT_EQ(run_line(session, "tsset y").error, "");
        const auto before = session.ts;
        const std::string order = shown(session.df->column("t"));
        const Outcome outcome = run_line(session, c.line);
        EXPECT_NE(outcome.error.find(c.message), std::string::npos)
            << c.line << ": " << outcome.error;
        // The settings and the row order are compared separately, because a command could fail
        // after changing just one of them.
        EXPECT_EQ(session.ts, before) << c.line;
        EXPECT_EQ(shown(session.df->column("t")), order) << c.line;
    }
    // The same time in two stores is not a repeat.
    Session session;
    session.df = stores(1, 12, 0);
    EXPECT_EQ(run_line(session, "tsset store month").error, "");
}

TEST(Tsset, OtherCommandsNeedIt) {
    // The first run has no data at all and the second has data without tsset, and both must give
    // the same message. So the time variable is checked before the data, and also before the
    // length: three rows are too few for two cycles of period(2).
    for (const char* line : {"tssmooth ma a = y, window(1 1 1)", "tsdecomp y, period(2)"}) {
        Session session;
        EXPECT_EQ(run_line(session, line).error, "time variable not set; use tsset first") << line;
        session.df = series({1, 2, 3});
        EXPECT_EQ(run_line(session, line).error, "time variable not set; use tsset first") << line;
    }
}

// A comma at the end of a line adds no empty field: "1,2," gives two fields, not three. Callers
// have to allow for a short result when the last value is missing. An empty field in the middle is
// kept.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    return fields;
}

// Reference: pandas 1.5.3, shift() on each store's full month grid
// (fixtures/make_smooth_reference.py): holes, a missing value, two stores; windows of up to 12
// terms ("smooth") and wider ones ("smooth_wide", values of very different sizes). Each window
// runs on the rows as tsset sorted them and again on rows in another order (the settings kept),
// which must give every row the same value.
void expect_pandas_averages(const std::string& set, int windows) {
    const std::string folder = std::string(QUOBEL_TEST_DATA) + "/timeseries/fixtures/";
    Frame df;
    std::vector<double> store, month, sales;
    std::ifstream subjects(folder + set + "_subjects.csv");
    std::string line;
    // The subjects file opens with a header line, which is dropped here; the reference file below
    // is read from its first line.
    std::getline(subjects, line);
    while (std::getline(subjects, line)) {
        const auto f = split(line);
        store.push_back(std::stod(f[0]));
        month.push_back(std::stod(f[1]));
        // A missing sale is the last field of its line, so it usually shows as a result of two
        // fields rather than an empty third one. Both forms become NA.
        sales.push_back(f.size() > 2 && !f[2].empty() ? std::stod(f[2]) : NA);
    }
    df.set("store", doubles(store));
    df.set("month", doubles(month));
    df.set("sales", doubles(sales));
    std::vector<double> backwards(store.size());
    // The values fall as the row number rises, so an ascending sort on this column turns the rows
    // as read upside down.
    for (size_t i = 0; i < backwards.size(); ++i) backwards[i] = -static_cast<double>(i);
    df.set("backwards", doubles(backwards));
    // Each line is one window: its text as written inside window(), then the expected mean for
    // each row in store and month order. A row without a mean must be spelled as a NaN, because an
    // empty field cannot be converted.
    std::ifstream reference(folder + set + "_reference.csv");
    int cases = 0;
    while (std::getline(reference, line)) {
        const auto f = split(line);
        for (bool reordered : {false, true}) {
            SCOPED_TRACE(f[0] + (reordered ? ", rows reordered" : ""));
            Session session;
            session.df = df;
            ASSERT_EQ(run_line(session, "tsset store month").error, "");
            if (reordered) {
                // This comes after tsset, so the moving average has to find its neighbours by time
                // and not by the row above or below.
                ASSERT_EQ(run_line(session, "sort backwards").error, "");
            }
            const Outcome outcome =
                run_line(session, "tssmooth ma m = sales, window(" + f[0] + ")");
            ASSERT_EQ(outcome.error, "");
            if (reordered) {
                // The reference is in store and month order, so the rows go back to it before
                // values are compared by position.
                ASSERT_EQ(run_line(session, "sort store month").error, "");
            }
            const std::vector<double> got = session.df->column("m").to_doubles();
            // The extra field is the window text. The check stops the helper before f[i + 1] could
            // run past the end; it returns to the caller, which goes on with its next set.
            ASSERT_EQ(got.size() + 1, f.size());
            int64_t missing = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                const double want = std::stod(f[i + 1]);
                // A true comparison adds 1, so this counts the rows the reference leaves missing,
                // which must equal the number the command reports.
                missing += std::isnan(want);
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(got[i])) << "row " << i;
                } else {
                    EXPECT_NEAR(got[i], want, 1e-12 * std::fabs(want)) << "row " << i;
                }
            }
            // No message is expected when nothing is missing. The count is written here without a
            // thousands comma, while the command prints one from 1,000 on, so a fixture must have
            // fewer than 1,000 missing rows.
            EXPECT_EQ(outcome.text,
                      missing ? "(" + std::to_string(missing) + " missing values generated)" : "");
        }
        ++cases;
    }
    // A reference file that is absent or cut short would run too few windows and pass unnoticed
    // without this count.
    EXPECT_EQ(cases, windows);
}

TEST(Tssmooth, AgreesWithPandasOnHolesMissingValuesAndPanels) {
    // The second argument is the number of windows in the set's reference file and has to change
    // when windows are added to it.
    expect_pandas_averages("smooth", 7);
    expect_pandas_averages("smooth_wide", 6);
}

// A window wider than every series would leave only missing values: refused, naming both
// lengths; one that fits the longest series exactly is accepted.
TEST(Tssmooth, RefusesAWindowLongerThanTheSeries) {
    Session session;
    session.df = series({1, 2, 3, 4, 5, 6});
    ASSERT_EQ(run_line(session, "tsset t").error, "");
    // The span is before + centre + after, so 3 + 1 + 3 is 7 against 6 periods.
    EXPECT_EQ(run_line(session, "tssmooth ma a = y, window(3 1 3)").error,
              "window() spans 7 periods, longer than the series (6 periods)");
    EXPECT_FALSE(session.df->has("a"));
    // The centre counts in the span even when it is left out of the mean: 3 + 1 + 2 is 6 and fits
    // exactly. Only t = 4 has every term, from t = 1 to t = 6, which leaves 5 rows missing. The
    // name a is still free because the refusal above created nothing.
    EXPECT_EQ(run_line(session, "tssmooth ma a = y, window(3 0 2)").text,
              "(5 missing values generated)");
    // 1099511627776 is 2^40, so the span has to be added up in 64 bits; a 32-bit sum would wrap to
    // a small number and could be accepted.
    EXPECT_EQ(run_line(session, "tssmooth ma b = y, window(1099511627776 1 0)").error,
              "window() spans 1099511627777 periods, longer than the series (6 periods)");
    // The series length is counted in deltas, not in units or as the distance between times: 2 and
    // 5 at delta(3) are two periods. A window of two fits, and only the last row lacks its
    // following term.
    session.df = series({2, 5});
    ASSERT_EQ(run_line(session, "tsset t, delta(3)").error, "");
    EXPECT_EQ(run_line(session, "tssmooth ma c = y, window(1 1 1)").error,
              "window() spans 3 periods, longer than the series (2 periods)");
    EXPECT_EQ(run_line(session, "tssmooth ma c = y, window(0 1 1)").text,
              "(1 missing values generated)");
}

TEST(Tssmooth, ParseAndWindowRefusals) {
    struct Case {
        const char* line;
        const char* message;
    };
    const char* only_ma =
        "tssmooth: only `ma` is supported; exponential, hwinters and shwinters are not built yet";
    const char* rule =
        "window(): periods before and after must be 0 or more, and the centre 0 or 1, with at "
        "least one term in all";
    const char* three = "window() takes three whole numbers: window(2 1 2)";
    // Words, commas between the numbers and a wrong number of terms all get the message about
    // three whole numbers; numbers that parse but are out of range get the rule. Options that are
    // absent and options without parentheses are treated alike.
    const Case cases[] = {
        {"tssmooth", only_ma},
        {"tssmooth exponential a = y", only_ma},
        {"tssmooth ma a y, window(1 1 1)", "tssmooth ma newvar = varname, window(#l #c #f)"},
        {"tssmooth ma", "tssmooth ma newvar = varname, window(#l #c #f)"},
        {"tssmooth ma a b = y, window(1 1 1)", "tssmooth ma needs a single new variable name"},
        {"tssmooth ma = y, window(1 1 1)", "tssmooth ma needs a single new variable name"},
        {"tssmooth ma y = t, window(1 1 1)", "variable y already defined"},
        {"tssmooth ma a = yy, window(1 1 1)", "variable yy not found"},
        {"tssmooth ma a = y, window",
         "tssmooth ma needs window(#l #c #f): how many periods before, whether to include the "
         "current one (0 or 1), and how many after"},
        {"tssmooth ma a = y", "tssmooth ma needs window(#l #c #f)"},
        {"tssmooth ma a = y, window(2 1)", three},
        {"tssmooth ma a = y, window(2,1,2)", three},
        {"tssmooth ma a = y, window(a b c)", three},
        {"tssmooth ma a = y, window(1 1 1 1)", three},
        {"tssmooth ma a = y, window(0 0 0)", rule},
        {"tssmooth ma a = y, window(1 2 1)", rule},
        {"tssmooth ma a = y, window(-1 1 1)", rule},
        {"tssmooth ma a = y if y > 1, window(1 1 1)", "tssmooth does not take if or in"},
        {"tssmooth ma a = y [aw=y], window(1 1 1)", "tssmooth does not take weights"},
    };
    for (const Case& c : cases) {
        Session session;
        session.df = series({1, 2, 3, 4});
        ASSERT_EQ(run_line(session, "tsset t").error, "");
        const Outcome outcome = run_line(session, c.line);
        EXPECT_NE(outcome.error.find(c.message), std::string::npos)
            << c.line << ": " << outcome.error;
        // The refused commands that could create a variable mostly name it a, so a column left
        // behind by a failure is seen here.
        EXPECT_FALSE(session.df->has("a")) << c.line;
    }
}

TEST(Tssmooth, AcceptedFormsLabelAndNote) {
    Session session;
    session.df = series({1, 2, 3, 4, 5});
    ASSERT_EQ(run_line(session, "tsset t").error, "");
    // The subcommand is accepted in capitals, the equals sign needs no blanks around it, and
    // parms() is let through. 2.9 is cut to 2, so the window is two periods before plus the
    // current one: 3 terms, missing on the first 2 rows.
    Outcome outcome = run_line(session, "tssmooth MA trend=y, window(2.9 1 0) parms(1)");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text, "(2 missing values generated)");
    EXPECT_EQ(session.variable_labels["trend"], "3-term moving average of y");
    // This window has no periods after the current one, so the note describes the mean in words.
    // The notes further down give a rolling() line instead.
    EXPECT_EQ(outcome.notes.back(),
              "# trend is the mean of y at t-2, t-1, t (periods of the time variable); pandas has "
              "no one-line form for it");
    outcome = run_line(session, "tssmooth ma one = y, window(0 1 0)");
    EXPECT_EQ(outcome.text, "");
    EXPECT_EQ(outcome.notes.back(), "df[\"one\"] = df[\"y\"].rolling(1, center=True).mean()");
    // Two before, the current one and one after is where pandas places a centred window of 4, so
    // this uneven window still has a one-line form.
    outcome = run_line(session, "tssmooth ma four = y, window(2 1 1)");
    EXPECT_EQ(outcome.notes.back(), "df[\"four\"] = df[\"y\"].rolling(4, center=True).mean()");
    // y is 10 to 14. At t = 3 the mean of 10, 11, 12, 13 is 11.5, and at t = 4 the mean of 11 to
    // 14 is 12.5. The first two rows lack a term before and the last lacks one after.
    EXPECT_EQ(shown(session.df->column("four")), "float64 NA NA 11.5 12.5 NA");
    // Words as the source: missing everywhere.
    session.df->set("w", texts({"a", "b", "c", "d", "e"}));
    EXPECT_EQ(run_line(session, "tssmooth ma ww = w, window(0 1 0)").text,
              "(5 missing values generated)");
}

TEST(Tssmooth, CountsMissingValuesInThousands) {
    Session session;
    std::vector<double> t;
    std::vector<std::optional<std::string>> words;
    for (int i = 1; i <= 1236; ++i) {
        t.push_back(i);
        words.push_back(i % 2 ? "odd" : "even");
    }
    session.df = Frame();
    session.df->set("t", doubles(t));
    session.df->set("w", texts(words));
    session.df->set("y", doubles(t));
    ASSERT_EQ(run_line(session, "tsset t").error, "");
    // The window spans 617 + 1 + 617 = 1,235 of the 1,236 periods, so it fits around t = 618 and t
    // = 619 only and 1,234 rows stay missing.
    EXPECT_EQ(run_line(session, "tssmooth ma a = y, window(617 1 617)").text,
              "(1,234 missing values generated)");
    // The source is text, so every row is missing, even with a window of just the current period.
    EXPECT_EQ(run_line(session, "tssmooth ma b = w, window(0 1 0)").text,
              "(1,236 missing values generated)");
}

// Sales combine a pattern that repeats every 12 months, a rise of 0.5 a month and a base of 100,
// so they stay above 0. The first n / 2 rows belong to store 1 and the rest to store 2, and the
// month does not restart: with 48 rows store 2 has months 25 to 48. Without with_store there is no
// store column, which the test of variable names depends on.
Frame months(int n, bool with_store) {
    Frame df;
    std::vector<double> month, sales, store;
    for (int i = 1; i <= n; ++i) {
        month.push_back(i);
        sales.push_back(100 + (i % 12) * 3 + i * 0.5);
        store.push_back(i <= n / 2 ? 1 : 2);
    }
    if (with_store) df.set("store", doubles(store));
    df.set("month", doubles(month));
    df.set("sales", doubles(sales));
    return df;
}

TEST(Tsdecomp, Refusals) {
    struct Case {
        int n;
        const char* line;
        const char* message;
    };
    const char* needs = "tsdecomp needs period(#): 12 for monthly data, 4 for quarterly";
    // The period is cut before it is checked, so 1.9 becomes 1 and is too small. 23 rows are one
    // short of 2 x 12. Leaving out month 5 keeps 23 rows, plenty for period(2), so the refusal can
    // come only from the step from month 4 to month 6.
    const Case cases[] = {
        {24, "tsdecomp sales", needs},
        {24, "tsdecomp sales, period", needs},
        {24, "tsdecomp sales, period()", needs},
        {24, "tsdecomp sales, period(1.9)", "period() must be 2 or more"},
        {24, "tsdecomp sales, period(-4)", "period() must be 2 or more"},
        {24, "tsdecomp, period(12)", "tsdecomp takes one variable"},
        {24, "tsdecomp sales month, period(12)", "tsdecomp takes one variable"},
        {23, "tsdecomp sales, period(12)",
         "need at least two full cycles: 24 observations for period(12), and there are 23"},
        {24, "tsdecomp sales if month != 5, period(2)",
         "the series has gaps in time; decomposition needs every period present"},
        {24, "tsdecomp sales [aw=sales], period(12)", "tsdecomp does not take weights"},
        {24, "tsdecomp sales, gen(x) period(12)", "option gen not allowed"},
        {24, "tsdecomp zero, period(12) multiplicative",
         "a multiplicative decomposition needs every value above 0"},
        {24, "tsdecomp gap, period(12)",
         "gap has missing values; decomposition needs every period"},
    };
    for (const Case& c : cases) {
        Session session;
        Frame df = months(c.n, false);
        // Both columns are 1 everywhere except for a single row, so the one 0 or the one missing
        // value is what gets refused. They are added to every case because the commands pick the
        // column by name.
        std::vector<double> zero(c.n, 1.0), gap(c.n, 1.0);
        zero[3] = 0;
        gap[4] = NA;
        df.set("zero", doubles(zero));
        df.set("gap", doubles(gap));
        session.df = df;
        ASSERT_EQ(run_line(session, "tsset month").error, "");
        const Outcome outcome = run_line(session, c.line);
        EXPECT_NE(outcome.error.find(c.message), std::string::npos)
            << c.line << ": " << outcome.error;
        EXPECT_FALSE(session.df->has("sales_trend")) << c.line;
    }
}

TEST(Tsdecomp, AdditiveTableVariablesAndASecondRun) {
    Session session;
    session.df = months(24, false);
    ASSERT_EQ(run_line(session, "tsset month").error, "");
    // 12.7 is cut to 12, and the 24 rows are then exactly two cycles, the fewest that are
    // accepted.
    const Outcome outcome = run_line(session, "tsdecomp sales, period(12.7)");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text.substr(0, outcome.text.find('\n')),
              "Classical additive decomposition of sales, period 12");
    EXPECT_NE(outcome.text.find("\n  season |        index\n---------+--------------\n"),
              std::string::npos);
    // Half of period 12 is lost at each end, which gives the 6 in the text.
    EXPECT_NE(outcome.text.find("\ncreated: sales_trend, sales_seasonal, sales_resid\n(the trend "
                                "and residual are missing for the first and last 6 periods)"),
              std::string::npos);
    // The three parts go after the existing columns, in the order trend, seasonal, residual.
    EXPECT_EQ(names_of(*session.df), "month sales sales_trend sales_seasonal sales_resid");
    EXPECT_EQ(outcome.notes[1],
              "parts = seasonal_decompose(df[\"sales\"], model=\"additive\", period=12, "
              "two_sided=True)");
    // The names come from the variable, so a second run meets the first run's columns and is
    // refused. generate(s2) puts another stub in front of _trend, _seasonal and _resid.
    EXPECT_EQ(run_line(session, "tsdecomp sales, period(12)").error,
              "variable sales_trend already defined; use generate(newstub)");
    ASSERT_EQ(run_line(session, "tsdecomp sales, period(12) generate(s2)").error, "");
    EXPECT_TRUE(session.df->has("s2_resid"));
}

TEST(Tsdecomp, PanelsAndSelections) {
    Session session;
    session.df = months(48, true);
    ASSERT_EQ(run_line(session, "tsset store month").error, "");
    EXPECT_EQ(run_line(session, "tsdecomp sales, period(12)").error,
              "tsdecomp works on one series; restrict to one unit with `if`");
    // Store 2 alone has 24 rows in consecutive months, enough for two cycles of 12.
    ASSERT_EQ(run_line(session, "tsdecomp sales if store == 2, period(12)").error, "");
    const std::vector<double> seasonal = session.df->column("sales_seasonal").to_doubles();
    // Row 0 belongs to store 1 and lies outside the selection, so it stays missing. Row 24 is the
    // first one selected; the seasonal part is looked at because the trend would be missing there
    // in any case.
    EXPECT_TRUE(std::isnan(seasonal[0]));
    EXPECT_FALSE(std::isnan(seasonal[24]));

    // Rows put out of time order count as gaps.
    Session sorted;
    sorted.df = months(24, false);
    ASSERT_EQ(run_line(sorted, "tsset month").error, "");
    // Sorting by sales leaves the tsset settings standing, so tsdecomp has to look at the actual
    // row order. Month 23, with the largest sales at 144.5, now comes first.
    ASSERT_EQ(run_line(sorted, "gsort -sales").error, "");
    EXPECT_EQ(run_line(sorted, "tsdecomp sales, period(12)").error,
              "the series has gaps in time; decomposition needs every period present");
}

}  // namespace
}  // namespace quobel::testing
