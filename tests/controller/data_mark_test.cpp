// The mark by which the data browser knows that the dataset changed under it.
#include "controller/data_mark.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/session.h"

namespace quobel::controller {
namespace {

// Callers choose whether the mark is taken before or after this, which decides whether the loading
// itself counts as a change.
void load(Session& session) {
    session.run("sysuse quob.sample04, clear");
    session.run("keep month year visitors");
}

// Labelling a variable leaves the mark as it was, but attaching value labels to one counts as a
// change, as do a new order of rows or columns and a new name.
TEST(DataMark, TellsWhichCommandsChangedTheData) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"summarize visitors", false},
        {"describe", false},
        {"display 1", false},
        {"list in 1/2", false},
        {"label variable year \"Year\"", false},
        {"replace visitors = 0 in 1", true},
        {"generate twice = 2 * visitors", true},
        {"drop in 1", true},
        {"keep if month == 1", true},
        {"sort visitors", true},
        {"rename year yr", true},
        {"order visitors", true},
        {"drop year", true},
        {"clear", true},
        {"label define m 1 \"Jan\"\nlabel values month m", true},
    };
    for (const auto& [lines, changed] : cases) {
        Session session;
        load(session);
        const DataMark mark(session);
        std::string text = lines;
        // Each line is run by itself. The last one has no line break, so its end is set to the
        // text's length: for clear, next becomes 5, then at becomes 6 and the loop ends.
        for (size_t at = 0, next; at <= text.size(); at = next + 1) {
            next = text.find('\n', at);
            if (next == std::string::npos) next = text.size();
            session.run(text.substr(at, next - at));
        }
        EXPECT_EQ(mark.changed(session), changed) << lines;
    }
}

// Names, row count and column count all stay the same here, so a mark built on those alone would
// miss the change.
TEST(DataMark, SeesAWriteIntoAColumnInPlace) {
    Session session;
    Frame frame;
    frame.set("x", Column(std::vector<double>{1, 2, 3}));
    session.df = std::move(frame);
    const DataMark mark(session);
    // A writer that takes the column for writing and changes one value.
    session.df->column("x").values<double>()[0] += 1;
    EXPECT_TRUE(mark.changed(session));
}

TEST(DataMark, LoadingIntoAnEmptySession) {
    Session session;
    const DataMark mark(session);
    // Two looks at a session without data must agree, or an empty browser would seem to have
    // changed.
    EXPECT_FALSE(mark.changed(session));
    load(session);
    EXPECT_TRUE(mark.changed(session));
}

}  // namespace
}  // namespace quobel::controller
