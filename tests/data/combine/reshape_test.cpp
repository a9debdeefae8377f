// reshape: suffixes as j values and back, the long and wide layouts with their orders and
// kinds, the summary, the notes, and the refusals in the order they are checked.
#include <gtest/gtest.h>

#include <algorithm>

#include "../data_session.h"
#include "data/combine/reshape_suffix.h"

namespace quobel::testing {
namespace {

// Two columns of the stub inc and one text column that is constant for each id, which is the
// smallest layout that can go long and come back unchanged.
Frame wide_panel() {
    Frame df;
    df.set("id", ints({1, 2, 3}));
    df.set("inc1990", ints({10, 20, 30}));
    df.set("inc2000", ints({11, 21, 31}));
    df.set("sex", texts({"m", "f", "m"}));
    return df;
}

// One line for each column with its name, kind and values, so a single string comparison covers
// column order, kinds, missing values and row order together.
std::string frame_text(const Frame& df) {
    std::string out;
    for (const std::string& name : df.names()) out += name + ": " + shown(df.column(name)) + "\n";
    return out;
}

// The numbers sort by value, so 9 comes before 10, and the texts follow by character code, which
// puts B before a. 1_5 sorts among the texts. 01 and 1 have equal keys, so only a stable sort
// keeps them in the order given.
TEST(ReshapeSuffix, NumbersComeFirstThenTextsAndEqualKeysKeepTheirOrder) {
    std::vector<std::string> suffixes = {"10", "9", "2b", "01", "1", "-2", "1_5", "a", "B"};
    std::stable_sort(suffixes.begin(), suffixes.end(),
                     [](const std::string& a, const std::string& b) {
                         return data::sort_key(a) < data::sort_key(b);
                     });
    std::string order;
    for (const std::string& suffix : suffixes) order += suffix + " ";
    EXPECT_EQ(order, "-2 01 1 9 10 1_5 2b B a ");
}

TEST(ReshapeSuffix, AsNumberAndBack) {
    struct Case {
        const char* suffix;
        Cell j;
        // Null where the way back is not checked. The text need not equal the original suffix: 2.0
        // is read as the whole number 2 and written back as 2.
        const char* text;  // the suffix the j value writes back
    };
    // A whole value becomes an integer cell however it is written, so 1e3 gives 1000 and spaces
    // around a number are ignored. 1e300 is whole but far beyond 64 bits, so it stays a float. The
    // text nan is kept as text and is not read as a missing number.
    const Case cases[] = {
        {"1990", Cell::of_int(1990), "1990"},
        {"2.0", Cell::of_int(2), "2"},
        {"1e3", Cell::of_int(1000), "1000"},
        {" 7 ", Cell::of_int(7), "7"},
        {"-3", Cell::of_int(-3), "-3"},
        {"2.5", Cell::of_float(2.5), "2.5"},
        {"1e300", Cell::of_float(1e300), nullptr},
        {"2b", Cell::of_text("2b"), "2b"},
        {"nan", Cell::of_text("nan"), "nan"},
        // No underscores inside numbers: inc1_5 is never j = 15.
        {"1_5", Cell::of_text("1_5"), "1_5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(data::as_number(c.suffix), c.j) << c.suffix;
        if (c.text) {
            EXPECT_EQ(data::suffix_text(c.j), c.text) << c.suffix;
        }
    }
    // A whole float is written without a decimal point, even past the range of 64-bit integers.
    // Column names built from a floating j therefore read inc1990 and not inc1990.0.
    EXPECT_EQ(data::suffix_text(Cell::of_float(1990.0)), "1990");
    EXPECT_EQ(data::suffix_text(Cell::of_float(1e20)), "100000000000000000000");
    EXPECT_EQ(data::suffix_text(Cell::of_float(0.1)), "0.1");
    // Infinity is refused in either sign and spelling, unlike nan, which passes as text.
    EXPECT_THROW(data::as_number("inf"), StataError);
    EXPECT_THROW(data::as_number("-Infinity"), StataError);
}

TEST(Reshape, LongAndBackToWide) {
    Session session;
    session.df = wide_panel();
    // Three observations and two suffixes give 3 x 2 = 6 rows. The i variable comes first, then j,
    // then the stub, and then the variables carried along, with sex repeated on both rows of its
    // unit.
    const Outcome to_long = run_line(session, "reshape long inc, i(id) j(year)");
    ASSERT_EQ(to_long.error, "");
    EXPECT_EQ(to_long.text,
              "\nData  wide -> long\nNumber of observations   3  ->  6\n"
              "j variable (2 values)          year\nxij variables:  inc\n");
    EXPECT_EQ(frame_text(*session.df),
              "id: int64 1 1 2 2 3 3\n"
              "year: int64 1990 2000 1990 2000 1990 2000\n"
              "inc: int64 10 11 20 21 30 31\n"
              "sex: object 'm' 'm' 'f' 'f' 'm' 'm'\n");
    // The recorded pandas code adds one block for each j value in ascending order. The stable sort
    // on id then keeps 1990 before 2000 within each unit without sorting on year.
    EXPECT_EQ(
        to_long.notes,
        (std::vector<std::string>{
            "blocks = []",
            "blocks.append(df[['id', 'sex']].assign(**{\"year\": 1990, \"inc\": df[\"inc1990\"]}))",
            "blocks.append(df[['id', 'sex']].assign(**{\"year\": 2000, \"inc\": df[\"inc2000\"]}))",
            "df = pd.concat(blocks, ignore_index=True)",
            "df = df.sort_values(['id'], kind=\"stable\").reset_index(drop=True)[['id', 'year', "
            "'inc', 'sex']]"}));

    const Outcome to_wide = run_line(session, "reshape wide inc, i(id) j(year)");
    ASSERT_EQ(to_wide.error, "");
    EXPECT_EQ(to_wide.text,
              "\nData  long -> wide\nNumber of observations   6  ->  3\n"
              "j variable (2 values)          year\nxij variables:  inc\n");
    // The round trip must give back the very first frame: no cell is missing, so the inc columns
    // stay integers, and sex returns to its place at the end.
    EXPECT_EQ(frame_text(*session.df), frame_text(wide_panel()));
    // The units are taken first and each part is joined to them from the left, which keeps their
    // order and number. The spread columns are renamed so that a whole floating j value loses its
    // .0, the same rule that suffix_text follows.
    EXPECT_EQ(to_wide.notes,
              (std::vector<std::string>{
                  "wide = df[['id']].drop_duplicates().reset_index(drop=True)",
                  "spread = df.set_index(['id', 'year'])[\"inc\"].unstack(\"year\")",
                  "spread.columns = [\"inc\" + (str(int(v)) if isinstance(v, float) and "
                  "v.is_integer() else str(v)) for v in spread.columns]",
                  "wide = wide.merge(spread.reset_index(), on=['id'], how=\"left\")",
                  "wide = wide.merge(df.groupby(['id'], dropna=False)[\"sex\"].first()."
                  "reset_index(), on=['id'], how=\"left\")",
                  "df = wide"}));
}

// The rows start with id 2 before id 1, so the expected values also show that the long layout
// sorts by unit: the row of id 1 held 2, 4 and q.
TEST(Reshape, LongOrdersSuffixesAndMixesKinds) {
    Frame df;
    df.set("id", ints({2, 1}));
    df.set("x10", doubles({1, 2}));
    df.set("x9", ints({3, 4}));
    df.set("x2b", texts({"p", "q"}));
    Session session;
    session.df = df;
    // j holds numbers: a suffix that is no number is refused, naming its variable.
    EXPECT_EQ(run_line(session, "reshape long x, i(id) j(k)").error,
              "the suffix of x2b is not a number, and j holds numbers; add the option string "
              "for a text j, or name other stubs");
    // The refusal must come before any change to the data.
    EXPECT_EQ(frame_text(*session.df), frame_text(df));
    ASSERT_EQ(run_line(session, "reshape long x, i(id) j(k) string").error, "");
    // With text among the columns the stub becomes an object column in which each cell keeps its
    // own kind, so 2.0 and 4 stand side by side.
    EXPECT_EQ(frame_text(*session.df),
              "id: int64 1 1 1 2 2 2\n"
              "k: object '10' '2b' '9' '10' '2b' '9'\n"
              "x: object 2.0 'q' 4 1.0 'p' 3\n");
    // As texts, 10 sorts before 9; the summary still counts two values.
    df.drop("x2b");
    // The session now holds the long layout, so the wide frame is put back, this time without its
    // text column. An integer and a floating column then combine into a floating stub.
    session.df = df;
    const Outcome outcome = run_line(session, "reshape long x, i(id) j(k) string");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(shown(session.df->column("k")), "object '10' '9' '10' '9'");
    EXPECT_EQ(shown(session.df->column("x")), "float64 2.0 4.0 1.0 3.0");
    EXPECT_NE(outcome.text.find("j variable (2 values)"), std::string::npos);
}

// The j values are gathered over all the stubs. exp has no 1990 column, so those rows are missing
// and its integers turn into floats. A stub that matches no column at all is still created, all
// missing, as long as some other stub matches.
TEST(Reshape, LongStubsWithoutASuffixAreMissing) {
    Frame df;
    df.set("id", ints({1, 2}));
    df.set("inc1990", ints({10, 20}));
    df.set("inc2000", ints({11, 21}));
    df.set("exp2000", ints({5, 6}));
    df.set("z", doubles({0.5, 0.25}));
    Session session;
    session.df = df;
    const Outcome outcome = run_line(session, "reshape long inc exp nothing, i(id) j(year)");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(frame_text(*session.df),
              "id: int64 1 1 2 2\n"
              "year: int64 1990 2000 1990 2000\n"
              "inc: int64 10 11 20 21\n"
              "exp: float64 NA 5.0 NA 6.0\n"
              "nothing: float64 NA NA NA NA\n"
              "z: float64 0.5 0.5 0.25 0.25\n");
    EXPECT_NE(outcome.text.find("xij variables:  inc exp nothing\n"), std::string::npos);
    // The stub without a column of that suffix is missing in the block.
    EXPECT_NE(outcome.notes.at(1).find("\"nothing\": np.nan"), std::string::npos);
}

TEST(Reshape, LongNeverTakesAnIdVariableAndRefusesRepeatedUnits) {
    Frame df;
    df.set("i1", ints({1, 1, 0}));
    df.set("id", ints({2, 1, 2}));
    df.set("i2", ints({5, 6, 7}));
    Session session;
    session.df = df;
    // Two observations of unit 2 would give long rows no one could tell apart.
    EXPECT_EQ(run_line(session, "reshape long i, i(id) j(t)").error,
              "i(id) does not identify the observations: observations 1 and 3 have the same id");
    EXPECT_EQ(frame_text(*session.df), frame_text(df));
    // The stub i would match id as the suffix d; id is an i variable, so it stays one.
    df.set("id", ints({2, 1, 3}));
    // With the ids now distinct, the rows are sorted by unit: id 1 was the second row and gives 1
    // and 6, id 2 gives 1 and 5, and id 3 gives 0 and 7.
    session.df = df;
    ASSERT_EQ(run_line(session, "reshape long i, i(id) j(t)").error, "");
    EXPECT_EQ(frame_text(*session.df),
              "id: int64 1 1 2 2 3 3\n"
              "t: int64 1 2 1 2 1 2\n"
              "i: int64 1 6 1 5 0 7\n");
    // Missing i values form the last unit.
    Frame missing_id;
    missing_id.set("id", doubles({NA, 1}));
    missing_id.set("v1", ints({1, 2}));
    session.df = missing_id;
    ASSERT_EQ(run_line(session, "reshape long v, i(id) j(t)").error, "");
    // The missing id was the first row and moves to the end, so it is kept as a unit and not
    // dropped.
    EXPECT_EQ(shown(session.df->column("id")), "float64 1.0 NA");
}

TEST(Reshape, WideNamesColumnsByTheJValues) {
    Frame df;
    // Unit 2 has two observations and units 1 and 3 one each, so four rows become three. Nine
    // cells are needed for inc and only four are filled, which is why all three new columns turn
    // floating.
    df.set("id", ints({2, 2, 1, 3}));
    df.set("year", doubles({1990.0, 2.5, 1990.0, 2000.0}));
    df.set("inc", ints({1, 2, 3, 4}));
    df.set("sex", texts({"f", "f", "m", std::nullopt}));
    Session session;
    session.df = df;
    const Outcome outcome = run_line(session, "reshape wide inc, i(id) j(year)");
    ASSERT_EQ(outcome.error, "");
    // Units in order of first appearance; j ascending; a hole makes the stub floating point.
    EXPECT_EQ(frame_text(*session.df),
              "id: int64 2 1 3\n"
              "inc2.5: float64 2.0 NA NA\n"
              "inc1990: float64 1.0 3.0 NA\n"
              "inc2000: float64 NA NA 4.0\n"
              "sex: object 'f' 'm' NA\n");
    // The summary counts the distinct j values 2.5, 1990 and 2000, not the observations.
    EXPECT_NE(outcome.text.find("Number of observations   4  ->  3\nj variable (3 values)"),
              std::string::npos);

    // A text j names the columns va and vb in text order although b comes first in the data. The
    // single unit has both values, so no hole arises and the columns stay integers.
    Frame text_j;
    text_j.set("id", ints({1, 1}));
    text_j.set("j", texts({"b", "a"}));
    text_j.set("v", ints({5, 6}));
    session.df = text_j;
    ASSERT_EQ(run_line(session, "reshape wide v, i(id) j(j)").error, "");
    EXPECT_EQ(frame_text(*session.df), "id: int64 1\nva: int64 6\nvb: int64 5\n");
}

// Text i variables, several i variables and fractional ones are sorted or hashed; one whole
// number i variable is read as slots of its values. Every way gives units in sorted order in
// the long layout, and back in the wide layout the units in the order they appear there.
TEST(Reshape, EveryKindOfIdVariableGivesTheSameLayout) {
    // The rows are out of order under hh, n and k alike, and the last row is missing in both hh
    // and n. By hh the order is a, b, c, missing, so the rows of v start with 2 6 and then 1 5; by
    // n it is 1, 1.5, 2.5, missing.
    Frame df;
    df.set("hh", texts({"b", "a", "c", std::nullopt}));
    df.set("n", doubles({2.5, 1, 1.5, NA}));
    df.set("k", ints({30, 10, 20, 40}));
    df.set("v1", ints({1, 2, 3, 4}));
    df.set("v2", ints({5, 6, 7, 8}));
    const struct {
        const char* i;
        const char* v;   // the long stub
        const char* v1;  // back in wide
    } cases[] = {
        {"k", "int64 2 6 3 7 1 5 4 8", "int64 2 3 1 4"},
        {"hh", "int64 2 6 1 5 3 7 4 8", "int64 2 1 3 4"},
        {"n", "int64 2 6 3 7 1 5 4 8", "int64 2 3 1 4"},
        {"hh n", "int64 2 6 1 5 3 7 4 8", "int64 2 1 3 4"},
        {"n k", "int64 2 6 3 7 1 5 4 8", "int64 2 3 1 4"},
    };
    for (const auto& c : cases) {
        Session session;
        session.df = df;
        ASSERT_EQ(run_line(session, std::string("reshape long v, i(") + c.i + ") j(t)").error, "")
            << c.i;
        EXPECT_EQ(shown(session.df->column("v")), c.v) << c.i;
        EXPECT_EQ(shown(session.df->column("t")), "int64 1 2 1 2 1 2 1 2") << c.i;
        // Runs on the long data just made, so v1 comes back in sorted unit order and not in the
        // order of the original rows.
        ASSERT_EQ(run_line(session, std::string("reshape wide v, i(") + c.i + ") j(t)").error, "")
            << c.i;
        EXPECT_EQ(shown(session.df->column("v1")), c.v1) << c.i;
        // hh, n, k, v1 and v2: t has gone again and the variables not named in i() were carried
        // through both ways.
        EXPECT_EQ(session.df->ncols(), 5u) << c.i;
    }
}

struct Refusal {
    const char* line;
    const char* message;
};

// Each line gets a fresh session and a copy of the frame, so one refusal cannot influence the
// next. Besides the message, the data must be the same afterwards, which holds every refusal to
// leaving the frame untouched.
void expect_refusals(const Frame& df, const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) {
        Session session;
        session.df = df;
        const Outcome outcome = run_line(session, c.line);
        EXPECT_EQ(outcome.error, c.message) << c.line;
        EXPECT_EQ(frame_text(*session.df), frame_text(df)) << c.line;
    }
}

TEST(Reshape, RefusalsInTheOrderOfTheChecks) {
    Frame df = wide_panel();
    df.set("inc01", ints({0, 0, 0}));
    df.set("inc1", ints({0, 0, 0}));
    // Several lines are wrong in two ways, and the message shows which check comes first. A bad
    // direction without i() is told about i(), and an unknown i variable without j() is told about
    // the variable. An option or variable that is named but given no value counts as absent.
    expect_refusals(
        wide_panel(),
        {
            {"reshape", "reshape long or reshape wide"},
            {"reshape across inc, i(id) j(year)", "reshape long or reshape wide"},
            {"reshape across inc, j(year)", "reshape needs i(idvars)"},
            {"reshape long inc, i(nosuch)", "variable nosuch not found"},
            {"reshape long inc, i j(year)", "reshape needs i(idvars)"},
            {"reshape long inc, i(id) j", "reshape needs j(varname)"},
            {"reshape long inc, i(id) j()", "reshape needs j(varname)"},
            {"reshape long, i(id) j(year)", "reshape long needs the stub name(s)"},
            {"reshape long zz yy, i(id) j(year)", "no variables start with zz yy"},
            {"reshape long inc, i(id) j(sex)", "variable sex already defined"},
            {"reshape long inc inc, i(id) j(year)", "variable inc already defined"},
            {"reshape long inc, i(id) j(year) k(2)",
             "option k not allowed; reshape takes i, j, string"},
            {"reshape long inc if id > 1, i(id) j(year)", "reshape does not take if or in"},
            {"reshape wide inc, i(id) j(year)", "variable year not found"},
        });
    // Both suffixes read as the number 1, so two columns would claim the same long row.
    expect_refusals(
        df, {{"reshape long inc, i(id) j(year)", "suffixes 01 and 1 give the same j value 1"}});
    Frame infinite = wide_panel();
    infinite.set("incinf", ints({0, 0, 0}));
    expect_refusals(infinite,
                    {{"reshape long inc, i(id) j(year)", "suffix inf gives an infinite j value"}});

    // Unit 1 has two rows on which a1 and z both vary. A wide reshape by id that leaves either out
    // of the stubs would be refused as not constant, so the cases below also show which checks run
    // before that one.
    Frame long_df;
    long_df.set("id", ints({1, 1, 2}));
    long_df.set("year", doubles({1, 2, 1}));
    long_df.set("a", ints({1, 2, 3}));
    long_df.set("a1", ints({4, 5, 6}));
    long_df.set("z", doubles({1, NA, 3}));
    expect_refusals(
        long_df,
        {
            {"reshape wide a, i(id) j(nosuch)", "variable nosuch not found"},
            {"reshape wide, i(id) j(year)", "reshape wide needs the stub name(s)"},
            {"reshape wide a nosuch, i(id) j(year)", "variable nosuch not found"},
            // z is missing in one of its two observations: not constant.
            {"reshape wide a a1, i(id) j(year)", "variable z is not constant within id"},
            {"reshape wide a, i(id) j(z)", "j variable z has missing values"},
            {"reshape wide a, i(year) j(id)", "variable a1 is not constant within year"},
            // The j values name the new columns: j cannot be an i variable as well.
            {"reshape wide a, i(id year) j(year)", "j variable year is also among the i variables"},
        });
    // z has to go, or its refusal would come before the clash of names. Year 11 then makes a11
    // from the stub a, while the stub a1 with year 1 makes a11 as well.
    long_df.drop("z");
    long_df.set("year", doubles({1, 11, 1}));
    expect_refusals(long_df,
                    {{"reshape wide a a1, i(id) j(year)", "variable a11 already defined"}});
    // Unit 1 now has two rows with year 1, which would compete for one cell. a1 varies within the
    // unit too, so this shows that uniqueness is checked before constancy.
    long_df.set("year", doubles({1, 1, 1}));
    expect_refusals(long_df, {{"reshape wide a, i(id) j(year)",
                               "id and year do not uniquely identify the observations"}});
    long_df.set("year", doubles({1, INFINITY, 1}));
    expect_refusals(long_df,
                    {{"reshape wide a, i(id) j(year)", "j variable year has infinite values"}});
    // A j that differs in every row asks for a cell per unit and value.
    Frame dense;
    // 20,000 units by 20,000 distinct j values would need 400 million cells, of which the data
    // fill only 20,000. The refusal has to come before that layout is allocated.
    std::vector<int64_t> ids(20000), js(20000);
    for (size_t i = 0; i < ids.size(); ++i) {
        ids[i] = static_cast<int64_t>(i);
        js[i] = static_cast<int64_t>(i) * 1000;
    }
    dense.set("id", ints(ids));
    dense.set("year", ints(js));
    dense.set("a", ints(ids));
    expect_refusals(dense, {{"reshape wide a, i(id) j(year)",
                             "j variable year takes 20,000 values over 20,000 units: the wide "
                             "layout would be too large"}});
    // A session without data is refused for that reason, although the command itself is well
    // formed.
    Session empty;
    EXPECT_EQ(run_line(empty, "reshape long inc, i(id) j(year)").error, "no variables defined");
}

// inc1990 is no longer a column after the reshape, yet its variable label must remain in the
// store, so both entries are still counted. The value labels of sex, which is carried along, stay
// as well.
TEST(Reshape, LeavesTheLabelStoreAsItWas) {
    Session session;
    session.df = wide_panel();
    session.variable_labels = {{"inc1990", "Income 1990"}, {"sex", "Sex"}};
    session.value_labels["sex"] = {{std::string("m"), "Male"}};
    ASSERT_EQ(run_line(session, "reshape long inc, i(id) j(year)").error, "");
    EXPECT_EQ(session.variable_labels.size(), 2u);
    EXPECT_EQ(session.value_labels.count("sex"), 1u);
}

}  // namespace
}  // namespace quobel::testing
