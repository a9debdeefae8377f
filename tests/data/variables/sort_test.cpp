// sort and gsort: stable orders with missing values last in both directions, the notes, and
// the refusals that leave the rows in place.
#include <gtest/gtest.h>

#include "../data_session.h"

namespace quobel::testing {
namespace {

// Row numbers in `id` show where each row came from.
Frame firms() {
    // The values make stability and missing cells visible in the result: ids 1 and 5 share the
    // income 30, id 2 has no income, id 4 has no state, and sector holds both b and B. The orders
    // expected below depend on these cells.
    Frame df;
    df.set("id", ints({1, 2, 3, 4, 5, 6}));
    df.set("sector", texts({"b", "a", "b", "a", "B", "a"}));
    df.set("state", doubles({2, 1, 1, NA, 2, 1}));
    df.set("income", doubles({30, NA, 10, 50, 30, 20}));
    return df;
}

// The ids are written as shown() prints a column, its kind first and then the values. The notes
// are compared as a whole list, so an extra note fails the case too.
struct OrderCase {
    const char* line;
    const char* ids;  // the id column afterwards
    std::vector<std::string> notes;
};

// In sort, state-income is a range of columns and gives two keys; in gsort a minus turns one key
// round. For gsort -income the incomes run 50, 30, 30, 20, 10, missing, which is ids 4 1 5 6 3 2:
// the tied ids 1 and 5 are not reversed.
TEST(Sort, OrdersRowsStablyAndNotesTheLine) {
    const OrderCase cases[] = {
        // Capital letters come before small ones; ties keep their order.
        {"sort sector",
         "int64 5 2 4 6 1 3",
         {"df = df.sort_values(['sector'], kind=\"stable\").reset_index(drop=True)"}},
        {"sort sector state",
         "int64 5 2 6 4 3 1",
         {"df = df.sort_values(['sector', 'state'], kind=\"stable\").reset_index(drop=True)"}},
        {"sort income",
         "int64 3 6 1 5 4 2",
         {"df = df.sort_values(['income'], kind=\"stable\").reset_index(drop=True)"}},
        {"sort state-income",
         "int64 3 6 2 1 5 4",
         {"df = df.sort_values(['state', 'income'], kind=\"stable\").reset_index(drop=True)"}},
        {"gsort -income",
         "int64 4 1 5 6 3 2",
         {"df = df.sort_values(['income'], ascending=[False], kind=\"stable\")"
          ".reset_index(drop=True)"}},
        {"gsort +sector -income",
         "int64 5 4 6 2 1 3",
         {"df = df.sort_values(['sector', 'income'], ascending=[True, False], "
          "kind=\"stable\").reset_index(drop=True)"}},
        {"gsort state -id",
         "int64 6 3 2 5 1 4",
         {"df = df.sort_values(['state', 'id'], ascending=[True, False], kind=\"stable\")"
          ".reset_index(drop=True)"}},
        {"gsort",
         "int64 1 2 3 4 5 6",
         {"df = df.sort_values([], ascending=[], kind=\"stable\").reset_index(drop=True)"}},
    };
    // A stable sort takes its ties from the order it finds, so each line needs a fresh frame; rows
    // left by an earlier case would change the expected ids.
    for (const OrderCase& c : cases) {
        Session session;
        session.df = firms();
        const Outcome outcome = run_line(session, c.line);
        ASSERT_EQ(outcome.error, "") << c.line;
        EXPECT_EQ(outcome.text, "") << c.line;
        EXPECT_EQ(shown(session.df->column("id")), c.ids) << c.line;
        EXPECT_EQ(outcome.notes, c.notes) << c.line;
    }
}

// Going down by sector gives b (ids 1 3), then a (ids 4 6 2, as id 2 has no note), then B (id 5).
TEST(Sort, EveryColumnFollowsItsRows) {
    Session session;
    session.df = firms();
    session.df->set("note", texts({"one", std::nullopt, "three", "four", std::nullopt, "six"}));
    session.df->attrs["tsset"] = "kept";
    ASSERT_EQ(run_line(session, "gsort -sector note").error, "");
    EXPECT_EQ(shown(session.df->column("id")), "int64 1 3 4 6 2 5");
    EXPECT_EQ(shown(session.df->column("sector")), "object 'b' 'b' 'a' 'a' 'a' 'B'");
    EXPECT_EQ(shown(session.df->column("note")), "object 'one' 'three' 'four' 'six' NA NA");
    EXPECT_EQ(shown(session.df->column("income")), "float64 30.0 10.0 50.0 20.0 NA 30.0");
    EXPECT_EQ(session.df->attrs.at("tsset"), "kept");
    // This sort starts from the rows the first one left. Ids 2 and 5 both lack a note, so the
    // second key settles their order at the end.
    ASSERT_EQ(run_line(session, "sort note id").error, "");
    EXPECT_EQ(shown(session.df->column("id")), "int64 4 1 6 3 2 5");
    EXPECT_EQ(shown(session.df->column("sector")), "object 'a' 'b' 'a' 'b' 'a' 'B'");
}

// The messages show how gsort reads its keys: inc does not stand for income, and a minus with
// nothing after it asks for a column with an empty name.
TEST(Sort, Refusals) {
    const std::pair<const char*, const char*> refusals[] = {
        {"sort", "sort what?"},
        {"sort nosuch", "variable nosuch not found"},
        // A wildcard that matches nothing is refused by name, as a missing name is.
        {"sort zz*", "variable zz* not found"},
        {"sort id in 1/3", "sort does not take if or in"},
        {"gsort -id if id > 2", "gsort does not take if or in"},
        // Names that are not columns fail as the data frame's sort does.
        {"gsort nosuch", "'nosuch'"},
        {"gsort id -", "''"},
        {"gsort -inc", "'inc'"},
        {"sort id, stable", "option stable not allowed; sort takes no options"},
    };
    for (const auto& [line, message] : refusals) {
        Session session;
        session.df = firms();
        EXPECT_EQ(run_line(session, line).error, message) << line;
        EXPECT_EQ(shown(session.df->column("id")), "int64 1 2 3 4 5 6") << line;
    }
}

// The table above sees only the message, so this calls run directly to catch the exception and
// check its type as well.
TEST(Sort, AnUnknownGsortNameIsAnUnexpectedError) {
    Session session;
    session.df = firms();
    try {
        session.run("gsort nosuch");
        FAIL() << "gsort nosuch ran";
    } catch (const UnexpectedError& failure) {
        EXPECT_STREQ(failure.type_name(), "KeyError");
    }
}

}  // namespace
}  // namespace quobel::testing
