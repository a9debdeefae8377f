// replace row by row: an expression or condition that reads the target at another row sees
// the rows before it already replaced; any other replace gives the same result either way.
#include "data/variables/sequential_replace.h"
#include "expr/other_rows.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../data_session.h"
#include "expr/parser.h"
#include "lang/command.h"

namespace quobel::testing {
namespace {

Frame panel() {
    Frame df;
    df.set("id", ints({1, 2, 3, 4, 5, 6}));
    df.set("g", ints({1, 1, 1, 1, 2, 2}));
    df.set("x", doubles({5, NA, NA, NA, 7, NA}));
    df.set("c", ints({1, 1, 1, 1, 1, 1}));
    df.set("s", texts({"a", "", "", "b", "", ""}));
    return df;
}

std::string after(const std::vector<std::string>& lines, const std::string& variable,
                  Frame df = panel()) {
    Session session;
    session.df = std::move(df);
    for (const std::string& line : lines) {
        const Outcome outcome = run_line(session, line);
        if (!outcome.error.empty()) return outcome.error;
    }
    return shown(session.df->column(variable));
}

TEST(SequentialReplace, ReadsTheRowsBeforeAsAlreadyReplaced) {
    // A forward fill carries each value down its run of missing rows, within each by-group.
    EXPECT_EQ(after({"by g: replace x = x[_n-1] if missing(x)"}, "x"),
              "float64 5.0 5.0 5.0 5.0 7.0 7.0");
    // Without the by, the fill runs on across the groups.
    EXPECT_EQ(after({"replace x = x[_n-1] if missing(x)"}, "x"), "float64 5.0 5.0 5.0 5.0 7.0 7.0");
    // A counter counts, and the first row, outside the condition, keeps its value; the
    // whole-number column keeps its kind.
    EXPECT_EQ(after({"replace c = c[_n-1] + 1 if _n > 1"}, "c"), "int64 1 2 3 4 5 6");
    EXPECT_EQ(after({"by g: replace c = c[_n-1] + c if _n > 1"}, "c"), "int64 1 2 3 4 1 2");
    // Text fills the same way; the in range bounds the rows replaced.
    EXPECT_EQ(after({"replace s = s[_n-1] if s == \"\""}, "s"), "object 'a' 'a' 'a' 'b' 'b' 'b'");
    EXPECT_EQ(after({"replace c = c[_n-1] * 2 in 2/4"}, "c"), "int64 1 2 4 8 1 1");
    // A condition that reads the target at another row is worked out row by row as well.
    EXPECT_EQ(after({"replace c = 0 if c[_n-1] == 1"}, "c"), "int64 1 0 1 0 1 0");
    // c[1] is the first row's new value from the second row on.
    EXPECT_EQ(after({"replace c = _N - _n + c[1]"}, "c"), "int64 6 10 9 8 7 6");
}

TEST(SequentialReplace, LagsCountInPeriodsWithinEachPanel) {
    Frame df;
    df.set("id", ints({1, 1, 1, 1, 2, 2, 2}));
    df.set("t", ints({1, 2, 3, 4, 1, 2, 3}));
    df.set("x", doubles({1, NA, NA, 4, NA, 5, NA}));
    df.attrs["tsset"] = "time=t panel=id";
    EXPECT_EQ(after({"replace x = L.x if missing(x)"}, "x", df),
              "float64 1.0 1.0 1.0 4.0 NA 5.0 5.0");
    df.set("d", doubles({1, 4, 9, 16, 1, 4, 9}));
    // Row 4 differences against row 3's new value: 16 - 5.
    EXPECT_EQ(after({"replace d = D.d if t > 2"}, "d", df), "float64 1.0 4.0 5.0 11.0 1.0 4.0 5.0");
    EXPECT_EQ(after({"replace d = D2.d + S.d - L2.d + F.d if t == 4"}, "d", df),
              "float64 1.0 4.0 9.0 NA 1.0 4.0 9.0");
}

TEST(SequentialReplace, RefusesWhatTheWholeColumnFormRefuses) {
    EXPECT_EQ(after({"replace c = \"t\" if c[_n-1] == 1"}, "c"), "type mismatch");
    EXPECT_EQ(after({"replace c = L.c"}, "c"),
              "time variable not set; use tsset first (needed for L.c)");
    EXPECT_EQ(after({"replace c = c[_n-1] + nosuch"}, "c"), "variable nosuch not found");
    EXPECT_EQ(after({"replace c = c[_N[1]]"}, "c"), "_N cannot be subscripted");
    // A refusal leaves the data as they were.
    EXPECT_EQ(after({"capture replace c = \"t\" if c[_n-1] == 1"}, "c"), "int64 1 1 1 1 1 1");
}

TEST(SequentialReplace, NotesALoopOverTheRows) {
    Session session;
    session.df = panel();
    const Outcome outcome = run_line(session, "replace c = c[_n-1] + 1 if _n > 1 in 2/l");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(
        outcome.notes,
        (std::vector<std::string>{
            "for i in range(len(df)):  # row by row: each row sees the rows before it "
            "replaced",
            "    if (i >= 1) and pd.Series(" + python_of("_n > 1") + ", index=df.index).iloc[i]:",
            "        df.loc[i, \"c\"] = pd.Series(" + python_of("c[_n-1] + 1") +
                ", index=df.index).iloc[i]"}));
}

TEST(SequentialReplace, KnowsWhichTreesReadTheTargetAtAnotherRow) {
    const std::pair<const char*, bool> cases[] = {
        {"x[_n-1]", true}, {"L.x + 1", true},  {"max(1, F2.x)", true}, {"y[x[1]]", true},
        {"x", false},      {"y[_n-1]", false}, {"L.y * x", false},     {"r(x)", false},
    };
    for (const auto& [text, reads] : cases)
        EXPECT_EQ(expr::reads_other_rows(*expr::parse_expression(text), "x"), reads) << text;
}

// Where the target is read at no other row, working row by row gives what the whole-column
// evaluation gives: the two forms agree value for value and in kind.
TEST(SequentialReplace, AgreesWithTheWholeColumnFormWithoutSuchReferences) {
    struct Case {
        const char* target;
        const char* expression;
        const char* condition;  // or nullptr
    };
    const Case cases[] = {
        {"x", "x * 2 + id", nullptr},      {"x", "id[_n+1] - _N", "g == 1"},
        {"c", "c + id", "missing(x)"},     {"c", "_n * 3", nullptr},
        {"s", "s + string(id)", "id > 2"}, {"x", "cond(missing(x), id[1], x)", nullptr},
    };
    // A cell as a number or a text, whatever kind holds it.
    const auto cell_text = [](const Column& column, size_t row) {
        const Cell cell = column.cell(row);
        if (cell.tag == CellTag::Text) return "'" + cell.text + "'";
        if (cell.tag == CellTag::Missing) return std::string("NA");
        const double number = cell.tag == CellTag::Float  ? cell.float_value
                              : cell.tag == CellTag::Bool ? double(cell.bool_value)
                                                          : double(cell.int_value);
        return std::isnan(number) ? std::string("NA") : std::to_string(number);
    };
    for (const Case& c : cases) {
        const std::string line = std::string("replace ") + c.target + " = " + c.expression +
                                 (c.condition ? std::string(" if ") + c.condition : "");
        Session whole;
        whole.df = panel();
        ASSERT_EQ(run_line(whole, line).error, "") << line;
        const Column& replaced = whole.df->column(c.target);

        Session session;
        session.df = panel();
        const std::optional<Command> command = parse_command(line);
        const expr::NodePtr tree = expr::parse_expression(c.expression);
        const expr::NodePtr condition = c.condition ? expr::parse_expression(c.condition) : nullptr;
        const data::SequentialResult result =
            data::sequential_values(session, *command, *tree, condition.get(), c.target);
        const Column& old = session.df->column(c.target);
        for (size_t i = 0; i < old.size(); ++i) {
            const std::string row_by_row =
                result.selected[i] ? cell_text(result.values, i) : cell_text(old, i);
            EXPECT_EQ(row_by_row, cell_text(replaced, i)) << line << " row " << i;
        }
        EXPECT_EQ(result.values.is_numeric(), replaced.is_numeric()) << line;
    }
}

}  // namespace
}  // namespace quobel::testing
