// The menu tree: its shape, titles, fields and defaults, and that every command it names is a
// command of the session.
#include "controller/menus.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "session/registry.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::controller {
namespace {

// Finds a top-level menu by its exact title, ampersand included, and returns a reference into
// MENUS rather than a copy. An unknown title throws, so a misspelt one ends the calling test with
// an exception.
const Menu& menu(const std::string& title) {
    for (const auto& m : MENUS)
        if (m.title == title) return m;
    throw std::out_of_range(title);
}

// Depth-first search over the entries of all menus. An entry is compared before its own children,
// and menus are taken in MENUS order, so if two entries shared a title the earlier one would win.
// The reference points into MENUS and stays usable after the call.
const Entry& find_entry(const std::string& title) {
    // The lambda calls itself, so it needs a named std::function type and captures that variable
    // by reference.
    std::function<const Entry*(const std::vector<Entry>&)> search =
        [&](const std::vector<Entry>& entries) -> const Entry* {
        for (const auto& entry : entries) {
            if (entry.title == title) return &entry;
            // A leaf has an empty child list: its loop body does not run, the call returns
            // nullptr, and the search moves on to the next sibling.
            if (const Entry* inner = search(entry.entries)) return inner;
        }
        return nullptr;
    };
    for (const auto& m : MENUS)
        if (const Entry* entry = search(m.entries)) return *entry;
    throw std::out_of_range(title);
}

// Visits a parent before its children, at every depth. Separators and submenus are passed on as
// well, so each visitor has to filter by shape, fields or command itself.
void walk(const std::vector<Entry>& entries, const std::function<void(const Entry&)>& visit) {
    for (const auto& entry : entries) {
        visit(entry);
        walk(entry.entries, visit);
    }
}

TEST(Menus, TopLevelShape) {
    // Fatal on a mismatch, because the indexing below would read past the end of a shorter list.
    ASSERT_EQ(MENUS.size(), 3u);
    EXPECT_EQ(MENUS[0].title, "&Data");
    EXPECT_EQ(MENUS[1].title, "&Statistics");
    EXPECT_EQ(MENUS[2].title, "&Graphics");
    // These sizes count direct children only, with separators and submenus among them; nested
    // entries are counted in the next test.
    EXPECT_EQ(MENUS[0].entries.size(), 9u);
    EXPECT_EQ(MENUS[1].entries.size(), 13u);
    EXPECT_EQ(MENUS[2].entries.size(), 9u);
    int separators = 0;
    for (const auto& entry : MENUS[0].entries) separators += entry.shape == Entry::Shape::Separator;
    EXPECT_EQ(separators, 2);
}

TEST(Menus, CommandsAndManualEntries) {
    int data_and_statistics = 0;
    for (size_t i = 0; i < 2; ++i)
        walk(MENUS[i].entries, [&](const Entry& entry) {
            // Adds 1 for an entry that runs something and 0 for a submenu or separator, over the
            // first two menus together and at every depth.
            data_and_statistics +=
                entry.shape == Entry::Shape::Dialog || entry.shape == Entry::Shape::Immediate;
        });
    EXPECT_EQ(data_and_statistics, 35);

    int graphs = 0, charts = 0;
    walk(menu("&Graphics").entries, [&](const Entry& entry) {
        EXPECT_NE(entry.shape, Entry::Shape::Dialog) << entry.title;
        if (entry.shape != Entry::Shape::Immediate) return;
        ++graphs;
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test. "manual charts" does not match it, which fits the totals: 23 immediate entries, 22
        // of them with the prefix.
        if (entry.command.rfind("manual graph ", 0) == 0) ++charts;
    });
    EXPECT_EQ(graphs, 23);
    EXPECT_EQ(charts, 22);
    EXPECT_EQ(MENUS[2].entries[0].command, "manual charts");
}

TEST(Menus, TitlesFollowTheirShape) {
    for (const auto& m : MENUS)
        walk(m.entries, [](const Entry& entry) {
            // The size check keeps size() - 3 from wrapping around on short or empty titles.
            // "Sort..." has 7 characters, so the comparison starts at position 4.
            const bool dots = entry.title.size() > 3 &&
                              entry.title.compare(entry.title.size() - 3, 3, "...") == 0;
            switch (entry.shape) {
                case Entry::Shape::Dialog:
                    EXPECT_TRUE(dots) << entry.title;
                    // Only the presence of a field list is tested here; an empty list would pass
                    // too.
                    EXPECT_TRUE(entry.fields) << entry.title;
                    break;
                case Entry::Shape::Immediate:
                case Entry::Shape::Submenu:
                    EXPECT_FALSE(dots) << entry.title;
                    EXPECT_FALSE(entry.fields) << entry.title;
                    break;
                case Entry::Shape::Separator:
                    EXPECT_TRUE(entry.title.empty());
                    break;
            }
            if (entry.shape == Entry::Shape::Submenu) {
                EXPECT_FALSE(entry.entries.empty());
            }
        });
    EXPECT_EQ(find_entry("Describe").shape, Entry::Shape::Immediate);
    EXPECT_EQ(find_entry("Browse").command, "browse");
}

TEST(Menus, ModelIsSharedAndRegressHasItsOwnWithAWeight) {
    ASSERT_EQ(MODEL->size(), 3u);
    // std::get throws when the variant holds another kind, so each such access also checks the
    // kind of the field at that position.
    const auto& dependent = std::get<Vars>((*MODEL)[0]);
    EXPECT_EQ(dependent.label, "Dependent variable");
    EXPECT_TRUE(dependent.single);
    EXPECT_EQ(std::get<Vars>((*MODEL)[1]).label, "Independent variables");
    EXPECT_TRUE(std::holds_alternative<IfIn>((*MODEL)[2]));
    for (const char* title : {"Logistic regression...", "Probit regression...",
                              "Poisson regression...", "Negative binomial...", "Ordered logit...",
                              "Ordered probit...", "Multinomial logit...", "Regression..."})
        EXPECT_EQ(find_entry(title).fields, MODEL) << title;
    const Entry& regress = find_entry("Linear regression...");
    EXPECT_NE(regress.fields, MODEL);
    // Three fields would match the size of MODEL; the fourth is the weight read below, which
    // starts with no kind chosen.
    ASSERT_EQ(regress.fields->size(), 4u);
    EXPECT_EQ(std::get<Weight>((*regress.fields)[3]).default_value, "");
}

TEST(Menus, FieldsAndDefaults) {
    for (const char* title : {"Sort...", "Keep variables...", "Drop variables..."}) {
        const auto& fields = *find_entry(title).fields;
        ASSERT_EQ(fields.size(), 1u);
        const auto& vars = std::get<Vars>(fields[0]);
        EXPECT_EQ(vars.label, "Variables");
        EXPECT_FALSE(vars.single || vars.optional);
    }
    const auto& collapse = *find_entry("Collapse to means...").fields;
    const auto& statistic = std::get<Choice>(collapse[0]);
    EXPECT_EQ(statistic.slot, "varlist");
    EXPECT_EQ(statistic.values.front(), "(mean)");
    EXPECT_TRUE(std::get<Text>(collapse[3]).required);

    const auto& ties = std::get<Choice>((*find_entry("Cox regression...").fields)[1]);
    // The whole list is compared in order, so the empty first choice is part of what is checked.
    EXPECT_EQ(ties.values, (std::vector<std::string>{"", "breslow", "efron"}));
    EXPECT_EQ(ties.slot, "options");

    const auto& statistics = std::get<Text>((*find_entry("Table of statistics...").fields)[2]);
    EXPECT_EQ(statistics.default_value, "mean sd n");
    EXPECT_EQ(statistics.placeholder, "mean sd n sum median min max");

    EXPECT_EQ(std::get<Weight>((*find_entry("Tabulate...").fields)[3]).default_value, "fw");
    EXPECT_EQ(std::get<Weight>((*find_entry("Declare survey design...").fields)[1]).default_value,
              "pw");
    const auto& window = std::get<Text>((*find_entry("Moving average...").fields)[1]);
    EXPECT_TRUE(window.required);
    EXPECT_EQ(window.placeholder, "1 1 1");
    EXPECT_EQ(std::get<Assign>((*find_entry("Moving average...").fields)[0]).expression_label,
              "Of variable");
    EXPECT_TRUE(std::get<Vars>((*find_entry("Summary statistics...").fields)[0]).optional);
    // Only the tabulate and survey-design weights start on a kind.
    for (const auto& m : MENUS)
        walk(m.entries, [](const Entry& entry) {
            // Immediate entries, submenus and separators carry no field list, and the loop below
            // dereferences it.
            if (!entry.fields) return;
            for (const auto& field : *entry.fields) {
                EXPECT_FALSE(std::holds_alternative<Saving>(field)) << entry.title;
                // get_if gives null for any other kind of field, so those are skipped without an
                // exception.
                const auto* weight = std::get_if<Weight>(&field);
                if (weight && entry.command != "tabulate" && entry.command != "svyset") {
                    EXPECT_EQ(weight->default_value, "") << entry.title;
                }
            }
        });
}

TEST(Menus, EveryCommandWordResolves) {
    Session session;
    for (const auto& m : MENUS)
        walk(m.entries, [&](const Entry& entry) {
            // Entries without a command have no first word to take; front() on an empty list would
            // be undefined.
            if (entry.command.empty()) return;
            std::string word(text::py_split(entry.command).front());
            // The registry spells survey commands with an underscore: "svy: mean" is looked up as
            // "svy_mean". The second word must exist, since [1] is not range-checked.
            if (word == "svy:") word = "svy_" + std::string(text::py_split(entry.command)[1]);
            EXPECT_TRUE(session.registry().find(word).has_value()) << entry.command;
        });
}

}  // namespace
}  // namespace quobel::controller
