// The merge key diagnostics: the type refusal, the repeat sentence and the notes and listing
// of unmatched keys, checked against their worked sentences.
#include "data/combine/mergecheck.h"

#include <gtest/gtest.h>

#include "../data_session.h"

namespace quobel::testing {
namespace {

using data::check_key_types;
using data::describe_repeats;
using data::explain_unmatched;
using data::key_text;
using data::list_unmatched;

// The column is taken by value and moved into the frame, so callers can pass a temporary or a
// column from a const case table, which is copied first.
Frame one_key(const std::string& name, Column column) {
    Frame frame;
    frame.set(name, std::move(column));
    return frame;
}

// The values each repeated `times` times, in that order.
Column repeated_ids(const std::vector<std::pair<int64_t, int>>& runs) {
    // Runs are laid down one after another: {17, 9}, {1, 1} gives nine rows of 17 and then one row
    // of 1. The order of the runs is the row order, which the ordering tests below depend on.
    std::vector<int64_t> out;
    for (const auto& [value, times] : runs) out.insert(out.end(), times, value);
    return ints(out);
}

const std::vector<std::string> ID = {"id"};

// The first argument is the master side and the second the using side. The same two frames are
// passed both ways round, so the sentence must follow the side that really holds text: destring is
// advised for that side and tostring for the numeric one.
TEST(CheckKeyTypes, NamesTheTextSideAndTheAdvice) {
    const Frame numbers = one_key("id", ints({1, 2}));
    const Frame words = one_key("id", texts({"1", "2"}));
    EXPECT_EQ(check_key_types(numbers, words, ID),
              "key variable id is text in the using data but numeric in the master data, so the "
              "two cannot be matched.\nMake them the same kind first: `destring id, replace` in "
              "the using data, or `tostring id, replace` in the master data. Then merge again");
    EXPECT_EQ(check_key_types(words, numbers, ID),
              "key variable id is text in the master data but numeric in the using data, so the "
              "two cannot be matched.\nMake them the same kind first: `destring id, replace` in "
              "the master data, or `tostring id, replace` in the using data. Then merge again");
}

// Pins which kinds may meet in a key. Integers, floats and booleans count as one numeric kind. A
// date-time column is accepted against text but refused against numbers. A text column whose
// values are all missing is still text, so the kind of the column decides and not its contents.
TEST(CheckKeyTypes, KindsThatCountAsNumbersOrText) {
    struct Case {
        const char* what;
        Column master, other;
        bool refused;
    };
    const Case cases[] = {
        {"int with float", ints({1}), doubles({1.0}), false},
        {"bool with int", bools({1}), ints({1}), false},
        {"text with text", texts({"a"}), texts({"b"}), false},
        {"date-time with a number", Column::datetimes({0}), doubles({0}), true},
        {"date-time with text", Column::datetimes({0}), texts({"a"}), false},
        {"all missing text with numbers", texts({std::nullopt}), doubles({1}), true},
    };
    // Only whether a message comes back is compared here, since the wording is pinned by the test
    // above. The case's description is printed on failure because the frames themselves say
    // little.
    for (const Case& c : cases)
        EXPECT_EQ(check_key_types(one_key("k", c.master), one_key("k", c.other), {"k"}).has_value(),
                  c.refused)
            << c.what;
}

// Key a agrees while b and c both differ, so a message about c would mean the scan does not stop
// at the first mismatch in key order.
TEST(CheckKeyTypes, OnlyTheFirstDifferingKeyIsNamed) {
    Frame master, other;
    master.set("a", ints({1}));
    master.set("b", ints({1}));
    master.set("c", ints({1}));
    other.set("a", ints({1}));
    other.set("b", texts({"1"}));
    other.set("c", texts({"1"}));
    const auto message = check_key_types(master, other, {"a", "b", "c"});
    ASSERT_TRUE(message.has_value());
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. It leaves the rest of the sentence to the test that checks the wording in full.
    EXPECT_EQ(message->rfind("key variable b is text in the using data", 0), 0u);
    // A frame compared with itself has no differing key, and agreement is reported as no message
    // rather than an empty one.
    EXPECT_EQ(check_key_types(master, master, {"a", "b", "c"}), std::nullopt);
}

// Each column holds one awkward value in row 0, and the expected text lists them in the order they
// were set. A whole float keeps its .0, very small and very large floats switch to exponent form,
// and a missing number and a missing text both print as nan.
TEST(KeyText, ValuesAsPythonPrintsThem) {
    Frame frame;
    frame.set("i", ints({17}));
    frame.set("f", doubles({17}));
    frame.set("tiny", doubles({0.00001}));
    frame.set("big", doubles({1e16}));
    frame.set("miss", doubles({NA}));
    // The trailing space has to survive inside the quotes, because the notes on unmatched keys
    // show such spaces as the reason two keys differ.
    frame.set("t", texts({"A12 "}));
    // Quoting follows Python's repr: double quotes when the text holds an apostrophe but no double
    // quote, and single quotes with the apostrophe escaped when it holds both, as in the next
    // column.
    frame.set("apos", texts({"it's"}));
    frame.set("both", texts({"it's \"x\""}));
    frame.set("none", texts({std::nullopt}));
    frame.set("b", bools({1}));
    frame.set("mixed", objects({I(3)}));
    // Date-times are given in nanoseconds since 1970, so this is 1,600,000,000 seconds, or
    // 2020-09-13 12:26:40. A missing date-time prints as NaT, not nan.
    frame.set("when", Column::datetimes({1'600'000'000'000'000'000}));
    frame.set("nat", Column::datetimes({kNaT}));
    EXPECT_EQ(key_text(frame, frame.names(), 0),
              "i=17, f=17.0, tiny=1e-05, big=1e+16, miss=nan, t='A12 ', apos=\"it's\", "
              "both='it\\'s \"x\"', none=nan, b=True, mixed=3, "
              "when=Timestamp('2020-09-13 12:26:40'), nat=NaT");
}

TEST(DescribeRepeats, TheWorkedSentence) {
    // Of the 17 rows, 9 + 3 + 3 = 15 belong to the repeated keys 17, 4 and 12. The keys 1 and 2
    // occur once, so they add to neither count. Examples go from most rows to fewest, and the tie
    // between 4 and 12 is settled by number, where text order would put 12 first.
    const Frame frame = one_key("id", repeated_ids({{17, 9}, {1, 1}, {4, 3}, {12, 3}, {2, 1}}));
    EXPECT_EQ(describe_repeats(frame, ID, "using"),
              "variable(s) id do not uniquely identify observations in the using data (15 rows "
              "share 3 repeated keys; e.g. id=17 (9 rows), id=4 (3 rows), id=12 (3 rows))");
}

// Covers the wording around the examples: singular or plural key, the tie order, and the limit of
// five examples. The tail appears only from the sixth combination on, so a list of exactly five
// ends without one.
TEST(DescribeRepeats, ExamplesTailSingularAndOrder) {
    struct Case {
        const char* what;
        Column ids;
        const char* sentence;
    };
    const Case cases[] = {
        {"one pair: singular key, plural rows", repeated_ids({{3, 2}, {4, 1}}),
         "variable(s) id do not uniquely identify observations in the master data (2 rows share "
         "1 repeated key; e.g. id=3 (2 rows))"},
        {"equal counts keep the key order", repeated_ids({{9, 2}, {5, 3}, {2, 3}}),
         "variable(s) id do not uniquely identify observations in the master data (8 rows share "
         "3 repeated keys; e.g. id=2 (3 rows), id=5 (3 rows), id=9 (2 rows))"},
        {"five combinations: no tail", repeated_ids({{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}),
         "variable(s) id do not uniquely identify observations in the master data (10 rows share "
         "5 repeated keys; e.g. id=1 (2 rows), id=2 (2 rows), id=3 (2 rows), id=4 (2 rows), "
         "id=5 (2 rows))"},
        {"six combinations: one more",
         repeated_ids({{6, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}),
         "variable(s) id do not uniquely identify observations in the master data (12 rows share "
         "6 repeated keys; e.g. id=1 (2 rows), id=2 (2 rows), id=3 (2 rows), id=4 (2 rows), "
         "id=5 (2 rows), and 1 more)"},
        {"a repeated missing key, shown last among equals", doubles({NA, 1, NA, 1, 2}),
         "variable(s) id do not uniquely identify observations in the master data (4 rows share "
         "2 repeated keys; e.g. id=1.0 (2 rows), id=nan (2 rows))"},
    };
    // The side name is passed through into the sentence, so these cases expect master where the
    // worked sentence expects using.
    for (const Case& c : cases)
        EXPECT_EQ(describe_repeats(one_key("id", c.ids), ID, "master"), c.sentence) << c.what;
}

TEST(DescribeRepeats, CommasInCountsButNotInExampleRows) {
    // One key on 1204 rows and 36 keys on 2 rows each give 1204 + 72 = 1276 rows over 37 keys.
    // Five are shown as examples, which leaves the 32 of the tail.
    std::vector<std::pair<int64_t, int>> runs = {{0, 1204}};
    for (int64_t k = 1; k <= 36; ++k) runs.push_back({k, 2});
    const Frame frame = one_key("id", repeated_ids(runs));
    const std::string sentence = describe_repeats(frame, ID, "master");
    // The totals carry thousands separators but the row count beside an example does not, so 1,276
    // and 1204 stand in the same sentence.
    EXPECT_NE(sentence.find("(1,276 rows share 37 repeated keys; e.g. id=0 (1204 rows), id=1 (2 "
                            "rows)"),
              std::string::npos)
        << sentence;
    EXPECT_NE(sentence.find(", and 32 more)"), std::string::npos) << sentence;
}

// Repeats are counted on the whole combination. The year 2019 is on all three rows, yet only the
// pair of 17 and 2019 occurs twice, so the row with id 3 is not a repeat.
TEST(DescribeRepeats, SeveralKeysAndFloatingKeys) {
    Frame frame;
    frame.set("id", ints({17, 17, 3}));
    frame.set("year", ints({2019, 2019, 2019}));
    EXPECT_NE(
        describe_repeats(frame, {"id", "year"}, "using").find("e.g. id=17, year=2019 (2 rows)"),
        std::string::npos);
    Frame floats;
    floats.set("id", doubles({17, 17}));
    floats.set("year", doubles({2019, 2019}));
    const std::string sentence = describe_repeats(floats, {"id", "year"}, "using");
    // The variables are joined by a space at the start of the sentence but by a comma inside an
    // example, and float keys print with their .0 there.
    EXPECT_EQ(sentence.rfind("variable(s) id year do not", 0), 0u);
    EXPECT_NE(sentence.find("e.g. id=17.0, year=2019.0 (2 rows)"), std::string::npos);
}

// The unmatched keys of each side, as merge hands them over.
struct Unmatched {
    Frame master, other;
};

// An absent optional makes a missing key, and an empty list makes a side that has the key column
// but no rows.
Unmatched text_keys(const std::vector<std::optional<std::string>>& master,
                    const std::vector<std::optional<std::string>>& other) {
    return {one_key("id", texts(master)), one_key("id", texts(other))};
}

TEST(ExplainUnmatched, TheWorkedSpacesNote) {
    // The last argument below is the number of keys that did match. With 5 the closing note that
    // nothing matched cannot appear, so the space note stands alone.
    const Unmatched u = text_keys({"A12 "}, {"A12"});
    EXPECT_EQ(explain_unmatched(u.master, u.other, ID, 5),
              std::vector<std::string>{"    note: 1 unmatched key would match if leading or "
                                       "trailing spaces were removed (e.g. id='A12 ' vs "
                                       "id='A12')."});
}

// A pair is reported under spaces when trimming alone makes it equal, and under capitals when
// letter case must be ignored too, whether or not there are spaces to trim. The capitals note says
// more even when no space note comes before it. Counts are of distinct keys, not rows, and the
// example is the first pair found.
TEST(ExplainUnmatched, WhichNoteAKeyLandsIn) {
    struct Case {
        const char* what;
        Unmatched keys;
        int64_t matched;
        std::vector<std::string> lines;
    };
    // This line needs a matched count of zero and unmatched rows on both sides, and it comes after
    // the other notes. A side without rows has nothing to compare, so no advice is given then.
    const std::string nothing =
        "    note: nothing matched. Check that the key means the same thing in both files: "
        "compare a few values with `list` in each.";
    const Case cases[] = {
        {"capital letters only, with the word more",
         text_keys({"abc"}, {"ABC"}),
         1,
         {"    note: 1 more unmatched key would match if capital letters were ignored (e.g. "
          "id='abc' vs id='ABC')."}},
        {"spaces and capitals together count as capitals",
         text_keys({" ABC"}, {"abc"}),
         1,
         {"    note: 1 more unmatched key would match if capital letters were ignored (e.g. "
          "id=' ABC' vs id='abc')."}},
        {"one master key on two rows is one pair",
         text_keys({"A12 ", "A12 "}, {"A12"}),
         1,
         {"    note: 1 unmatched key would match if leading or trailing spaces were removed (e.g. "
          "id='A12 ' vs id='A12')."}},
        {"the first using row is the partner",
         text_keys({" A12"}, {"A12", "A12  "}),
         1,
         {"    note: 1 unmatched key would match if leading or trailing spaces were removed (e.g. "
          "id=' A12' vs id='A12')."}},
        {"both notes and nothing matched last",
         text_keys({"a ", "b", "x"}, {"a", "B"}),
         0,
         {"    note: 1 unmatched key would match if leading or trailing spaces were removed (e.g. "
          "id='a ' vs id='a').",
          "    note: 1 more unmatched key would match if capital letters were ignored (e.g. "
          "id='b' vs id='B').",
          nothing}},
        {"plural counts",
         text_keys({"a ", "b ", "c"}, {"a", "b"}),
         3,
         {"    note: 2 unmatched keys would match if leading or trailing spaces were removed (e.g. "
          "id='a ' vs id='a')."}},
        {"unicode spaces and case",
         text_keys({"\u00e9t\u00e9\u00a0"}, {"\u00c9T\u00c9"}),
         1,
         {"    note: 1 more unmatched key would match if capital letters were ignored (e.g. "
          "id='\u00e9t\u00e9\\xa0' vs id='\u00c9T\u00c9')."}},
        {"nothing matched needs unmatched rows on both sides", text_keys({"x"}, {}), 0, {}},
        {"no unmatched rows at all", text_keys({}, {}), 0, {}},
        {"missing keys never pair", text_keys({std::nullopt, "q"}, {"p"}), 0, {nothing}},
    };
    // The whole vector is compared, so an extra note or a changed order of notes fails the case as
    // well.
    for (const Case& c : cases)
        EXPECT_EQ(explain_unmatched(c.keys.master, c.keys.other, ID, c.matched), c.lines) << c.what;
}

// Spaces and capitals have no meaning for number keys, so with some matches there is no note at
// all. With none matched, the single line left is the general advice.
TEST(ExplainUnmatched, NumberKeysNeverGiveTheSpaceOrCapitalNotes) {
    const Frame master = one_key("id", doubles({1, 2}));
    const Frame other = one_key("id", doubles({3}));
    EXPECT_EQ(explain_unmatched(master, other, ID, 4), std::vector<std::string>{});
    EXPECT_EQ(explain_unmatched(master, other, ID, 0).size(), 1u);
}

// The text key differs by a trailing space while the year is equal, and the example prints both
// keys on both sides so that the user can find the rows.
TEST(ExplainUnmatched, SeveralKeysShowEveryKeyOfThePair) {
    Frame master, other;
    master.set("id", texts({"A12 "}));
    master.set("year", ints({2019}));
    other.set("id", texts({"A12"}));
    other.set("year", ints({2019}));
    EXPECT_EQ(explain_unmatched(master, other, {"id", "year"}, 1),
              std::vector<std::string>{"    note: 1 unmatched key would match if leading or "
                                       "trailing spaces were removed (e.g. id='A12 ', year=2019 "
                                       "vs id='A12', year=2019)."});
    // The number key must agree for the pair to count.
    other.set("year", ints({2020}));
    // With the years apart, trimming id would no longer make the two rows match, so the pair must
    // not be promised. The matched count of 1 keeps the general advice away, which leaves an empty
    // result.
    EXPECT_EQ(explain_unmatched(master, other, {"id", "year"}, 1), std::vector<std::string>{});
}

TEST(ListUnmatched, DistinctKeysPerSideWithTail) {
    // Eight rows hold seven distinct keys, because 7 occurs twice. They are listed in order of
    // first appearance and not sorted, so 7 leads; five are shown and 5 and 6 make up the 2 more.
    const Frame master = one_key("id", ints({7, 1, 7, 2, 3, 4, 5, 6}));
    // A side with no rows still gets its own line, reading none with no count, so the result keeps
    // one line for each side.
    const Frame none = one_key("id", ints({}));
    EXPECT_EQ(list_unmatched(master, none, ID),
              (std::vector<std::string>{
                  "    keys only in the master data (7): id=7, id=1, id=2, id=3, id=4, and 2 more",
                  "    keys only in the using data: none"}));
    // The two rows share an id but differ in year, so they are two keys. Element 1 of the result
    // is the line for the using data.
    Frame pairs;
    pairs.set("id", ints({1, 1}));
    pairs.set("year", ints({2019, 2020}));
    EXPECT_EQ(list_unmatched(pairs, pairs, {"id", "year"})[1],
              "    keys only in the using data (2): id=1, year=2019, id=1, year=2020");
}

TEST(ListUnmatched, CountsOverAThousandCarryCommas) {
    std::vector<int64_t> ids;
    for (int64_t i = 0; i < 1204; ++i) ids.push_back(i);
    const Frame many = one_key("id", ints(ids));
    // Both numbers in the line carry separators: 1,204 distinct keys less the five shown leaves
    // 1,199.
    EXPECT_EQ(list_unmatched(many, many, ID)[0],
              "    keys only in the master data (1,204): id=0, id=1, id=2, id=3, id=4, and 1,199 "
              "more");
}

}  // namespace
}  // namespace quobel::testing
