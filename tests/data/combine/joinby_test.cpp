// joinby and cross: the rows of each kind of join in their order, the "_using" names, the
// labels a file brings, the notes and returned texts, and the refusals in their order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../data_session.h"

namespace quobel::testing {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class CombineFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test programs running side by side out of each
        // other's folders.
        folder_ = fs::temp_directory_path() /
                  ("quobel-joinby-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    // gtest calls this even when an ASSERT has ended the test early, so the folder goes away in
    // that case too.
    void TearDown() override { fs::remove_all(folder_); }

    // Saves the frame with its labels as a .dta file and returns the path without ".dta".
    std::string save(const std::string& name, const Frame& frame,
                     const std::map<std::string, std::string>& variable_labels = {},
                     const std::map<std::string, ValueLabels>& value_labels = {}) {
        // A separate session does the writing, so none of the file's data or labels can reach the
        // session under test except through the file.
        Session writer;
        writer.df = frame;
        writer.variable_labels = variable_labels;
        writer.value_labels = value_labels;
        const std::string path = (folder_ / name).string();
        // The extension is given here but is absent from the returned path, so joinby and cross
        // have to add it themselves to find the file.
        writer.run("save \"" + path + ".dta\"");
        return path;
    }

    // Writes the text as a comma-separated file and returns its path.
    std::string save_csv(const std::string& name, const std::string& text) {
        const fs::path path = folder_ / (name + ".csv");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a command reads it.
        std::ofstream(path) << text;
        return path.string();
    }

    fs::path folder_;
};

// The ids are unsorted, so that results in master order differ from results sorted by key. Id 1
// occurs twice, id 4 has no partner in other(), and x occurs in both frames, which brings about
// x_using.
Frame master() {
    Frame df;
    df.set("id", ints({2, 1, 4, 1}));
    df.set("x", ints({10, 20, 30, 40}));
    df.set("z", ints({7, 8, 9, 10}));
    return df;
}

// Id 1 occurs twice here as well, giving 2 x 2 pairs with the master, and id 3 has no partner
// there. The column x holds doubles where the master has integers, so the types tell the two apart
// after a join.
Frame other() {
    Frame df;
    df.set("id", ints({1, 1, 2, 3}));
    df.set("y", texts({"a", "b", "c", "d"}));
    df.set("x", doubles({1, 2, 3, 4}));
    df.set("k", doubles({1, 2, 1, 2}));
    return df;
}

// These are the rows of other() without k, which is why k is absent from the joined results. The
// decimals in x make it read back as float64.
const char* other_csv = "id,y,x\n1,a,1.0\n1,b,2.0\n2,c,3.0\n3,d,4.0\n";

std::string frame_text(const Frame& df) {
    std::string out;
    for (const std::string& name : df.names()) out += name + ": " + shown(df.column(name)) + "\n";
    return out;
}

// Reference orders: pandas 1.5.3 merge(on=["id"], how=..., suffixes=("", "_using")) of the
// same frames for inner, left and right; the outer join is sorted by the keys.
TEST_F(CombineFiles, JoinbyRowsOfEachKindInTheirOrder) {
    const std::string file = save_csv("other", other_csv);
    struct Case {
        const char* option;
        const char* rows;
        const char* how;
        const char* text;
    };
    // In master order the rows find 1, 2, 0 and 2 partners, so the inner join has 5 rows. Keeping
    // id 4 of the master or id 3 of the file gives 6, keeping both gives 7. Once id 3 is kept, x
    // and z need a missing value and become float64. The right join follows the file's rows,
    // taking the master's partners of each in turn; the outer join is sorted by id with the
    // master's order inside each id. MASTER in capitals shows that case does not matter in the
    // option.
    const Case cases[] = {
        {"",
         "id: int64 2 1 1 1 1\nx: int64 10 20 20 40 40\nz: int64 7 8 8 10 10\n"
         "y: object 'c' 'a' 'b' 'a' 'b'\nx_using: float64 3.0 1.0 2.0 1.0 2.0\n",
         "inner", "(4 observations joined into 5)"},
        {", unmatched(none)",
         "id: int64 2 1 1 1 1\nx: int64 10 20 20 40 40\nz: int64 7 8 8 10 10\n"
         "y: object 'c' 'a' 'b' 'a' 'b'\nx_using: float64 3.0 1.0 2.0 1.0 2.0\n",
         "inner", "(4 observations joined into 5)"},
        {", unmatched(MASTER)",
         "id: int64 2 1 1 4 1 1\nx: int64 10 20 20 30 40 40\nz: int64 7 8 8 9 10 10\n"
         "y: object 'c' 'a' 'b' NA 'a' 'b'\nx_using: float64 3.0 1.0 2.0 NA 1.0 2.0\n",
         "left", "(4 observations joined into 6)"},
        {", unmatched(using)",
         "id: int64 1 1 1 1 2 3\nx: float64 20.0 40.0 20.0 40.0 10.0 NA\n"
         "z: float64 8.0 10.0 8.0 10.0 7.0 NA\ny: object 'a' 'a' 'b' 'b' 'c' 'd'\n"
         "x_using: float64 1.0 1.0 2.0 2.0 3.0 4.0\n",
         "right", "(4 observations joined into 6)"},
        {", unmatched(both)",
         "id: int64 1 1 1 1 2 3 4\nx: float64 20.0 20.0 40.0 40.0 10.0 NA 30.0\n"
         "z: float64 8.0 8.0 10.0 10.0 7.0 NA 9.0\ny: object 'a' 'b' 'a' 'b' 'c' 'd' NA\n"
         "x_using: float64 1.0 2.0 1.0 2.0 3.0 4.0 NA\n",
         "outer", "(4 observations joined into 7)"},
    };
    for (const Case& c : cases) {
        Session session;
        session.df = master();
        const std::string line = "joinby id using \"" + file + "\"" + c.option;
        const Outcome outcome = run_line(session, line);
        ASSERT_EQ(outcome.error, "") << line;
        EXPECT_EQ(outcome.text, c.text) << line;
        EXPECT_EQ(frame_text(*session.df), c.rows) << line;
        // pandas gathers an inner join's rows key by key: the master's order is put back.
        const std::string merge = std::string(".merge(other, on=['id'], how=\"") + c.how +
                                  "\", suffixes=(\"\", \"_using\"))";
        // In the inner note, the stable sort on __row__ restores the master's order while partners
        // of one master row keep theirs. The comparison needs std::string on one side, since two
        // const char pointers would be compared by address.
        EXPECT_EQ(
            outcome.notes,
            (std::vector<std::string>{
                "other = pd.read_csv(\"" + file + "\")",
                c.how == std::string("inner")
                    ? "df = df.assign(__row__=range(len(df)))" + merge +
                          ".sort_values(\"__row__\", kind=\"stable\").drop(columns=\"__row__\")"
                          ".reset_index(drop=True)"
                    : "df = df" + merge}))
            << line;
    }
}

TEST_F(CombineFiles, JoinbyPairsEveryPartnerAndCountsWithSeparators) {
    Frame many;
    std::vector<int64_t> ids(1500, 7), values(1500);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int64_t>(i);
    many.set("id", ints(ids));
    many.set("v", ints(values));
    const std::string file = save("many", many);
    Frame ten;
    // Nine rows with id 7 each meet all 1,500 rows of the file: 9 x 1,500 = 13,500. Id 8 has no
    // partner and drops out, as unmatched rows are not kept by default.
    ten.set("id", ints({7, 7, 7, 7, 7, 7, 7, 7, 7, 8}));
    Session session;
    session.df = ten;
    EXPECT_EQ(run_line(session, "joinby id using " + file).text,
              "(10 observations joined into 13,500)");
    // Two master rows and three using rows of one id give six rows.
    Frame two;
    two.set("id", ints({5, 5}));
    two.set("m", ints({1, 2}));
    session.df = two;
    ASSERT_EQ(
        run_line(session, "joinby id using " + save_csv("three", "id,u\n5,1\n5,2\n5,3\n")).error,
        "");
    // All partners of the first master row come before those of the second, in the order of the
    // file.
    EXPECT_EQ(frame_text(*session.df),
              "id: int64 5 5 5 5 5 5\nm: int64 1 1 1 2 2 2\nu: int64 1 2 3 1 2 3\n");
}

TEST_F(CombineFiles, JoinbyTakesOverLabelsWithoutReplacingTheMasters) {
    // The labels cover three situations: a key (id), variables found only in the file (y, k) and a
    // name that both sides have (x).
    const std::string file =
        save("other", other(), {{"id", "Person"}, {"y", "Letter"}, {"x", "X"}},
             {{"k", {{1.0, "Alpha"}}}, {"x", {{1.0, "one"}}}, {"id", {{1.0, "first"}}}});
    Session session;
    session.df = master();
    // The master's own label for id must win over the file's "Person". It has no value labels for
    // id, so the file's set for that key is still taken over.
    session.variable_labels = {{"id", "Identifier"}};
    ASSERT_EQ(run_line(session, "joinby id using " + file).error, "");
    // Labels come with the keys and the file's own variables, never onto a variable whose
    // values are the master's (x), nor onto the renamed x_using.
    EXPECT_EQ(session.variable_labels,
              (std::map<std::string, std::string>{{"id", "Identifier"}, {"y", "Letter"}}));
    EXPECT_EQ(session.value_labels.count("k"), 1u);
    EXPECT_EQ(session.value_labels.count("id"), 1u);
    EXPECT_EQ(session.value_labels.count("x"), 0u);
    EXPECT_EQ(session.value_labels.count("x_using"), 0u);
}

TEST_F(CombineFiles, JoinbyRefusalsInTheirOrder) {
    const std::string file = save("other", other());
    Frame clash = other();
    // The master's x makes the join rename the file's x to x_using, a name this file already uses.
    clash.set("x_using", ints({0, 0, 0, 0}));
    const std::string clashing = save("clash", clash);
    // With id, x and z as keys only z is named, because x is in the file. A bare unmatched gets
    // the same answer as an unknown value.
    const std::pair<std::string, std::string> cases[] = {
        {"joinby id", "joinby keyvars using \"file.dta\""},
        {"joinby using " + file, "joinby needs the key variable(s)"},
        {"joinby nosuch using " + file, "variable nosuch not found"},
        {"joinby id using " + file + "_none", "file " + file + "_none not found"},
        {"joinby id z using " + file, "key variable(s) z not in the using file"},
        {"joinby id x z using " + file, "key variable(s) z not in the using file"},
        {"joinby id using " + file + ", unmatched(all)",
         "unmatched() takes none, both, master or using"},
        {"joinby id using " + file + ", unmatched",
         "unmatched() takes none, both, master or using"},
        {"joinby id using " + clashing, "variable x_using already defined"},
        {"joinby id if x > 1 using " + file, "joinby does not take if or in"},
        {"joinby id using " + file + ", keep(1)",
         "option keep not allowed; joinby takes unmatched"},
    };
    for (const auto& [line, message] : cases) {
        Session session;
        session.df = master();
        EXPECT_EQ(run_line(session, line).error, message) << line;
        // Each refusal must leave the master as it was, including those found only after the using
        // file is looked at.
        EXPECT_EQ(frame_text(*session.df), frame_text(master())) << line;
    }
}

TEST_F(CombineFiles, CrossPairsEveryObservationMasterFirst) {
    Frame four;
    four.set("u", texts({"p", "q", "r", "s"}));
    const std::string file = save("four", four, {{"u", "Letter"}});
    Frame three;
    three.set("a", ints({1, 2, 3}));
    Session session;
    session.df = three;
    const Outcome outcome = run_line(session, "cross using \"" + file + "\"");
    ASSERT_EQ(outcome.error, "");
    // The text gives master rows times file rows, 3 x 4, and the result runs through all four
    // letters for one value of a before going to the next.
    EXPECT_EQ(outcome.text, "(3 x 4 = 12 observations)");
    // Reference order: pandas 1.5.3 merge(how="cross").
    EXPECT_EQ(frame_text(*session.df),
              "a: int64 1 1 1 1 2 2 2 2 3 3 3 3\n"
              "u: object 'p' 'q' 'r' 's' 'p' 'q' 'r' 's' 'p' 'q' 'r' 's'\n");
    EXPECT_EQ(session.variable_labels.at("u"), "Letter");
    EXPECT_EQ(outcome.notes, (std::vector<std::string>{"other = pd.read_stata(\"" + file +
                                                           ".dta\", convert_categoricals=False)",
                                                       "df = df.merge(other, how='cross')"}));
}

TEST_F(CombineFiles, CrossRefusals) {
    Frame shared;
    // The master has z and id but not q, so only those two are reported, in the order of the
    // file's columns and not of the master's, where id comes first.
    shared.set("z", ints({1}));
    shared.set("q", ints({1}));
    shared.set("id", ints({1}));
    const std::string file = save("shared", shared);
    const std::pair<std::string, std::string> cases[] = {
        {"cross", "cross using \"file.dta\""},
        {"cross using " + file, "both files have z id; cross needs different variable names"},
        {"cross using " + file + "_none", "file " + file + "_none not found"},
        {"cross in 1/2 using " + file, "cross does not take if or in"},
    };
    for (const auto& [line, message] : cases) {
        Session session;
        session.df = master();
        EXPECT_EQ(run_line(session, line).error, message) << line;
        EXPECT_EQ(frame_text(*session.df), frame_text(master())) << line;
    }
    // This session has no data, and the file does exist, so the refusal comes from the empty
    // session alone.
    Session empty;
    EXPECT_EQ(run_line(empty, "cross using " + file).error, "no variables defined");
    EXPECT_EQ(run_line(empty, "joinby id using " + file).error, "no variables defined");
}

TEST_F(CombineFiles, ThePathInTheNoteIsAPythonLiteral) {
    Frame one;
    // The name u does not occur in the master, as cross refuses shared names.
    one.set("u", ints({1}));
    // The apostrophe would end a Python literal in single quotes; inside the double quotes
    // expected in the note it can stand unescaped.
    const std::string file = save("it's", one);
    Session session;
    session.df = master();
    const Outcome outcome = run_line(session, "cross using \"" + file + "\"");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.notes.front(),
              "other = pd.read_stata(\"" + file + ".dta\", convert_categoricals=False)");
}

}  // namespace
}  // namespace quobel::testing
