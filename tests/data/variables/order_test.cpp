// order: the new column order for each placement, and the refusals.
#include <gtest/gtest.h>

#include "../data_session.h"

namespace quobel::testing {
namespace {

// Gives every column the same single row, so the cases below can differ in nothing but the order
// of the names, which is the order of the set calls.
Frame columns_of(const std::vector<std::string>& names) {
    Frame df;
    for (const std::string& name : names) df.set(name, doubles({1}));
    return df;
}

TEST(Order, PlacesTheListedVariables) {
    struct Case {
        std::vector<std::string> before;
        const char* line;
        const char* after;
    };
    // The variables that are not listed keep their order among themselves, and the listed ones go
    // in as one block. For "order x y, after(z)" on a z b x y, taking out x and y leaves a z b,
    // and the block lands behind z: a z x y b. Without a placement the block goes to the front.
    // With alphabetic the block is sorted first and then placed.
    const Case cases[] = {
        {{"a", "z", "b", "x", "y"}, "order x y, after(z)", "a z x y b"},
        {{"a", "z", "b", "x", "y"}, "order y x, before(z)", "a y x z b"},
        {{"a", "b", "c"}, "order b a, last", "c b a"},
        {{"a", "b", "c"}, "order c", "c a b"},
        {{"a", "b", "c"}, "order c b", "c b a"},
        {{"a", "b", "c"}, "order b-c, after(a)", "a b c"},
        {{"a", "z", "b", "x", "y"}, "order y x, after(b)", "a z b y x"},
        // alphabetic orders the listed names by code point.
        {{"d", "c", "B", "a"}, "order c a B, alphabetic", "B a c d"},
        {{"d", "c", "B", "a"}, "order c a, alphabetic last", "d B a c"},
    };
    for (const Case& c : cases) {
        Session session;
        session.df = columns_of(c.before);
        const Outcome outcome = run_line(session, c.line);
        ASSERT_EQ(outcome.error, "") << c.line;
        EXPECT_EQ(outcome.text, "") << c.line;
        EXPECT_EQ(names_of(*session.df), c.after) << c.line;
        // The expected note is built from the order the frame really has, so the Python line and
        // the data must agree. For "order c" it is df = df[['c', 'a', 'b']].
        std::vector<std::string> order;
        for (const std::string& name : session.df->names()) order.push_back("'" + name + "'");
        std::string list;
        for (const std::string& name : order) list += (list.empty() ? "" : ", ") + name;
        EXPECT_EQ(outcome.notes, std::vector<std::string>{"df = df[[" + list + "]]"}) << c.line;
    }
}

TEST(Order, Refusals) {
    const std::pair<const char*, const char*> refusals[] = {
        {"order", "order which variables?"},
        {"order nosuch", "variable nosuch not found"},
        // z is one of the listed variables, not one of the rest.
        {"order z, after(z)", "variable z not found"},
        {"order x, before(nosuch)", "variable nosuch not found"},
        {"order x, first", "option first not allowed; order takes after, alphabetic, before, last"},
        {"order x, last after(z)", "order takes only one of last, before() and after()"},
        {"order x, before(a) after(z)", "order takes only one of last, before() and after()"},
        {"order x, after", "option after() needs a variable name"},
        {"order x, last(z)", "option last takes no value"},
        {"order x in 1", "order does not take if or in"},
    };
    for (const auto& [line, message] : refusals) {
        Session session;
        session.df = columns_of({"a", "z", "b", "x", "y"});
        EXPECT_EQ(run_line(session, line).error, message) << line;
        // The order must be untouched after the error, so a refusal has to come before the frame
        // is rearranged.
        EXPECT_EQ(names_of(*session.df), "a z b x y") << line;
    }
}

}  // namespace
}  // namespace quobel::testing
