// append: pieces stacked in order with the union of their variables, the marker, keep(),
// labels taken file by file, and the refusals.
#include <gtest/gtest.h>

#include "../combining_session.h"

namespace quobel::testing {
namespace {

// Runs one append line through data::append_using; the files the line may name are given as frames
// under their names.
Outcome append(Session& session, const std::string& line, const UsingFiles& files) {
    return run_with(data::append_using, session, line, files);
}

// Three pieces with different variables and kinds.
UsingFiles waves() {
    // The first piece brings whole incomes to meet the doubles of first(), and a region with one
    // missing value.
    UsingFiles files;
    Frame second;
    second.set("income", ints({200, 210}));
    second.set("id", ints({4, 5}));
    second.set("region", texts({"north", std::nullopt}));
    files.add("w2.dta", second, {{"income", "Income, wave 2"}, {"region", "Region"}},
              {{"region", {{std::string("north"), "N"}}}});
    Frame third;
    third.set("id", doubles({6}));
    third.set("score", Column(std::vector<int8_t>{7}));
    // w3.dta labels region without holding that variable, and its text differs from w2.dta's,
    // which shows which file's label is taken.
    files.add("w3.dta", third, {{"region", "Region, wave 3"}, {"score", "Score"}});
    return files;
}

Frame first() {
    Frame df;
    df.set("id", ints({1, 2, 3}));
    df.set("income", doubles({100, 110, 120}));
    return df;
}

TEST(Append, StacksThePiecesWithTheUnionOfTheirVariables) {
    Session session;
    session.df = first();
    session.variable_labels["income"] = "Income";
    const Outcome outcome =
        append(session, "append using \"w2.dta\" \"w3.dta\", generate(wave)", waves());
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text, "(3 observations appended from 2 files)");
    // The marker stands after the variables already in memory and before those the files bring in.
    EXPECT_EQ(names_of(*session.df), "id income wave region score");
    // The whole ids of memory and w2.dta become float64 because w3.dta holds id as double.
    EXPECT_EQ(shown(session.df->column("id")), "float64 1.0 2.0 3.0 4.0 5.0 6.0");
    EXPECT_EQ(shown(session.df->column("income")), "float64 100.0 110.0 120.0 200.0 210.0 NA");
    // Memory is piece 0 and the files count from 1 in the order named, which gives three rows, two
    // rows and one row.
    EXPECT_EQ(shown(session.df->column("wave")), "int64 0 0 0 1 1 2");
    EXPECT_EQ(shown(session.df->column("region")), "object NA NA NA 'north' NA NA");
    // The int8 score becomes float64, since the five rows above it have no score and must hold
    // missing values.
    EXPECT_EQ(shown(session.df->column("score")), "float64 NA NA NA NA NA 7.0");
    // Labels only where a variable had none; the first file's label wins.
    EXPECT_EQ(session.label_of("income"), "Income");
    EXPECT_EQ(session.label_of("region"), "Region");
    EXPECT_EQ(session.label_of("score"), "Score");
    EXPECT_EQ(session.value_labels.at("region"), (ValueLabels{{std::string("north"), "N"}}));
    // The pandas line gives each piece the same number as the marker column does, and
    // convert_categoricals=False makes pandas read the stored values instead of their labels.
    EXPECT_EQ(outcome.notes,
              std::vector<std::string>{
                  "df = pd.concat([df.assign(**{\"wave\": 0}), "
                  "pd.read_stata(\"w2.dta\", convert_categoricals=False).assign(**{\"wave\": 1}), "
                  "pd.read_stata(\"w3.dta\", convert_categoricals=False).assign(**{\"wave\": 2})], "
                  "ignore_index=True)"});
}

TEST(Append, OneFileAndKeepWithTheMarkerLast) {
    Session session;
    session.df = first();
    const Outcome one = append(session, "append using w2.dta", waves());
    ASSERT_EQ(one.error, "");
    EXPECT_EQ(one.text, "(2 observations appended from 1 file)");
    EXPECT_EQ(names_of(*session.df), "id income region");
    EXPECT_EQ(shown(session.df->column("id")), "int64 1 2 3 4 5");

    session.df = first();
    const Outcome kept =
        append(session, "append using \"w2.dta\" \"w3.dta\", keep(region id) generate(w)", waves());
    ASSERT_EQ(kept.error, "");
    // The order follows keep() and not the data, the marker comes last although keep() does not
    // list it, and income goes even though it was in memory.
    EXPECT_EQ(names_of(*session.df), "region id w");
}

TEST(Append, CountsOverAThousand) {
    // 250 rows from a and 1,750 from b make the 2,000 of the message; with the three in memory the
    // frame has 2,003.
    std::vector<int64_t> ids(1750, 1);
    Frame big;
    big.set("id", ints(ids));
    Frame small;
    small.set("id", ints(std::vector<int64_t>(250, 2)));
    UsingFiles files;
    files.add("a", small);
    files.add("b", big);
    Session session;
    session.df = first();
    const Outcome outcome = append(session, "append using \"a\" \"b\"", files);
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text, "(2,000 observations appended from 2 files)");
    EXPECT_EQ(session.df->nrows(), 2003u);
    // The 2s of file a follow the rows in memory: files are stacked in the order named, whatever
    // their size.
    EXPECT_EQ(shown(session.df->column("id")).substr(0, 15), "int64 1 2 3 2 2");
}

TEST(Append, Refusals) {
    UsingFiles files = waves();
    Frame text_income;
    text_income.set("income", texts({"high"}));
    files.add("txt", text_income);
    Frame marked;
    marked.set("wave", ints({9}));
    files.add("marked", marked);
    // Unquoted text after using is read as one file name, so a second name or an in range becomes
    // part of a name that is not found. A variable is refused as already defined whether the
    // marker's name is taken in memory (id) or only in a file (wave in marked).
    const std::pair<const char*, const char*> refusals[] = {
        {"append", "append using \"file.dta\" [ \"another.dta\" ... ]"},
        {"append using w2.dta, generate", "generate() needs a new variable name"},
        {"append using w2.dta, generate()", "generate() needs a new variable name"},
        {"append using w2.dta, generate(id)", "variable id already defined"},
        {"append using w2.dta, keep", "keep() needs variable names in parentheses"},
        {"append using w2.dta, keep(nosuch)", "variable nosuch not found"},
        {"append using w2.dta w3.dta", "file w2.dta w3.dta not found"},
        {"append using \"w2.dta\" \"nofile\"", "file nofile not found"},
        {"append using txt",
         "variable income is double in the data in memory but str in txt; make them the same "
         "kind first with destring or tostring"},
        {"append using \"w2.dta\" \"marked\", generate(wave)",
         "variable wave already defined in marked"},
        {"append income using w2.dta",
         "append takes no variables before using; use keep() to choose them"},
        {"append using w2.dta in 1", "file w2.dta in 1 not found"},
        {"append using w2.dta [fw=id]", "append does not take weights"},
        {"append using w2.dta, clear", "option clear not allowed; append takes generate, keep"},
    };
    for (const auto& [line, message] : refusals) {
        Session session;
        session.df = first();
        const Outcome outcome = append(session, line, files);
        EXPECT_EQ(outcome.error, message) << line;
        EXPECT_EQ(names_of(*session.df), "id income") << line;
        EXPECT_EQ(session.df->nrows(), 3u) << line;
    }
    Session empty;
    // The file exists, but with no data in memory there is nothing to append to, and the line is
    // refused.
    EXPECT_EQ(append(empty, "append using w2.dta", files).error, "no variables defined");
}

TEST(Append, AnEmptyTextColumnTakesTheKindOfItsVariable) {
    Frame blank;
    // A text column with nothing but missing values does not clash with the doubles in memory; its
    // two rows come out as missing numbers.
    blank.set("income", texts({std::nullopt, std::nullopt}));
    UsingFiles files;
    files.add("blank", blank);
    Session session;
    session.df = first();
    ASSERT_EQ(append(session, "append using blank", files).error, "");
    EXPECT_EQ(shown(session.df->column("income")), "float64 100.0 110.0 120.0 NA NA");

    Frame words;
    words.set("income", texts({"high"}));
    files.add("words", words);
    session.df = first();
    // The all-missing column does not settle the kind: income is still double when words brings
    // real text, and that file is the one the message names.
    EXPECT_EQ(append(session, "append using \"blank\" \"words\"", files).error,
              "variable income is double in the data in memory but str in words; make them the "
              "same kind first with destring or tostring");
}

TEST(Append, LabelsOfFilesReadBeforeAFailureStay) {
    Session session;
    session.df = first();
    // The labels of w2.dta are stored before nofile is found to be missing, so the refusal leaves
    // them in the session but adds no rows.
    const Outcome outcome = append(session, "append using \"w2.dta\" \"nofile\"", waves());
    EXPECT_EQ(outcome.error, "file nofile not found");
    EXPECT_EQ(session.label_of("region"), "Region");
    EXPECT_EQ(session.df->nrows(), 3u);
}

}  // namespace
}  // namespace quobel::testing
