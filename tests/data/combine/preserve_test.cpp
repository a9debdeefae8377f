// preserve and restore: what the snapshot holds, what it leaves alone, and its two states.
#include <gtest/gtest.h>

#include "../data_session.h"
#include "data/combine/snapshot.h"
#include "survey/design.h"

namespace quobel::testing {
namespace {

// One integer and one floating column, so the checks after a restore can tell whether the kinds
// came back as well as the values.
Frame small() {
    Frame df;
    df.set("id", ints({1, 2, 3}));
    df.set("sex", doubles({1, 2, 1}));
    return df;
}

// For lines that must succeed and print nothing. A failed ASSERT leaves only this helper, not the
// test that called it, so the test goes on to its next line.
void ok(Session& session, const std::string& line) {
    const Outcome outcome = run_line(session, line);
    ASSERT_EQ(outcome.error, "") << line;
    EXPECT_EQ(outcome.text, "") << line;
}

TEST(Preserve, RestoreBringsBackDataLabelsFileNameAndDesign) {
    Session session;
    session.df = small();
    session.df->attrs["tsset"] = "id";
    session.filename = "first.dta";
    // Held through a shared pointer so that the test can later compare identity: restore must
    // bring back this very design, not an equal one.
    const auto design = std::make_shared<const SurveyDesign>();
    session.design = design;
    ok(session, "label variable sex \"Sex\"");
    ok(session, "label define sexes 1 \"Male\" 2 \"Female\"");
    ok(session, "label values sex sexes");
    ok(session, "preserve");
    // The second preserve replaces a snapshot of the same state, so the rest of the test is
    // unaffected. It is run only to read the Python line recorded in the notes.
    EXPECT_EQ(run_line(session, "preserve").notes,
              (std::vector<std::string>{"preserved = df.copy()"}));

    // From here each part of the saved state is disturbed: a column goes, id gains value labels it
    // did not have, the file name changes and the design is dropped.
    ok(session, "drop sex");
    ok(session, "label define other 1 \"One\"");
    ok(session, "label values id other");
    session.filename = "second.dta";
    session.design.reset();
    ok(session, "restore");

    EXPECT_EQ(names_of(*session.df), "id sex");
    EXPECT_EQ(shown(session.df->column("sex")), "float64 1.0 2.0 1.0");
    EXPECT_EQ(session.df->attrs.at("tsset"), "id");
    EXPECT_EQ(session.label_of("sex"), "Sex");
    EXPECT_EQ(session.value_labels.at("sex"), (ValueLabels{{1.0, "Male"}, {2.0, "Female"}}));
    // The value labels are those from before; the sets and their attachments are not part of
    // the snapshot and stay as they are now.
    EXPECT_EQ(session.value_labels.count("id"), 0u);
    EXPECT_EQ(session.label_sets.count("other"), 1u);
    EXPECT_EQ(session.label_uses.at("id"), "other");
    EXPECT_EQ(session.filename, "first.dta");
    EXPECT_EQ(session.design, design);
    // A plain restore uses the snapshot up, so a second one would have nothing to go back to.
    EXPECT_EQ(session.snapshot, nullptr);
}

// Two rounds of changes are needed. The first shows that preserve copied the data and labels. The
// second shows that restore, preserve also hands out a copy, since otherwise edits to the restored
// session would reach the snapshot it keeps.
TEST(Preserve, TheSnapshotIsACopyThatLaterChangesNeverReach) {
    Session session;
    session.df = small();
    session.value_labels["sex"] = {{1.0, "Male"}};
    ok(session, "preserve");
    ASSERT_EQ(run_line(session, "replace id = 9").error, "");
    // Writes straight into the session's label map, which would alter the snapshot too if the two
    // shared storage.
    session.value_labels["sex"][1.0] = "Man";
    ok(session, "restore, preserve");
    EXPECT_EQ(shown(session.df->column("id")), "int64 1 2 3");
    ASSERT_EQ(run_line(session, "replace id = 7").error, "");
    session.value_labels["sex"][1.0] = "Changed";
    ok(session, "restore");
    EXPECT_EQ(shown(session.df->column("id")), "int64 1 2 3");
    // Man or Changed here would show which of the two rounds leaked into the snapshot.
    EXPECT_EQ(session.value_labels.at("sex").at(1.0), "Male");
    EXPECT_EQ(run_line(session, "restore").error, "nothing to restore; no preserve has been done");
}

TEST(Preserve, TheStatesOfTheSnapshot) {
    struct Case {
        const char* what;
        // Every line must run without an error, which is why the preserve meant to fail is put
        // behind capture.
        std::vector<const char*> lines;
        const char* ids;  // the data afterwards
        bool held;        // a snapshot remains
    };
    // The value given to replace tells the possible sources apart. With two preserves, 1 2 3 would
    // be the first snapshot, 5 the second and 6 the unrestored data, so 5 5 5 proves that the
    // second one won.
    const Case cases[] = {
        {"restore forgets the snapshot",
         {"preserve", "replace id = 0", "restore"},
         "int64 1 2 3",
         false},
        {"restore, preserve keeps it",
         {"preserve", "replace id = 0", "restore, preserve"},
         "int64 1 2 3",
         true},
        {"restore, not cancels the preserve and keeps the data",
         {"preserve", "replace id = 0", "restore, not"},
         "int64 0 0 0",
         false},
        {"a second preserve replaces the first",
         {"preserve", "replace id = 5", "preserve", "replace id = 6", "restore"},
         "int64 5 5 5",
         false},
        {"restore works after clear", {"preserve", "clear", "restore"}, "int64 1 2 3", false},
        {"a failed preserve keeps the snapshot",
         {"preserve", "clear", "capture preserve", "restore"},
         "int64 1 2 3",
         false},
    };
    for (const Case& c : cases) {
        Session session;
        session.df = small();
        for (const char* line : c.lines) ASSERT_EQ(run_line(session, line).error, "") << line;
        // After clear the session may hold no data at all, so this is checked before the frame is
        // read below.
        ASSERT_TRUE(session.df.has_value()) << c.what;
        EXPECT_EQ(shown(session.df->column("id")), c.ids) << c.what;
        EXPECT_EQ(session.snapshot != nullptr, c.held) << c.what;
    }
}

TEST(Preserve, Refusals) {
    // No snapshot exists in these sessions, yet a bad option or argument to restore gets its own
    // message, so the form of the command is checked before whether there is anything to restore.
    // Preserv shows that the command cannot be shortened.
    const std::pair<const char*, const char*> refusals[] = {
        {"restore", "nothing to restore; no preserve has been done"},
        {"restore, not", "nothing to restore; no preserve has been done"},
        {"restore, not preserve", "restore takes preserve or not, not both"},
        {"restore, clear", "option clear not allowed; restore takes not, preserve"},
        {"preserve, clear", "option clear not allowed; preserve takes no options"},
        {"preserve id", "preserve takes no variables or arguments"},
        {"restore id", "restore takes no variables or arguments"},
        {"preserve if id > 1", "preserve does not take if or in"},
        {"preserv", "unrecognised command: preserv"},
    };
    for (const auto& [line, message] : refusals) {
        Session session;
        session.df = small();
        EXPECT_EQ(run_line(session, line).error, message) << line;
        // Matters most for the refused forms of preserve: a line that is turned down must not have
        // taken a snapshot first.
        EXPECT_EQ(session.snapshot, nullptr) << line;
    }
    Session empty;
    EXPECT_EQ(run_line(empty, "preserve").error, "no variables defined");
}

// A do-file's preserve is undone when the do-file ends, however it ends: a do-file stopped by
// an error never leaves the fragment it was working on in memory for a later save.
TEST(Preserve, ADoFilesSnapshotIsRestoredWhenItEnds) {
    struct Case {
        const char* name;
        const char* script;
    };
    // Each script would leave fewer rows or columns if its snapshot were not put back. In the
    // loop, the first pass drops sex and the second fails because it is already gone, so the error
    // arises inside the block.
    const Case cases[] = {
        {"stopped by an error", "preserve\nkeep if id < 2\nsummarize nosuch\n"},
        {"ended without restore", "preserve\nkeep if id < 2\n"},
        {"kept with restore, preserve", "preserve\ndrop sex\nrestore, preserve\nkeep in 1\n"},
        {"stopped inside a loop", "preserve\nforeach v in a b {\n drop sex\n}\n"},
    };
    for (const Case& c : cases) {
        Session session;
        session.df = small();
        session.filename = "mine.dta";
        session.run_script(c.script);
        EXPECT_EQ(names_of(*session.df), "id sex") << c.name;
        EXPECT_EQ(session.df->nrows(), 3u) << c.name;
        EXPECT_EQ(session.filename, "mine.dta") << c.name;
        // The snapshot is used up along with the restore, so nothing from the do-file is left for
        // a later restore at the prompt.
        EXPECT_EQ(session.snapshot, nullptr) << c.name;
    }
}

// A snapshot taken at the prompt before the do-file stays; one the do-file restored itself, or
// cancelled, is gone.
TEST(Preserve, ADoFileLeavesTheSnapshotsItDidNotTake) {
    Session session;
    session.df = small();
    ok(session, "preserve");
    // Keeping the pointer lets the test check that the same snapshot is back in place, not one
    // with equal contents.
    const std::shared_ptr<const Snapshot> before = session.snapshot;
    // The script drops sex before its own preserve, so undoing that preserve brings back three
    // rows of id alone. Had the prompt's snapshot been restored instead, sex would have returned.
    session.run_script("drop sex\npreserve\nkeep in 1\n");
    EXPECT_EQ(names_of(*session.df), "id");
    EXPECT_EQ(session.df->nrows(), 3u);
    EXPECT_EQ(session.snapshot, before);

    // A do-file may still cancel the prompt's snapshot explicitly, and that is not reversed when
    // it ends.
    session.run_script("restore, not\n");
    EXPECT_EQ(session.snapshot, nullptr);
    // The script has already restored its own snapshot, so nothing is undone at the end and the
    // later keep in 1 stands.
    session.run_script("preserve\nrestore\nkeep in 1\n");
    EXPECT_EQ(session.df->nrows(), 1u);
}

}  // namespace
}  // namespace quobel::testing
