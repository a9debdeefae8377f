// contract: counts per combination in sorted order with missing values last, the count and
// percentage variables, the selection, labels, small-group blanking and the refusals.
#include <gtest/gtest.h>

#include "../data_session.h"

namespace quobel::testing {
namespace {

// The tests' expected numbers rest on these seven rows. By sex and region they give f/1 twice,
// f/missing once, m/1 once, m/2 twice and m/missing once; by sex alone 3 f and 4 m. Changing one
// value here changes most expectations below.
Frame people() {
    Frame df;
    df.set("sex", texts({"m", "f", "m", "f", "m", "f", "m"}));
    df.set("region", doubles({2, 1, NA, 1, 2, NA, 1}));
    df.set("age", ints({31, 25, 40, 33, 52, 29, 35}));
    return df;
}

// The type name is part of the text for each column, so a column that turned from int64 to float64
// fails the comparison even when its numbers are equal. Columns appear in frame order, which
// checks their order as well.
std::string frame_text(const Frame& df) {
    std::string out;
    for (const std::string& name : df.names()) out += name + ": " + shown(df.column(name)) + "\n";
    return out;
}

TEST(Contract, CountsEachCombinationInSortedOrder) {
    Session session;
    session.df = people();
    const Outcome outcome = run_line(session, "contract sex region, freq(n)");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text, "");
    // Reference: pandas 1.5.3, df.groupby(["sex", "region"], dropna=False).size().
    EXPECT_EQ(frame_text(*session.df),
              "sex: object 'f' 'f' 'm' 'm' 'm'\n"
              "region: float64 1.0 NA 1.0 2.0 NA\n"
              "n: int64 2 1 1 2 1\n");
    // pandas leaves out rows with a missing key by default, so the note needs dropna=False to give
    // the two NA rows expected above.
    EXPECT_EQ(outcome.notes,
              std::vector<std::string>{"df = df.groupby(['sex', 'region'], "
                                       "dropna=False).size().reset_index(name=\"n\")"});
}

TEST(Contract, FreqAndPercentNames) {
    struct Case {
        const char* line;
        const char* columns;
    };
    // The count variable comes before the percentage whatever the order of the options, as the
    // last case shows, and is named _freq unless freq() gives a name.
    const Case cases[] = {
        {"contract sex", "sex _freq"},
        {"contract sex, freq", "sex _freq"},
        {"contract sex, percent(p) freq(count)", "sex count p"},
    };
    for (const Case& c : cases) {
        Session session;
        session.df = people();
        ASSERT_EQ(run_line(session, c.line).error, "") << c.line;
        EXPECT_EQ(names_of(*session.df), c.columns) << c.line;
    }
    Session session;
    session.df = people();
    // A percent without the name of its variable would add nothing: refused, data unchanged.
    EXPECT_EQ(run_line(session, "contract sex, percent").error,
              "percent() needs the name of the new variable: percent(newvar)");
    // The refused line must leave all seven rows in place, because the next command runs on this
    // same session.
    EXPECT_EQ(session.df->nrows(), people().nrows());
    ASSERT_EQ(run_line(session, "contract sex, percent(p)").error, "");
    const Column& p = session.df->column("p");
    EXPECT_EQ(p.kind(), Kind::Float64);
    // Three of the seven rows are f, and f sorts first: 100 * 3 / 7.
    EXPECT_DOUBLE_EQ(p.number(0), 300.0 / 7.0);
    EXPECT_DOUBLE_EQ(p.number(0) + p.number(1), 100.0);
}

TEST(Contract, CountsOnlyTheSelection) {
    Session session;
    session.df = people();
    // Ages 31, 40, 33, 52 and 35 pass, which is one f and four m. The percentages are taken of
    // these five rows, not of all seven: 1/5 is 20 and 4/5 is 80.
    const Outcome outcome = run_line(session, "contract sex if age > 30, percent(p)");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(frame_text(*session.df),
              "sex: object 'f' 'm'\n_freq: int64 1 4\np: float64 20.0 80.0\n");
    EXPECT_EQ(outcome.notes.size(), 3u);
    EXPECT_EQ(outcome.notes[0].substr(0, 7), "mask = ");
    EXPECT_EQ(outcome.notes[1],
              "df = df[mask].groupby(['sex'], dropna=False).size().reset_index(name=\"_freq\")");
    EXPECT_EQ(outcome.notes[2], "df[\"p\"] = 100 * df[\"_freq\"] / df[\"_freq\"].sum()");
    // The first contract replaced the data by its counts, so age is gone and the frame has to be
    // set again.
    session.df = people();
    // The highest age is 52, so nothing is selected. That is no error: the result has its usual
    // columns and zero rows.
    ASSERT_EQ(run_line(session, "contract sex region if age > 90").error, "");
    EXPECT_EQ(names_of(*session.df), "sex region _freq");
    EXPECT_EQ(session.df->nrows(), 0u);
}

TEST(Contract, KeepsOnlyTheLabelsOfItsVariables) {
    Session session;
    session.df = people();
    // "gone" names no column of the frame. Its label disappears together with that of age, since
    // only the contracted variables keep theirs.
    session.variable_labels = {{"age", "Age"}, {"sex", "Sex"}, {"gone", "Old"}};
    session.value_labels["age"] = {{31.0, "thirty-one"}};
    ASSERT_EQ(run_line(session, "contract sex").error, "");
    EXPECT_EQ(session.variable_labels, (std::map<std::string, std::string>{{"sex", "Sex"}}));
    // Value labels are treated differently from variable labels: the set for age stays although
    // its column is gone.
    EXPECT_EQ(session.value_labels.count("age"), 1u);
}

TEST(Contract, SmallGroupsAreBlankedUnderMincell) {
    Session session;
    session.df = people();
    // The largest combination of sex and region has two rows, so all five groups fall under this
    // limit.
    session.min_cell = 3;
    const Outcome outcome = run_line(session, "contract sex region, percent(p)");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text,
              "(5 groups had fewer than 3 observations; their statistics were set to missing)");
    // An int64 column has no room for a missing value, so the blanked counts are float64.
    EXPECT_EQ(shown(session.df->column("_freq")), "float64 NA NA NA NA NA");
    EXPECT_EQ(
        outcome.notes,
        (std::vector<std::string>{
            "# set mincell 3: statistics of groups under 3 observations are set to missing",
            "# approximately: Quobel also sets the counts of groups under 3 observations to "
            "missing",
            "df = df.groupby(['sex', 'region'], dropna=False).size().reset_index(name=\"_freq\")",
            "df[\"p\"] = 100 * df[\"_freq\"] / df[\"_freq\"].sum()"}));
    // The limit of 3 still holds in this session. Group f has exactly 3 rows and is kept, because
    // only groups with fewer are blanked; hence no message and int64 counts.
    session.df = people();
    ASSERT_EQ(run_line(session, "contract sex, percent(p)").text, "");
    EXPECT_EQ(frame_text(*session.df),
              "sex: object 'f' 'm'\n_freq: int64 3 4\n"
              "p: float64 42.8571 57.1429\n");
}

TEST(Contract, Refusals) {
    // The new names are checked against the contracted variables, against each other and against
    // the default _freq, which clashes even though the line never asks for it by freq().
    const std::pair<const char*, const char*> cases[] = {
        {"contract", "contract which variables?"},
        {"contract nosuch", "variable nosuch not found"},
        {"contract sex, freq(sex)", "variable sex already defined"},
        {"contract sex, percent(sex)", "variable sex already defined"},
        {"contract sex, freq(n) percent(n)", "variable n already defined"},
        {"contract sex, percent(_freq)", "variable _freq already defined"},
        {"contract sex [fw=age]", "contract does not take weights"},
        {"contract sex, by(age)", "option by not allowed; contract takes freq, percent"},
    };
    for (const auto& [line, message] : cases) {
        Session session;
        session.df = people();
        EXPECT_EQ(run_line(session, line).error, message) << line;
        // Comparing with a fresh people() shows that a refusal changes neither values, types nor
        // column order.
        EXPECT_EQ(frame_text(*session.df), frame_text(people())) << line;
    }
}

}  // namespace
}  // namespace quobel::testing
