// collapse: the body grammar, every statistic against pandas, weights, the single row without
// by(), small-group blanking, labels, notes and the refusals that leave the data in place.
#include <gtest/gtest.h>

#include <cmath>

#include "../data_session.h"
#include "data/combine/collapse_body.h"
#include "data/small_groups.h"

namespace quobel::testing {
namespace {

// Groups 1, 2, 3 and a missing key; x holds missing values, n is whole, s is text.
Frame survey() {
    // The rows are few enough to check by hand. Group 1 is the first three rows, group 2 the next
    // two, the missing key has one row, and group 3 has the last four. w holds zeros and one
    // missing weight, in the row of group 3 where x is 3.25; s holds both an empty text and
    // missing ones, which count differently.
    Frame df;
    df.set("g", doubles({1, 1, 1, 2, 2, NA, 3, 3, 3, 3}));
    df.set("x", doubles({1.5, NA, 4.0, 2.0, 2.0, 7.0, -1.0, 10.0, 3.25, NA}));
    df.set("n", ints({3, 1, 4, 1, 5, 9, 2, 6, 5, 3}));
    df.set("w", doubles({1, 2, 0, 3, 0, 1, 2.5, 1, NA, 2}));
    df.set("s",
           texts({"a", std::nullopt, "", "b", "c", std::nullopt, "d", "e", std::nullopt, "f"}));
    return df;
}

// Missing values come out as NaN, which expect_numbers then has to test for, because NaN never
// equals itself.
std::vector<double> numbers(const Column& column) {
    std::vector<double> out;
    for (size_t i = 0; i < column.size(); ++i) out.push_back(column.number(i));
    return out;
}

void expect_numbers(const Column& column, const std::vector<double>& expected,
                    const std::string& what) {
    // The size is asserted first so that the loop cannot read past a column that is too short. The
    // assertion ends only this helper; the calling test goes on.
    const std::vector<double> actual = numbers(column);
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        // The tolerance is relative for large values and absolute below 1: an expected 162 allows
        // 1.62e-10, an expected 0 allows 1e-12.
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << what << " row " << i;
        else
            EXPECT_NEAR(actual[i], expected[i], 1e-12 * std::max(1.0, std::fabs(expected[i])))
                << what << " row " << i;
    }
}

TEST(CollapseBody, ReadsStatisticsNamesAndVariables) {
    const std::vector<std::string> columns = {"wage", "workers", "x1", "x2", "y"};
    struct Case {
        const char* body;
        const char* pairs;  // statistic:name:source, blank-separated
    };
    // A statistic holds until the next one in parentheses, and mean applies where none is given. A
    // pattern or range expands in the order of columns, so x1-y takes x1, x2 and y. With m=x* the
    // one new name is given to both x1 and x2, so the parser itself lets a name occur twice.
    const Case cases[] = {
        {"wage workers", "mean:wage:wage mean:workers:workers"},
        {"(mean) wage (sum) workers", "mean:wage:wage sum:workers:workers"},
        {"(mean)wage(sum)workers", "mean:wage:wage sum:workers:workers"},
        {"(MEAN) wage", "mean:wage:wage"},
        {"( mean ) wage", "mean:wage:wage"},
        {"(sd) sd=wage (rawsum) y", "sd:sd:wage rawsum:y:y"},
        {"(mean) avg=wage", "mean:avg:wage"},
        {"(mean) m=x*", "mean:m:x1 mean:m:x2"},
        {"(max) x1-y", "max:x1:x1 max:x2:x2 max:y:y"},
        {"(mean) x1 (max) x1", "mean:x1:x1 max:x1:x1"},
        {"  (count) y  ", "count:y:y"},
    };
    for (const Case& c : cases) {
        std::string shown_pairs;
        // Each pair is written out as statistic:name:source, so one text comparison covers the
        // number of pairs, their order and their three parts.
        for (const data::CollapsePair& pair : data::parse_collapse_body(c.body, columns))
            shown_pairs += (shown_pairs.empty() ? "" : " ") + pair.statistic + ":" + pair.name +
                           ":" + pair.source;
        EXPECT_EQ(shown_pairs, c.pairs) << c.body;
    }
}

TEST(CollapseBody, Refusals) {
    const std::vector<std::string> columns = {"wage", "x"};
    // A statistic with no variable after it is refused like an empty body, and an unknown
    // statistic is named in lower case whatever the user typed.
    const std::pair<const char*, const char*> cases[] = {
        {"", "collapse what? name the variables"},
        {"(mean)", "collapse what? name the variables"},
        {"(sum) (max)", "collapse what? name the variables"},
        {"(p50) wage", "collapse statistic (p50) is not supported"},
        {"(TOTAL) wage", "collapse statistic (total) is not supported"},
        {"wage (mean", "collapse statistic (mea) is not supported"},
        {"wage (", "collapse statistic () is not supported"},
        // The unclosed text names a statistic: refused all the same, not read again.
        {"(meanx", "collapse statistic (meanx needs a closing parenthesis"},
        {"(mean) nosuch", "variable nosuch not found"},
        {"(mean) a=nosuch", "variable nosuch not found"},
    };
    for (const auto& [body, message] : cases) {
        try {
            data::parse_collapse_body(body, columns);
            // Reached only when nothing was thrown; without it a body that is wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << body << " was read";
        } catch (const Error& failure) {
            EXPECT_EQ(std::string(failure.what()), message) << body;
        }
    }
}

// Reference values: tests/data/fixtures/make_collapse_reference.py (pandas 1.5.3,
// groupby(dropna=False, sort=True).agg), groups in the order 1, 2, 3, missing.
TEST(Collapse, EveryStatisticByGroupMatchesPandas) {
    // In the line below, the first letter of each new name stands for the statistic and the second
    // is the source variable, so mx is the mean of x and tn the last n.
    Session session;
    session.df = survey();
    const Outcome outcome =
        run_line(session,
                 "collapse (mean) mx=x mn=n (sum) sx=x sn=n (count) cx=x cn=n cs=s (max) hx=x hn=n "
                 "(min) lx=x ln=n (sd) dx=x dn=n (median) ex=x en=n (first) fx=x fn=n fs=s "
                 "(last) tx=x tn=n ts=s (rawsum) rx=x, by(g)");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text, "");
    const Frame& df = *session.df;
    // The key comes first, then the statistics in the order the line asks for them.
    EXPECT_EQ(names_of(df), "g mx mn sx sn cx cn cs hx hn lx ln dx dn ex en fx fn fs tx tn ts rx");
    // Rows whose key is missing form a group of their own, placed after the sorted keys.
    EXPECT_EQ(shown(df.column("g")), "float64 1.0 2.0 3.0 NA");
    const double nan = NA;
    // Missing values are left out of the divisor as well: group 1 gives (1.5 + 4) / 2 = 2.75 from
    // three rows, and group 3 gives 12.25 / 3.
    expect_numbers(df.column("mx"), {2.75, 2.0, 4.083333333333333, 7.0}, "mean x");
    expect_numbers(df.column("mn"), {2.6666666666666665, 3.0, 4.0, 9.0}, "mean n");
    expect_numbers(df.column("sx"), {5.5, 4.0, 12.25, 7.0}, "sum x");
    // The divisor is the number of values less one. In group 1 both values lie 1.25 from the mean,
    // so the result is the root of 3.125 / 1. The missing key has a single value, which gives a
    // missing result and not 0; group 2 has two equal values and does give 0.
    expect_numbers(df.column("dx"), {1.7677669529663689, 0.0, 5.54714641354754, nan}, "sd x");
    expect_numbers(df.column("dn"),
                   {1.5275252316519468, 2.8284271247461903, 1.8257418583505538, nan}, "sd n");
    // An even number of values takes the midpoint of the middle two, so 1.5 and 4 give 2.75; the
    // three values of group 3 give the middle one, 3.25.
    expect_numbers(df.column("ex"), {2.75, 2.0, 3.25, 7.0}, "median x");
    expect_numbers(df.column("en"), {3.0, 3.0, 4.0, 9.0}, "median n");
    // Kinds: counts and sums of whole numbers stay whole; max, min, first and last keep the
    // variable's kind.
    EXPECT_EQ(shown(df.column("sn")), "int64 8 6 16 9");
    // Without weights rawsum and sum agree in values and kind.
    EXPECT_EQ(shown(df.column("rx")), shown(df.column("sx")));
    EXPECT_EQ(shown(df.column("cx")), "int64 2 2 3 1");
    EXPECT_EQ(shown(df.column("cn")), "int64 3 2 4 1");
    // An empty text is a value and a missing one is not: group 1 holds 'a', missing and '', which
    // count as 2, while the one row of the missing key counts as 0.
    EXPECT_EQ(shown(df.column("cs")), "int64 2 2 3 0");
    EXPECT_EQ(shown(df.column("hx")), "float64 4.0 2.0 10.0 7.0");
    EXPECT_EQ(shown(df.column("hn")), "int64 4 5 6 9");
    EXPECT_EQ(shown(df.column("lx")), "float64 1.5 2.0 -1.0 7.0");
    EXPECT_EQ(shown(df.column("ln")), "int64 1 1 2 9");
    EXPECT_EQ(shown(df.column("fx")), "float64 1.5 2.0 -1.0 7.0");
    EXPECT_EQ(shown(df.column("fn")), "int64 3 1 2 9");
    EXPECT_EQ(shown(df.column("fs")), "object 'a' 'b' 'd' NA");
    // last passes over missing values: the final row of group 3 has no x, so 3.25 from the row
    // before it is taken.
    EXPECT_EQ(shown(df.column("tx")), "float64 4.0 2.0 3.25 7.0");
    EXPECT_EQ(shown(df.column("tn")), "int64 4 5 3 9");
    EXPECT_EQ(shown(df.column("ts")), "object '' 'c' 'f' NA");
    // The mean of a whole-number variable is float64, even for groups where the mean is whole.
    EXPECT_EQ(shown(df.column("mn")).substr(0, 7), "float64");
}

TEST(Collapse, WeightsChangeOnlyMeanAndSum) {
    // All four kinds of weight must give the same numbers here.
    const char* lines[] = {"[pw=w]", "[fw=w]", "[aw=w]", "[iw=w]"};
    for (const char* weight : lines) {
        Session session;
        session.df = survey();
        const Outcome outcome =
            run_line(session, std::string("collapse (mean) mx=x mn=n (sum) sx=x sn=n (rawsum) "
                                          "rx=x (count) cx=x ") +
                                  weight + ", by(g)");
        ASSERT_EQ(outcome.error, "") << weight;
        const Frame& df = *session.df;
        // A row enters the mean only when both its value and its weight are present. In group 1
        // the row with weight 2 has no x, so the mean is (1.5 * 1 + 4 * 0) / 1 = 1.5. In group 3
        // the value 3.25 has no weight, which leaves (-1 * 2.5 + 10 * 1) / 3.5 = 2.142857.
        expect_numbers(df.column("mx"), {1.5, 2.0, 2.142857142857143, 7.0}, weight);
        expect_numbers(df.column("mn"), {1.6666666666666667, 1.0, 3.090909090909091, 9.0}, weight);
        expect_numbers(df.column("sx"), {1.5, 6.0, 7.5, 7.0}, weight);
        // A weighted sum of whole numbers is float64. Group 3 gives 2 * 2.5 + 6 * 1 + 3 * 2 = 17,
        // without the row that has no weight.
        EXPECT_EQ(shown(df.column("sn")), "float64 5.0 3.0 17.0 9.0") << weight;
        // rawsum and count ignore the weights altogether, so the row of group 3 with a missing
        // weight is still in 12.25 and in the count of 3.
        EXPECT_EQ(shown(df.column("rx")), "float64 5.5 4.0 12.25 7.0") << weight;
        EXPECT_EQ(shown(df.column("cx")), "int64 2 2 3 1") << weight;
    }
    Session session;
    session.df = survey();
    ASSERT_EQ(run_line(session, "collapse (mean) mx=x (sum) sn=n [pw=w]").error, "");
    // Over all rows the weighted values add up to 22 and their weights to 8.5, and 22 / 8.5 =
    // 2.588235. The overall mean is therefore not an average of the group means.
    expect_numbers(session.df->column("mx"), {2.588235294117647}, "overall mean");
    expect_numbers(session.df->column("sn"), {34.0}, "overall sum");
}

TEST(Collapse, ZeroWeightsGiveAMissingMeanAndAZeroSum) {
    Frame df;
    df.set("g", ints({1, 1, 2}));
    df.set("x", doubles({4, 6, 5}));
    df.set("w", doubles({0, 0, 2}));
    Session session;
    session.df = df;
    ASSERT_EQ(run_line(session, "collapse (mean) m=x (sum) s=x [aw=w], by(g)").error, "");
    // The weights of group 1 add up to 0, so its mean has no divisor and is missing, while its sum
    // is a plain 0. Group 2 gives 5 and 5 * 2 = 10.
    EXPECT_EQ(shown(session.df->column("m")), "float64 NA 5.0");
    EXPECT_EQ(shown(session.df->column("s")), "float64 0.0 10.0");
    session.df = df;
    ASSERT_EQ(run_line(session, "collapse (mean) m=x [aw=w] if g == 1").error, "");
    // The single row made without by() follows the same rule for a zero total weight.
    EXPECT_EQ(shown(session.df->column("m")), "float64 NA");
    // A negative weight is used as it is.
    df.set("w", doubles({-1, 3, 1}));
    session.df = df;
    ASSERT_EQ(run_line(session, "collapse (mean) m=x (sum) s=x [iw=w] if g == 1").error, "");
    // With weights -1 and 3 the sum is -4 + 18 = 14 and the total weight 2, so the mean is 7,
    // outside the range of the values 4 and 6.
    EXPECT_EQ(shown(session.df->column("m")), "float64 7.0");
    EXPECT_EQ(shown(session.df->column("s")), "float64 14.0");
}

TEST(Collapse, WithoutByGivesOneRowAndAnEmptySelectionItsEmptyStatistics) {
    Session session;
    session.df = survey();
    ASSERT_EQ(run_line(session, "collapse (mean) x (sum) n (first) s (last) l=s (count) c=x").error,
              "");
    EXPECT_EQ(names_of(*session.df), "x n s l c");
    expect_numbers(session.df->column("x"), {(1.5 + 4 + 2 + 2 + 7 - 1 + 10 + 3.25) / 8}, "mean");
    EXPECT_EQ(shown(session.df->column("n")), "int64 39");
    EXPECT_EQ(shown(session.df->column("s")), "object 'a'");
    EXPECT_EQ(shown(session.df->column("l")), "object 'f'");
    EXPECT_EQ(shown(session.df->column("c")), "int64 8");

    session.df = survey();
    // No row has g equal to 9, yet without by() one row is still made: sums and counts are 0, mean
    // and max are missing. The max of the whole-number n becomes float64 so that it can hold the
    // missing value.
    ASSERT_EQ(run_line(session, "collapse (mean) x (sum) n (count) c=x (max) h=n if g == 9").error,
              "");
    EXPECT_EQ(session.df->nrows(), 1u);
    EXPECT_EQ(shown(session.df->column("x")), "float64 NA");
    EXPECT_EQ(shown(session.df->column("n")), "int64 0");
    EXPECT_EQ(shown(session.df->column("c")), "int64 0");
    EXPECT_EQ(shown(session.df->column("h")), "float64 NA");

    session.df = survey();
    // With by() an empty selection has no groups and so gives no rows, but the columns are still
    // there under their names.
    ASSERT_EQ(run_line(session, "collapse (mean) x if g == 9, by(g)").error, "");
    EXPECT_EQ(session.df->nrows(), 0u);
    EXPECT_EQ(names_of(*session.df), "g x");
}

TEST(Collapse, SelectionPrefixAndRepeatedNames) {
    // An in range and an if condition select rows.
    Session session;
    session.df = survey();
    ASSERT_EQ(run_line(session, "collapse (sum) n in 1/5, by(g)").error, "");
    // Rows 1 to 5 cover all of groups 1 and 2 and nothing else, so the other two groups do not
    // appear.
    EXPECT_EQ(shown(session.df->column("n")), "int64 8 6");
    // A by prefix is refused, pointing to by(); the data stay.
    session.df = survey();
    EXPECT_EQ(run_line(session, "by g: collapse (count) n if _n == 1").error,
              "by: collapse is not supported; use collapse ..., by(g)");
    EXPECT_EQ(session.df->nrows(), survey().nrows());
    // One name stored again keeps its place and takes the last statistic.
    session.df = survey();
    ASSERT_EQ(run_line(session, "collapse (mean) x n (max) x, by(g)").error, "");
    EXPECT_EQ(names_of(*session.df), "g x n");
    EXPECT_EQ(shown(session.df->column("x")), "float64 4.0 2.0 10.0 7.0");
    // The noted pandas line follows the resulting columns, not the typed order: x comes first with
    // its later statistic, and the replaced mean is not mentioned.
    EXPECT_EQ(session.translation.back(),
              "df = df.groupby(['g'], dropna=False).agg(x=(\"x\", \"max\"), n=(\"n\", "
              "\"mean\")).reset_index()");
    // m=x* leaves the last variable's mean in the first one's place.
    Frame two;
    two.set("x1", doubles({1, 3}));
    two.set("k", doubles({0, 0}));
    two.set("x2", doubles({10, 30}));
    session.df = two;
    ASSERT_EQ(run_line(session, "collapse (mean) m=x* (sum) k").error, "");
    EXPECT_EQ(names_of(*session.df), "m k");
    // The mean of x1 would be 2; the mean of x2, 20, has replaced it.
    EXPECT_EQ(shown(session.df->column("m")), "float64 20.0");
}

TEST(Collapse, NotesComeAfterTheSelectionWithTheUsersWords) {
    Session session;
    session.df = survey();
    // A minimum above 0 adds the two comment lines on small groups to the notes, at positions 2
    // and 4.
    session.min_cell = 3;
    const Outcome outcome =
        run_line(session, "collapse (sd) x (rawsum) n if x < 5 in 1/8 [pw=w], by(g s)");
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.notes.size(), 6u);
    // The if condition makes the mask and the in range narrows it afterwards, although both are
    // applied together in the last note through df[mask].
    EXPECT_EQ(outcome.notes[0].substr(0, 7), "mask = ");
    EXPECT_EQ(outcome.notes[1],
              "mask = mask & ((np.arange(1, len(df) + 1) >= 1) & (np.arange(1, len(df) + 1) <= "
              "8))");
    EXPECT_EQ(outcome.notes[2],
              "# set mincell 3: statistics of groups under 3 observations are set to missing");
    EXPECT_EQ(outcome.notes[3], "w = pd.Series(df[\"w\"], index=df.index).astype(float)");
    EXPECT_EQ(outcome.notes[4],
              "# approximately: Quobel also sets the statistics of groups under 3 observations "
              "to missing");
    // sd is written as pandas' std, and rawsum as its plain sum, since neither uses the weight
    // read in the note before.
    EXPECT_EQ(outcome.notes[5],
              "df = df[mask].groupby(['g', 's'], dropna=False).agg(x=(\"x\", \"std\"), "
              "n=(\"n\", \"sum\")).reset_index()");
    session.df = survey();
    session.min_cell = 0;
    // Without by() the pandas line sends every row to the one group 0, which gives a single row.
    // No statistic is named, so the mean is taken.
    EXPECT_EQ(
        run_line(session, "collapse x").notes,
        std::vector<std::string>{
            "df = df.groupby(lambda row: 0).agg(x=(\"x\", \"mean\")).reset_index(drop=True)"});
}

// Groups of 3, 5 and 12 observations.
Frame three_groups() {
    Frame df;
    std::vector<int64_t> g, n;
    for (int64_t i = 0; i < 20; ++i) {
        // n is the row number, so the sums by group are 0 + 1 + 2 = 3, then 3 to 7 = 25, then 8 to
        // 19 = 162.
        g.push_back(i < 3 ? 1 : i < 8 ? 2 : 3);
        n.push_back(i);
    }
    df.set("g", ints(g));
    df.set("n", ints(n));
    df.set("s", texts(std::vector<std::optional<std::string>>(20, "t")));
    return df;
}

TEST(Collapse, SmallGroupsAreBlankedInTheData) {
    Session session;
    session.df = three_groups();
    // The limit is strict: the group of 3 is blanked, while the group of exactly 5 keeps its
    // statistics.
    session.min_cell = 5;
    const Outcome outcome = run_line(session, "collapse (count) c=n (sum) n (first) s, by(g)");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text,
              "(1 group had fewer than 5 observations; their statistics were set to missing)");
    // Only statistics are blanked; the key of the small group stays, so its row can still be told
    // apart.
    EXPECT_EQ(shown(session.df->column("g")), "int64 1 2 3");
    // The count turns from int64 to float64 because a blanked count is a missing value; with no
    // small group it stays int64.
    EXPECT_EQ(shown(session.df->column("c")), "float64 NA 5.0 12.0");
    EXPECT_EQ(shown(session.df->column("n")), "float64 NA 25.0 162.0");
    EXPECT_EQ(shown(session.df->column("s")), "object NA 't' 't'");

    // Rows count, not weights; a missing value still counts as an observation.
    Frame weighted = three_groups();
    weighted.set("w", doubles(std::vector<double>(20, 1000.0)));
    weighted.set("x", doubles(std::vector<double>(20, NA)));
    session.df = weighted;
    // At 1,000 for each row even the smallest group weighs 3,000, but the groups have 3, 5 and 12
    // rows, all under 13.
    session.min_cell = 13;
    EXPECT_EQ(run_line(session, "collapse (mean) x [fw=w], by(g)").text,
              "(3 groups had fewer than 13 observations; their statistics were set to missing)");

    // No small group: nothing changes, the text is empty and the line is still noted.
    session.df = three_groups();
    session.min_cell = 3;
    const Outcome none = run_line(session, "collapse (count) c=n, by(g)");
    EXPECT_EQ(none.text, "");
    EXPECT_EQ(shown(session.df->column("c")), "int64 3 5 12");
    EXPECT_EQ(none.notes.front(),
              "# set mincell 3: statistics of groups under 3 observations are set to missing");
}

TEST(Collapse, SmallSelectionWithoutByIsOneGroup) {
    Session session;
    session.df = three_groups();
    session.min_cell = 5;
    EXPECT_EQ(run_line(session, "collapse (count) n if g == 1").text,
              "(1 group had fewer than 5 observations; their statistics were set to missing)");
    EXPECT_EQ(shown(session.df->column("n")), "float64 NA");
    session.df = three_groups();
    // A selection with no rows at all is not treated as a small group: its count stays 0 and no
    // message is given.
    EXPECT_EQ(run_line(session, "collapse (count) n if g == 9").text, "");
    EXPECT_EQ(shown(session.df->column("n")), "int64 0");
}

TEST(Collapse, BlankedGroupsMessageCountsWithSeparators) {
    EXPECT_EQ(data::blanked_groups_message(0, 5), "");
    EXPECT_EQ(data::blanked_groups_message(2, 5),
              "(2 groups had fewer than 5 observations; their statistics were set to missing)");
    // The thousands separator is put into the number of groups.
    EXPECT_EQ(data::blanked_groups_message(1234, 10),
              "(1,234 groups had fewer than 10 observations; their statistics were set to "
              "missing)");
}

TEST(Collapse, VariableLabelsGoAndStatisticsLoseValueLabels) {
    Session session;
    session.df = survey();
    session.variable_labels = {{"g", "Group"}, {"x", "Income"}};
    session.value_labels["g"] = {{1.0, "North"}};
    session.value_labels["n"] = {{1.0, "Male"}, {2.0, "Female"}};
    session.value_labels["s"] = {{std::string("a"), "A"}};
    session.label_uses["n"] = "sexes";
    ASSERT_EQ(run_line(session, "collapse (count) n, by(g)").error, "");
    // The label of the key g goes too, not only those of the variables that became statistics.
    EXPECT_TRUE(session.variable_labels.empty());
    EXPECT_EQ(session.value_labels.count("g"), 1u);
    // n now holds counts, so its old value labels would show a count of 2 as "Female". The key
    // still holds its own values and keeps its labels.
    EXPECT_EQ(session.value_labels.count("n"), 0u);
    EXPECT_EQ(session.label_uses.count("n"), 0u);
    // s is no longer in the data, but its value labels stay in the session.
    EXPECT_EQ(session.value_labels.count("s"), 1u);
}

// One whole-number key is read as slots of its values, and many rows are added up in chunks
// on several threads: both must give what grouping by two keys (one of them constant) gives.
TEST(Collapse, KeySlotsAndChunksAgreeWithGeneralGrouping) {
    const size_t n = 1'200'000;
    std::vector<int64_t> k(n), one(n, 1);
    std::vector<double> f(n), x(n), w(n);
    for (size_t i = 0; i < n; ++i) {
        // A fixed formula in place of random numbers, so the data are the same on every run. The
        // largest product is about 3.2e15, far within 64 bits.
        const uint64_t h = (i * 2654435761ULL + 12345ULL) % 4294967296ULL;
        k[i] = static_cast<int64_t>(h % 37) - 18;  // negative keys too
        // Whole values stored as doubles, 0 to 4000 in steps of 1000, with every eleventh key
        // missing: this tries the key f with wide gaps and a missing group.
        f[i] = i % 11 == 0 ? NA : static_cast<double>(h % 5) * 1000.0;
        // Multiples of 1/8 have exact sums in a double at this size, so the order in which chunks
        // are added makes no difference to sum_by_k.
        x[i] = i % 7 == 0 ? NA : static_cast<double>(h % 1000) / 8.0;
        w[i] = static_cast<double>(h % 3);
    }
    Frame df;
    df.set("k", ints(k));
    df.set("f", doubles(f));
    df.set("one", ints(one));
    df.set("x", doubles(x));
    df.set("w", doubles(w));
    // The sums and counts by k, added up here one row after another.
    std::vector<double> sum_by_k(37, 0.0), count_by_k(37, 0.0);
    for (size_t i = 0; i < n; ++i)
        if (!std::isnan(x[i])) {
            // Adding 18 moves the keys -18 to 18 to the places 0 to 36. Places in this order match
            // the rows of the result, which are sorted by key.
            sum_by_k[static_cast<size_t>(k[i] + 18)] += x[i];
            count_by_k[static_cast<size_t>(k[i] + 18)] += 1;
        }
    Session plain;
    plain.df = df;
    ASSERT_EQ(run_line(plain, "collapse (sum) s=x (count) c=x, by(k)").error, "");
    expect_numbers(plain.df->column("s"), sum_by_k, "sums by k");
    expect_numbers(plain.df->column("c"), count_by_k, "counts by k");

    const std::string stats = "collapse (mean) m=x (sum) s=x (count) c=x (sd) d=x (max) h=x ";
    for (const char* key : {"k", "f"}) {
        Session fast, general;
        fast.df = df;
        general.df = df;
        for (const char* weight : {"", "[aw=w]"}) {
            // collapse replaces the data in memory, so both sessions need the full frame again for
            // each weight.
            fast.df = df;
            general.df = df;
            ASSERT_EQ(run_line(fast, stats + weight + ", by(" + key + ")").error, "");
            // The constant second key leaves the groups as they are. It adds a column named one to
            // the result, so the two frames are compared column by column and not as a whole.
            ASSERT_EQ(run_line(general, stats + weight + ", by(" + key + " one)").error, "");
            const Frame& a = *fast.df;
            const Frame& b = *general.df;
            EXPECT_EQ(shown(a.column(key)), shown(b.column(key))) << key << weight;
            EXPECT_EQ(shown(a.column("c")), shown(b.column("c"))) << key << weight;
            EXPECT_EQ(shown(a.column("h")), shown(b.column("h"))) << key << weight;
            // These three may differ in the last digits between the two ways of adding up, so they
            // are compared within the tolerance; keys, counts and maxima must match as shown.
            for (const char* name : {"m", "s", "d"})
                expect_numbers(a.column(name), numbers(b.column(name)),
                               std::string(key) + " " + name + " " + weight);
        }
    }
}

// A mean over key slots counts each group's rows in its own pass: a group whose values are all
// missing is still a group, with its rows counted for mincell, on one thread and in chunks.
TEST(Collapse, MeanOverSlotsCountsRowsWithoutValues) {
    struct Case {
        const char* what;
        size_t rows_per_key;
    };
    // Three keys make 12 rows in the first case and 1,200,000 in the second.
    for (const Case& c : {Case{"one thread", 4}, Case{"chunks", 400'000}}) {
        SCOPED_TRACE(c.what);
        // Keys 1, 3 and 4 (no 2); key 3 has no values.
        std::vector<int64_t> k;
        std::vector<double> x;
        for (size_t i = 0; i < 3 * c.rows_per_key; ++i) {
            // Rows take the keys 1, 3 and 4 in turn. Key 2 lies between them without any row and
            // must not turn up as a group.
            const int64_t key = i % 3 == 0 ? 1 : i % 3 == 1 ? 3 : 4;
            k.push_back(key);
            x.push_back(key == 3 ? NA : static_cast<double>(i % 5));
        }
        Frame df;
        df.set("k", ints(k));
        df.set("x", doubles(x));
        df.set("one", ints(std::vector<int64_t>(k.size(), 1)));
        // The second limit is one more than each group's rows, 5 for groups of 4, so all three
        // groups are small; with 0 nothing is blanked.
        for (int64_t min_cell : {int64_t{0}, static_cast<int64_t>(c.rows_per_key) + 1}) {
            Session fast, general;
            fast.df = df;
            general.df = df;
            fast.min_cell = general.min_cell = min_cell;
            const Outcome a = run_line(fast, "collapse (mean) m=x (count) c=x, by(k)");
            const Outcome b = run_line(general, "collapse (mean) m=x (count) c=x, by(k one)");
            ASSERT_EQ(a.error, "");
            // The message holds the number of small groups, so it would differ if key 3, which has
            // rows but no values, were counted differently on the two routes.
            EXPECT_EQ(a.text, b.text) << min_cell;
            EXPECT_EQ(shown(fast.df->column("k")), "int64 1 3 4") << min_cell;
            EXPECT_EQ(shown(fast.df->column("c")), shown(general.df->column("c"))) << min_cell;
            expect_numbers(fast.df->column("m"), numbers(general.df->column("m")),
                           "mean, mincell " + std::to_string(min_cell));
        }
    }
}

TEST(Collapse, RefusalsLeaveTheDataAsTheyWere) {
    // A statistic may not take the name of a by() variable, which is why the mean of g by g is
    // refused. Where the message is null the test asks only that some error is given.
    const std::pair<const char*, const char*> cases[] = {
        {"collapse", "collapse what? name the variables"},
        {"collapse (p50) x", "collapse statistic (p50) is not supported"},
        {"collapse (mean) s", "collapse (mean) needs a numeric variable; s is not numeric"},
        {"collapse (max) s, by(g)", "collapse (max) needs a numeric variable; s is not numeric"},
        {"collapse (sum) s [pw=w]", "collapse (sum) needs a numeric variable; s is not numeric"},
        {"collapse (mean) g, by(g)", "variable g already defined"},
        {"collapse (mean) x, by(nosuch)", "variable nosuch not found"},
        {"collapse (mean) x, by", "collapse by() needs the variable names"},
        {"collapse (mean) x, over(g)", "option over not allowed; collapse takes by"},
        {"collapse (mean) x using f.dta", "collapse does not take using"},
        {"collapse (mean) x if nosuch > 1", nullptr},
    };
    for (const auto& [line, message] : cases) {
        Session session;
        session.df = survey();
        session.variable_labels = {{"x", "Income"}};
        const Outcome outcome = run_line(session, line);
        // The null message must not reach the comparison with a string, so that case is told apart
        // here.
        if (message)
            EXPECT_EQ(outcome.error, message) << line;
        else
            EXPECT_NE(outcome.error, "") << line;
        // Both the columns and the variable labels are checked, because a successful collapse
        // would have changed both.
        EXPECT_EQ(names_of(*session.df), "g x n w s") << line;
        EXPECT_EQ(session.variable_labels.size(), 1u) << line;
    }
    Session empty;
    EXPECT_EQ(run_line(empty, "collapse (mean) x").error, "no variables defined");
}

}  // namespace
}  // namespace quobel::testing
