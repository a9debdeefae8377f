// merge: the checks in their order, the join's rows and kinds, update and replace, keep() and
// assert(), the indicator, labels, notes and the result table.
#include "data/combine/merge.h"

#include <gtest/gtest.h>

#include "../combining_session.h"

namespace quobel::testing {
namespace {

// Runs one command line through data::merge_using against the given using files. The Outcome
// carries the error, the printed text and the notes, while the merged data is left in session.df,
// so a test reads its results from both places.
Outcome merge(Session& session, const std::string& line, const UsingFiles& files) {
    return run_with(data::merge_using, session, line, files);
}

// The ids stand out of order on purpose for these tests: a result in key order then shows that the
// merge sorted, not that the rows stayed put. Ids 1 and 2 have a partner in incomes(), id 3 has
// none.
Frame people() {
    Frame df;
    df.set("id", ints({3, 1, 2}));
    df.set("age", ints({30, 10, 20}));
    return df;
}

// Shares ids 1 and 2 with people() and adds 4, so joining the two gives two matched rows, one row
// of the master only (id 3) and one of the using data only (id 4).
Frame incomes() {
    Frame df;
    df.set("id", ints({2, 4, 1}));
    df.set("income", doubles({200, 400, 100}));
    return df;
}

TEST(Merge, TheResultTableNotesAndRows) {
    Session session;
    session.df = people();
    UsingFiles files;
    files.add("inc.dta", incomes());
    const Outcome outcome = merge(session, "merge 1:1 id using inc.dta", files);
    ASSERT_EQ(outcome.error, "");
    // With nothing matched for ids 3 and 4, the not matched line is the sum of the two below it, 1
    // + 1 = 2. The indicator name and code follow each group in parentheses, but not the not
    // matched total, which has no single code.
    EXPECT_EQ(outcome.text,
              "\n"
              "    Result                      Number of obs\n"
              "    ------------------------------------------\n"
              "    not matched                           2\n"
              "        from master                       1  (_merge==1)\n"
              "        from using                        1  (_merge==2)\n"
              "\n"
              "    matched                               2  (_merge==3)\n"
              "    ------------------------------------------");
    // Age turns from int64 into a float kind because the row of id 4 has no age and so needs a
    // missing value.
    EXPECT_EQ(rows_of(*session.df),
              "id=1 age=10.0 income=100.0 _merge=3 | id=2 age=20.0 income=200.0 _merge=3 | "
              "id=3 age=30.0 income=NA _merge=1 | id=4 age=NA income=400.0 _merge=2");
    // The key stays int64 although two rows are unmatched: each row has a key from at least one
    // side, so no missing value enters the column.
    EXPECT_EQ(shown(session.df->column("id")), "int64 1 2 3 4");
    EXPECT_EQ(shown(session.df->column("_merge")), "int64 3 3 1 2");
    // The notes are pandas code for the same merge, in the order it must run: read the file, join,
    // turn the side names into the codes 1, 2 and 3, store them. The helper column __side__ is
    // popped on the way, so the frame ends with _merge alone.
    EXPECT_EQ(outcome.notes,
              (std::vector<std::string>{
                  "other = pd.read_stata(\"inc.dta\", convert_categoricals=False)",
                  "df = df.merge(other, on=['id'], how=\"outer\", sort=True, suffixes=(\"\", "
                  "\"__using\"), indicator=\"__side__\")",
                  "codes = df.pop(\"__side__\").map({\"left_only\": 1, \"right_only\": 2, "
                  "\"both\": 3}).astype(\"int64\")",
                  "df[\"_merge\"] = codes"}));
}

TEST(Merge, CountsOverAThousandCarryCommas) {
    std::vector<int64_t> master_ids, using_ids;
    // Master ids run from 0 to 1999 and using ids from 1500 to 13999. They share 1500 to 1999,
    // which is 500 matches, and leave 1,500 ids on the master side and 14000 - 2000 = 12,000 on
    // the using side, 13,500 unmatched in all.
    for (int64_t i = 0; i < 2000; ++i) master_ids.push_back(i);
    for (int64_t i = 1500; i < 14000; ++i) using_ids.push_back(i);
    Session session;
    session.df = Frame();
    session.df->set("id", ints(master_ids));
    Frame other;
    other.set("id", ints(using_ids));
    UsingFiles files;
    files.add("big", other);
    const Outcome outcome = merge(session, "merge 1:1 id using big, nogenerate", files);
    ASSERT_EQ(outcome.error, "");
    // Under nogenerate there is no indicator to name, so the lines end at the number. The 500
    // shows that a count below a thousand gets no comma.
    EXPECT_EQ(outcome.text,
              "\n"
              "    Result                      Number of obs\n"
              "    ------------------------------------------\n"
              "    not matched                      13,500\n"
              "        from master                   1,500\n"
              "        from using                   12,000\n"
              "\n"
              "    matched                             500\n"
              "    ------------------------------------------");
    EXPECT_EQ(names_of(*session.df), "id");
}

TEST(Merge, RowsFollowTheKeyWithMasterRowsThenUsingRowsWithinAKey) {
    // Unsorted on both sides, a repeated key on the many side and missing keys on both.
    Session session;
    session.df = Frame();
    // Key 2 is held by master rows 0 and 3, which m:1 allows. The using side holds each key once,
    // its single missing key included, so it passes the uniqueness check.
    session.df->set("id", doubles({2, NA, 1, 2, 5}));
    session.df->set("m", texts({"m0", "m1", "m2", "m3", "m4"}));
    Frame other;
    other.set("id", doubles({2, 9, NA, 1}));
    other.set("u", texts({"u0", "u1", "u2", "u3"}));
    UsingFiles files;
    files.add("u", other);
    const Outcome outcome = merge(session, "merge m:1 id using u", files);
    ASSERT_EQ(outcome.error, "");
    // Key 2 gives m0 before m3, the order of the master rows, and both take the same using row u0.
    // Missing keys sort last and match each other: m1 pairs with u2 and counts as _merge 3.
    EXPECT_EQ(rows_of(*session.df),
              "id=1.0 m='m2' u='u3' _merge=3 | id=2.0 m='m0' u='u0' _merge=3 | "
              "id=2.0 m='m3' u='u0' _merge=3 | id=5.0 m='m4' u=NA _merge=1 | "
              "id=9.0 m=NA u='u1' _merge=2 | id=NA m='m1' u='u2' _merge=3");
}

// The key of each row, from whichever side holds it: whole-number keys of one kind read matched
// rows from the using side, rows of one side only from that side, in every merge kind.
TEST(Merge, IntegerKeysComeFromTheSideThatHoldsThem) {
    struct Case {
        const char* line;
        Column master_key, using_key;
        const char* keys;
    };
    // In the first case -3 and 7 are matched, both rows of 5 come from the master and 9 comes from
    // the using data. Reading one side alone would leave gaps at 5 or at 9, and those gaps could
    // not stay in an int32 column.
    const Case cases[] = {
        {"merge m:1 id using u", Column(std::vector<int32_t>{5, -3, 5, 7}),
         Column(std::vector<int32_t>{7, 9, -3}), "int32 -3 5 5 7 9"},
        {"merge 1:m id using u", ints({4, 1}), ints({1, 1, 8, 4}), "int64 1 1 4 8"},
        {"merge 1:1 id using u", Column(std::vector<int8_t>{2, 6}),
         Column(std::vector<int8_t>{3, 2}), "int8 2 3 6"},
    };
    // Each case covers another merge kind and integer width, and the expected text starts with the
    // kind, so a key widened to int64 or turned into a float fails as well as a wrong value.
    for (const Case& c : cases) {
        Session session;
        session.df = Frame();
        session.df->set("id", c.master_key);
        Frame other;
        other.set("id", c.using_key);
        UsingFiles files;
        files.add("u", other);
        ASSERT_EQ(merge(session, c.line, files).error, "") << c.line;
        EXPECT_EQ(shown(session.df->column("id")), c.keys) << c.line;
    }
}

TEST(Merge, OneToManyPairsEachMasterRowWithItsUsingRowsInOrder) {
    Session session;
    session.df = Frame();
    session.df->set("k", texts({"b", "a"}));
    session.df->set("year", ints({2020, 2019}));
    Frame other;
    // The key is the pair of k and year, a text and a number together. The pair a, 2019 stands in
    // using rows 0 and 2, so master row 1 appears twice, with v=1 and then v=3.
    other.set("k", texts({"a", "b", "a", "c"}));
    other.set("year", ints({2019, 2020, 2019, 2021}));
    other.set("v", ints({1, 2, 3, 4}));
    UsingFiles files;
    files.add("u", other);
    const Outcome outcome = merge(session, "merge 1:m k year using u", files);
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(rows_of(*session.df),
              "k='a' year=2019 v=1 _merge=3 | k='a' year=2019 v=3 _merge=3 | "
              "k='b' year=2020 v=2 _merge=3 | k='c' year=2021 v=4 _merge=2");
    // The last year, 2021, exists only in the using data. It fills the key from that side, so the
    // column needs no missing value and stays int64.
    EXPECT_EQ(shown(session.df->column("year")), "int64 2019 2019 2020 2021");
}

TEST(Merge, UpdateAndReplaceOnTheVariablesBothHold) {
    // Rows: id 1 master missing / using 5; id 2 master 4 / using 5; id 3 master 4 / using
    // missing; id 4 only in master; id 5 only in using.
    struct Case {
        const char* options;
        const char* x;
    };
    // Without options the master value stands even where it is missing (id 1). With update only
    // missing values are filled, so id 1 becomes 5 and id 2 keeps 4. With replace id 2 becomes 5
    // too, but the missing using value of id 3 never wipes out the 4. Id 5 has no master row, so
    // it takes 9 in all three cases.
    const Case cases[] = {
        {"", "float64 NA 4.0 4.0 7.0 9.0"},
        {", update", "float64 5.0 4.0 4.0 7.0 9.0"},
        {", update replace", "float64 5.0 5.0 4.0 7.0 9.0"},
    };
    Frame other;
    other.set("id", ints({1, 2, 3, 5}));
    other.set("x", doubles({5, 5, NA, 9}));
    UsingFiles files;
    files.add("u", other);
    for (const Case& c : cases) {
        // The master is built anew for each case, because a merge changes session.df: values
        // filled by one case, or its _merge column, would spoil the next.
        Session session;
        session.df = Frame();
        session.df->set("id", ints({1, 2, 3, 4}));
        session.df->set("x", doubles({NA, 4, 4, 7}));
        const Outcome outcome =
            merge(session, std::string("merge 1:1 id using u") + c.options, files);
        ASSERT_EQ(outcome.error, "") << c.options;
        EXPECT_EQ(shown(session.df->column("x")), c.x) << c.options;
        // A variable held by both sides ends as one column under its own name; no second column
        // with the using values is left behind.
        EXPECT_EQ(names_of(*session.df), "id x _merge");
    }
}

TEST(Merge, UpdateCountsAnEmptyTextAsPresent) {
    Session session;
    session.df = Frame();
    session.df->set("id", ints({1, 2}));
    // The first text is held though it has no characters, so update must not overwrite it with
    // 'a'. The second is truly missing and takes 'b'.
    session.df->set("s", texts({"", std::nullopt}));
    Frame other;
    other.set("id", ints({1, 2}));
    other.set("s", texts({"a", "b"}));
    UsingFiles files;
    files.add("u", other);
    ASSERT_EQ(merge(session, "merge 1:1 id using u, update", files).error, "");
    EXPECT_EQ(shown(session.df->column("s")), "object '' 'b'");
}

TEST(Merge, KindsStayUnlessAMissingValueEnters) {
    Session session;
    session.df = Frame();
    session.df->set("id", ints({1, 2}));
    session.df->set("n", ints({10, 20}));
    Frame other;
    // The using key is float64 while the master key is int64, so the merged key has to take a kind
    // that holds both and comes out as float64.
    other.set("id", doubles({1, 2}));
    other.set("n", ints({11, 21}));
    other.set("flag", bools({1, 0}));
    UsingFiles files;
    files.add("u", other);
    ASSERT_EQ(merge(session, "merge 1:1 id using u", files).error, "");
    EXPECT_EQ(shown(session.df->column("id")), "float64 1.0 2.0");
    // Both sides hold n, and without update the master values 10 and 20 win. All rows match, so no
    // missing value enters and n and flag keep int64 and bool, unlike age in the first test.
    EXPECT_EQ(shown(session.df->column("n")), "int64 10 20");
    EXPECT_EQ(shown(session.df->column("flag")), "bool true false");
}

TEST(Merge, KeepAndAssert) {
    Frame other;
    // Against master ids 1, 2 and 3 this gives id 1 from the master only, 2 and 3 matched, and 4
    // from the using data only.
    other.set("id", ints({2, 3, 4}));
    UsingFiles files;
    files.add("u", other);
    struct Case {
        const char* options;
        const char* error;
        const char* ids;
    };
    // A group can be given by name in either case, by code or as _merge== with the code, parted by
    // spaces or commas, and naming it twice does no harm. In the case with both options, assert()
    // still fails on the master row that keep(match) would have dropped, so assert() judges the
    // whole join before keep() removes rows.
    const Case cases[] = {
        {"keep(match)", "", "int64 2 3"},
        {"keep(1 3)", "", "int64 1 2 3"},
        {"keep(master, match)", "", "int64 1 2 3"},
        {"keep(_merge==1 _merge==3)", "", "int64 1 2 3"},
        {"keep(USING _merge=2)", "", "int64 4"},
        {"assert(master using match)", "", "int64 1 2 3 4"},
        {"assert(match)",
         "merge produced master, using observations, which assert(match) does not allow", ""},
        {"assert(match using) keep(match)",
         "merge produced master observations, which assert(match using) does not allow", ""},
        {"keep(matched)", "matched is not one of master, using, match", ""},
        {"assert(4)", "4 is not one of master, using, match", ""},
    };
    for (const Case& c : cases) {
        Session session;
        session.df = Frame();
        session.df->set("id", ints({1, 2, 3}));
        const Outcome outcome =
            merge(session, std::string("merge 1:1 id using u, ") + c.options, files);
        EXPECT_EQ(outcome.error, c.error) << c.options;
        // After a refusal the frame still has just id: no _merge column was added, so the failed
        // merge did not store its result.
        if (outcome.error.empty())
            EXPECT_EQ(shown(session.df->column("id")), c.ids) << c.options;
        else
            EXPECT_EQ(names_of(*session.df), "id") << c.options;
    }
}

TEST(Merge, KeepShowsItsCountsWhileTheNotesSpeakOfTheWholeJoin) {
    Session session;
    session.df = Frame();
    // The trailing space makes 'A12 ' a different key from 'A12', so only B1 matches, and one row
    // on each side is left over.
    session.df->set("id", texts({"A12 ", "B1"}));
    Frame other;
    other.set("id", texts({"A12", "B1"}));
    UsingFiles files;
    files.add("u", other);
    const Outcome kept = merge(session, "merge 1:1 id using u, keep(match)", files);
    ASSERT_EQ(kept.error, "");
    // The table counts what is left after keep(match), so it shows 0 unmatched rows even though
    // the join had two.
    EXPECT_NE(kept.text.find("    not matched                           0\n"), std::string::npos);
    // The hint about spaces comes from the rows of the join before keep() dropped them; worked out
    // from the kept rows, it would have nothing to report.
    EXPECT_NE(kept.text.find("    note: 1 unmatched key would match if leading or trailing "
                             "spaces were removed (e.g. id='A12 ' vs id='A12')."),
              std::string::npos);

    session.df = Frame();
    session.df->set("id", texts({"x"}));
    other = Frame();
    other.set("id", texts({"x", "y"}));
    files.add("u", other);
    // Here x does match, but keep(master using) drops that row and the table shows 0 matched.
    const Outcome unmatched = merge(session, "merge 1:1 id using u, keep(master using)", files);
    ASSERT_EQ(unmatched.error, "");
    EXPECT_NE(unmatched.text.find("    matched                               0  (_merge==3)"),
              std::string::npos);
    // The remark that nothing matched has to follow the join and not the table: one key did match,
    // so it must stay away although the printed count is 0.
    EXPECT_EQ(unmatched.text.find("nothing matched"), std::string::npos);
}

TEST(Merge, TheIndicatorByNameOrNone) {
    UsingFiles files;
    files.add("inc", incomes());
    Session session;
    session.df = people();
    const Outcome named = merge(session, "merge 1:1 id using inc, generate(src)", files);
    ASSERT_EQ(named.error, "");
    // The name given in generate() replaces _merge both in the table and as the name of the
    // column.
    EXPECT_NE(named.text.find("1  (src==1)\n"), std::string::npos);
    EXPECT_NE(named.text.find("2  (src==3)\n"), std::string::npos);
    EXPECT_EQ(names_of(*session.df), "id age income src");

    session.df = people();
    const Outcome none = merge(session, "merge 1:1 id using inc, nogen", files);
    ASSERT_EQ(none.error, "");
    EXPECT_NE(none.text.find("        from master                       1\n"), std::string::npos);
    EXPECT_EQ(names_of(*session.df), "id age income");

    // The nogen run before left no _merge, so this merge can create it. The data now holds ids 1
    // to 4 once each, so 1:1 still passes.
    ASSERT_EQ(merge(session, "merge 1:1 id using inc", files).error, "");
    Frame again = incomes();
    again.set("id", ints({1, 2, 3}));
    files.add("again", again);
    // The data carries _merge from the merge just above, and a new merge refuses to overwrite it.
    // The user has to drop it or choose another name.
    EXPECT_EQ(merge(session, "merge 1:1 id using again", files).error,
              "variable _merge already defined");
}

TEST(Merge, KeepusingBringsOnlyTheListedVariables) {
    Frame other = incomes();
    other.set("tax", doubles({1, 2, 3}));
    // The using file has an indicator of its own, as a file saved after an earlier merge would.
    other.set("_merge", ints({0, 0, 0}));
    UsingFiles files;
    files.add("u", other, {{"income", "Income"}, {"tax", "Tax paid"}});
    Session session;
    session.df = people();
    // The pattern t* picks tax, and naming the key as well is harmless: id appears once. The using
    // file's _merge is not listed, so it is not brought in and does not clash with the new
    // indicator.
    ASSERT_EQ(merge(session, "merge 1:1 id using u, keepusing(t* id)", files).error, "");
    EXPECT_EQ(names_of(*session.df), "id age tax _merge");
    // Labels come only for variables the result holds.
    EXPECT_EQ(session.label_of("tax"), "Tax paid");
    EXPECT_EQ(session.label_of("income"), "");

    // Starting again from people() removes the _merge of the last run, so this refusal can only
    // come from the column in the using file.
    session.df = people();
    EXPECT_EQ(merge(session, "merge 1:1 id using u", files).error,
              "variable _merge already defined");
    EXPECT_EQ(merge(session, "merge 1:1 id using u, keepusing(nosuch)", files).error,
              "variable nosuch not found");
}

TEST(Merge, LabelsOfTheUsingFileOnlyWhereNoneIsHeld) {
    UsingFiles files;
    Frame other = incomes();
    other.set("age", ints({1, 1, 1}));
    // Both variables have a label and value labels in the using file, but the session already
    // holds its own for age, so just those of income may be taken over.
    files.add("u", other, {{"age", "Age (using)"}, {"income", "Income"}},
              {{"income", {{100.0, "low"}}}, {"age", {{1.0, "one"}}}});
    Session session;
    session.df = people();
    session.variable_labels["age"] = "Age";
    session.value_labels["age"] = {{10.0, "ten"}};
    ASSERT_EQ(merge(session, "merge 1:1 id using u", files).error, "");
    EXPECT_EQ(session.label_of("age"), "Age");
    EXPECT_EQ(session.label_of("income"), "Income");
    EXPECT_EQ(session.value_labels.at("age"), (ValueLabels{{10.0, "ten"}}));
    EXPECT_EQ(session.value_labels.at("income"), (ValueLabels{{100.0, "low"}}));
    // The value labels taken over are stored by variable in value_labels; the merge adds nothing
    // to label_sets or label_uses.
    EXPECT_TRUE(session.label_sets.empty());
    EXPECT_TRUE(session.label_uses.empty());
}

TEST(Merge, TheDiagnoseListing) {
    Session session;
    session.df = people();
    UsingFiles files;
    files.add("inc", incomes());
    const Outcome outcome = merge(session, "merge 1:1 id using inc, diagnose", files);
    ASSERT_EQ(outcome.error, "");
    const std::string tail =
        "    ------------------------------------------\n"
        "    keys only in the master data (1): id=3\n"
        "    keys only in the using data (1): id=4";
    // Comparing the end of the text, with the closing rule of the table included, shows that the
    // listing follows the table directly and that nothing is printed after it.
    EXPECT_EQ(outcome.text.substr(outcome.text.size() - tail.size()), tail);
}

TEST(Merge, RefusalsInTheirOrderLeaveTheSessionAsItWas) {
    Frame repeats;
    repeats.set("id", ints({1, 1, 2}));
    Frame text_ids;
    // The text "1" looks like a number, yet the merge does not convert it; a text key against a
    // numeric key is refused with advice on how to bring them to one kind.
    text_ids.set("id", texts({"1"}));
    Frame no_id;
    no_id.set("other", ints({1}));
    UsingFiles files;
    files.add("inc", incomes());
    files.add("rep", repeats);
    files.add("txt", text_ids);
    files.add("noid", no_id);
    // The place of an if matters. After using, all words up to the comma belong to the file name,
    // so the error is a file that is not found; before using, the same words are seen as a
    // condition and refused as such. The merge kind is matched exactly, so M:1 is not read as m:1.
    const std::pair<const char*, const char*> refusals[] = {
        {"merge 1:1 id using \"inc\" \"rep\"", "merge takes one using file; append takes several"},
        {"merge 1:1 id", "merge 1:1 id using \"file.dta\""},
        {"merge using inc", "say what kind of merge: 1:1, m:1 or 1:m"},
        {"merge m:m id using inc",
         "m:m merge is not supported (and Stata advises against it); use joinby-style logic or "
         "reshape the data first"},
        {"merge M:1 id using inc", "merge takes 1:1, m:1 or 1:m and then the key variables"},
        {"merge 1:1 using inc", "merge needs the key variable(s)"},
        {"merge 1:1 nosuch using inc", "variable nosuch not found"},
        {"merge 1:1 id using nofile", "file nofile not found"},
        {"merge 1:1 id using noid", "key variable(s) id not in the using file"},
        {"merge 1:1 id using txt",
         "key variable id is text in the using data but numeric in the master data, so the two "
         "cannot be matched.\nMake them the same kind first: `destring id, replace` in the using "
         "data, or `tostring id, replace` in the master data. Then merge again"},
        {"merge 1:1 id using rep",
         "variable(s) id do not uniquely identify observations in the using data (2 rows share 1 "
         "repeated key; e.g. id=1 (2 rows))"},
        {"merge 1:1 id using inc, generate(age)", "variable age already defined"},
        {"merge 1:1 id using inc if age > 1", "file inc if age > 1 not found"},
        {"merge 1:1 id if age > 1 using inc", "merge does not take if or in"},
        {"merge 1:1 id in 1 using inc", "merge does not take if or in"},
        {"merge 1:1 id using inc, replace",
         "option replace needs update: merge ..., update replace"},
        {"merge 1:1 id using inc, keep", "keep() needs master, using or match in parentheses"},
        {"merge 1:1 id using inc, assert()",
         "assert() needs master, using or match in parentheses"},
        {"merge 1:1 id using inc, keepusing", "keepusing() needs variable names in parentheses"},
        {"merge 1:1 id using inc, generate", "generate() needs a new variable name"},
        {"merge 1:1 id using inc, generate(g) nogenerate",
         "generate() and nogenerate cannot be combined"},
        {"merge 1:1 id using inc, update(x)", "option update takes no value"},
        {"merge 1:1 id using inc, sort",
         "option sort not allowed; merge takes assert, diagnose, generate, keep, keepusing, "
         "nogen, nogenerate, replace, update"},
    };
    for (const auto& [line, message] : refusals) {
        // Each line gets a fresh session, so its message cannot depend on an earlier line, and the
        // checks below compare with untouched data: same rows, and no notes for a merge that did
        // not happen.
        Session session;
        session.df = people();
        const Outcome outcome = merge(session, line, files);
        EXPECT_EQ(outcome.error, message) << line;
        EXPECT_EQ(rows_of(*session.df), rows_of(people())) << line;
        EXPECT_TRUE(outcome.notes.empty()) << line;
    }
}

TEST(Merge, TheMasterIsCheckedFirstAndEachKindChecksItsOneSides) {
    Frame repeats;
    repeats.set("id", ints({1, 1, 2}));
    UsingFiles files;
    files.add("rep", repeats);
    Session session;
    session.df = repeats;
    // The same repeated ids stand on both sides, so 1:1 breaks its rule twice and the message
    // shows which side is looked at first. The m:1 and 1:m lines then show that the many side is
    // not checked. All three are refused, so session.df can be reused between them.
    EXPECT_NE(merge(session, "merge 1:1 id using rep", files).error.find("in the master data"),
              std::string::npos);
    EXPECT_NE(merge(session, "merge m:1 id using rep", files).error.find("in the using data"),
              std::string::npos);
    EXPECT_NE(merge(session, "merge 1:m id using rep", files).error.find("in the master data"),
              std::string::npos);
    session.df = people();
    EXPECT_EQ(merge(session, "merge 1:m id using rep", files).error, "");
    // Id 1 pairs with two using rows, id 2 with one and id 3 with none: 2 + 1 + 1 = 4 rows.
    EXPECT_EQ(session.df->nrows(), 4u);
}

TEST(Merge, NoDataInMemory) {
    Session session;
    // The file inc does not exist here either, so the message also shows that the check for data
    // in memory comes before the lookup of the file.
    EXPECT_EQ(merge(session, "merge 1:1 id using inc", UsingFiles()).error, "no variables defined");
}

TEST(MergeWord, CleansTheWordsOfKeepAndAssert) {
    // Case, outer spaces, leading underscores and a merge== or merge= prefix are all removed
    // before the word is compared, and the codes 1, 2 and 3 stand for master, using and match.
    const std::pair<const char*, const char*> words[] = {
        {"match", "match"},     {"MATCH", "match"},    {"3", "match"},
        {"_merge==3", "match"}, {"_merge=3", "match"}, {" __Master ", "master"},
        {"merge==2", "using"},  {"1", "master"},
    };
    for (const auto& [word, meant] : words) EXPECT_EQ(data::merge_word(word), meant) << word;
    try {
        data::merge_word(" _Matched");
        // Reached when merge_word returns without throwing: a word close to match, such as
        // matched, must be refused and not taken as match.
        FAIL();
    } catch (const StataError& failure) {
        // The message quotes the cleaned word, without the space, the underscore and the capital
        // of the input.
        EXPECT_STREQ(failure.what(), "matched is not one of master, using, match");
    }
}

TEST(Merge, NamesInTheNotesAreQuotedAsPythonQuotesThem) {
    Session session;
    session.df = people();
    UsingFiles files;
    files.add("it's.dta", incomes());
    // The double quotes belong to the command and not to the file name, which is it's.dta with its
    // apostrophe.
    const Outcome outcome = merge(session, "merge 1:1 id using \"it's.dta\"", files);
    ASSERT_EQ(outcome.error, "");
    // The note puts the name in double quotes, so the apostrophe needs no backslash and the line
    // stays valid Python.
    EXPECT_EQ(outcome.notes[0], "other = pd.read_stata(\"it's.dta\", convert_categoricals=False)");
}

}  // namespace
}  // namespace quobel::testing
