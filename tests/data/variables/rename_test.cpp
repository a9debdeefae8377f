// rename: the column keeps its place and values, its labels follow it, and the refusals.
#include <gtest/gtest.h>

#include "../data_session.h"

namespace quobel::testing {
namespace {

// The column to be renamed stands in the middle, so a rename that dropped it and added it again at
// the end would show up in the order of the names.
Frame abc() {
    Frame df;
    df.set("a", doubles({1, 2}));
    df.set("inc", doubles({10, 20}));
    df.set("c", texts({"x", "y"}));
    return df;
}

TEST(Rename, KeepsThePlaceAndNotesTheLine) {
    Session session;
    session.df = abc();
    const Outcome outcome = run_line(session, "ren inc income");
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text, "");
    EXPECT_EQ(names_of(*session.df), "a income c");
    EXPECT_EQ(shown(session.df->column("income")), "float64 10.0 20.0");
    EXPECT_EQ(outcome.notes,
              std::vector<std::string>{"df = df.rename(columns={\"inc\": \"income\"})"});
}

// Names a file or Python brought in are renamed to variable names; the note escapes them.
TEST(Rename, NamesInTheNoteAreEscaped) {
    // The old name only has to exist in the frame, whatever characters it holds, while the new
    // name must be a valid variable name. That is why the last command, which tries to go back to
    // it's, is refused.
    Session session;
    session.df = Frame();
    session.df->set("a\"b", doubles({1}));
    session.df->set("it's", doubles({2}));
    // A quote inside a word is part of the name; only one at the start opens a quoted name, as in
    // the next test.
    Outcome outcome = run_line(session, "rename a\"b ab");
    EXPECT_EQ(outcome.error, "");
    // The note is a Python string in double quotes, so a double quote in the name needs a
    // backslash there. The apostrophe in the second rename can stand as it is.
    EXPECT_EQ(outcome.notes,
              std::vector<std::string>{"df = df.rename(columns={\"a\\\"b\": \"ab\"})"});
    outcome = run_line(session, "rename it's its");
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.notes,
              std::vector<std::string>{"df = df.rename(columns={\"it's\": \"its\"})"});
    EXPECT_EQ(run_line(session, "rename its it's").error,
              "invalid variable name \"it's\" (it holds a character other than letters, digits "
              "and _)");
}

// A name with a blank (as a spreadsheet's header brings it) is repaired by quoting it.
TEST(Rename, TakesAQuotedOldName) {
    Session session;
    session.df = Frame();
    session.df->set("Member No", doubles({1}));
    session.df->set("x", doubles({2}));
    const Outcome outcome = run_line(session, "rename \"Member No\" member");
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(names_of(*session.df), "member x");
    EXPECT_EQ(outcome.notes,
              std::vector<std::string>{"df = df.rename(columns={\"Member No\": \"member\"})"});
    // Quotes are also accepted around a name that does not need them, and extra blanks before the
    // new name are skipped.
    EXPECT_EQ(run_line(session, "rename \"x\"  y").error, "");
    EXPECT_EQ(names_of(*session.df), "member y");
    // The column was renamed above, so the old name is gone. The message gives the name without
    // its quotes.
    EXPECT_EQ(run_line(session, "rename \"Member No\" m").error, "variable Member No not found");
    // With no closing quote there is no telling where the name ends, so the message repeats the
    // rest of the line instead of naming a variable.
    EXPECT_EQ(run_line(session, "rename \"member y z").error, "unclosed quote in: \"member y z");
    EXPECT_EQ(run_line(session, "rename \"member\" y z").error,
              "rename takes exactly two names: rename old new");
}

// Labels sit in three places keyed by the variable: its own label, the name of the label set it
// uses, and the values with their texts. A rename has to move all three, or the new name would
// lose some of them and the old name would keep leftovers.
TEST(Rename, MovesEveryLabelEntryAndLaterSetChangesFollow) {
    Session session;
    session.df = abc();
    ASSERT_EQ(run_line(session, "label variable inc \"Income\"").error, "");
    ASSERT_EQ(run_line(session, "label define bands 1 \"low\" 2 \"high\"").error, "");
    ASSERT_EQ(run_line(session, "label values inc bands").error, "");
    ASSERT_EQ(run_line(session, "rename inc income").error, "");

    EXPECT_EQ(session.label_of("income"), "Income");
    // Asking for the label of a name that has none gives an empty text, so this shows that the old
    // entry is gone.
    EXPECT_EQ(session.label_of("inc"), "");
    EXPECT_EQ(session.label_uses.count("inc"), 0u);
    EXPECT_EQ(session.label_uses.at("income"), "bands");
    EXPECT_EQ(session.value_labels.count("inc"), 0u);

    // The set is extended after the rename, and the new entry must reach income. This depends on
    // the link between variable and set having moved to the new name.
    ASSERT_EQ(run_line(session, "label define bands 3 \"top\", add").error, "");
    EXPECT_EQ(session.value_labels.at("income").at(3.0), "top");
}

TEST(Rename, Refusals) {
    // A name that is already taken is refused even when it is the variable's own, as in "rename a
    // a". In "rename i income" the letter i could only abbreviate inc, and it is still not
    // accepted.
    const std::pair<const char*, const char*> refusals[] = {
        {"rename a", "rename takes exactly two names: rename old new"},
        {"rename a b c", "rename takes exactly two names: rename old new"},
        {"rename (a c) (b d)", "rename takes exactly two names: rename old new"},
        {"rename nosuch b", "variable nosuch not found"},
        {"rename a inc", "variable inc already defined"},
        {"rename a a", "variable a already defined"},
        // Names are taken literally: no abbreviations.
        {"rename i income", "variable i not found"},
        {"rename a b if a > 1", "rename does not take if or in"},
        {"rename a b, force", "option force not allowed; rename takes no options"},
    };
    for (const auto& [line, message] : refusals) {
        // Each line gets its own session and frame, so a rename that wrongly went through could
        // not affect the cases after it.
        Session session;
        session.df = abc();
        EXPECT_EQ(run_line(session, line).error, message) << line;
        EXPECT_EQ(names_of(*session.df), "a inc c") << line;
    }
    Session empty;
    EXPECT_EQ(run_line(empty, "rename a b").error, "no variables defined");
}

}  // namespace
}  // namespace quobel::testing
