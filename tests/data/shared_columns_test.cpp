// Commands that only read a column leave it shared with a preserved snapshot: reading through
// the session must not give the data in memory a copy of its own.
#include <gtest/gtest.h>

#include <utility>

#include "data/combine/snapshot.h"
#include "data_session.h"

namespace quobel::testing {
namespace {

Frame sample() {
    Frame df;
    df.set("y", doubles({1.5, 2.0, 3.5, 4.0, 6.0, 5.5}));
    df.set("x", doubles({1, 2, 3, 4, 5, 6}));
    df.set("g", ints({1, 2, 1, 2, 1, 2}));
    df.set("s", texts({"10", "20", "30", "40", "50", "60"}));
    df.set("name", texts({"a", "b", "a", "b", "c", "c"}));
    return df;
}

TEST(SharedColumns, OnlyTheWrittenColumnStopsBeingShared) {
    struct Case {
        const char* command;
        const char* written;  // the one column the command writes in place, or ""
    };
    const Case cases[] = {
        {"summarize", ""},
        {"summarize y, detail", ""},
        {"tabulate g", ""},
        {"tabulate g name", ""},
        {"count if x > 2", ""},
        {"list in 1/3", ""},
        {"describe", ""},
        {"regress y x", ""},
        {"correlate y x", ""},
        {"tabstat y, by(g)", ""},
        {"misstable summarize", ""},
        {"duplicates report", ""},
        {"isid x", ""},
        {"assert x > 0", ""},
        {"destring s, generate(s_number)", ""},
        {"tostring x, generate(x_text)", ""},
        {"encode name, generate(name_code)", ""},
        {"decode g, generate(g_text)", ""},
        {"recode g (1=10), generate(g_recoded)", ""},
        {"recode x (1=10)", "x"},
    };
    for (const Case& c : cases) {
        Session session;
        session.df = sample();
        session.value_labels["g"] = {{1.0, "one"}, {2.0, "two"}};
        ASSERT_EQ(run_line(session, "preserve").error, "");
        ASSERT_EQ(run_line(session, c.command).error, "") << c.command;
        const Frame& now = std::as_const(*session.df);
        const Frame& kept = session.snapshot->df;
        for (const std::string& name : kept.names()) {
            if (name == c.written)
                EXPECT_NE(&now.column(name), &kept.column(name)) << c.command;
            else
                EXPECT_EQ(&now.column(name), &kept.column(name)) << c.command << ": " << name;
        }
    }
}

}  // namespace
}  // namespace quobel::testing
