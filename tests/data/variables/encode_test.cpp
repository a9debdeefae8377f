// encode and decode: the levels in code-point order of the stripped texts, the codes and
// labels they carry, the labels read back by decode, their notes and their refusals.
#include <gtest/gtest.h>

#include "../data_session.h"

namespace quobel::testing {
namespace {

// The source becomes column s, is encoded into n, and is then compared with itself to show that
// encoding leaves it alone.
struct EncodeCase {
    Column source;
    const char* codes;   // the new column
    ValueLabels labels;  // its value labels
    const char* text;
};

// The levels match Python's sorted({str(v).strip() for v in values} - {""}) (python3).
TEST(Encode, NumbersTheStrippedTextsInCodePointOrder) {
    // Capital letters come before small ones in code-point order, so Banana is 1 and apple is 2.
    // In the mixed column the texts are 1, 1, 2.5 and 1.0, which sort as 1, 1.0, 2.5 and give the
    // codes 1 1 3 2. Blank and missing cells get no code. Some literals are split before the
    // letter a because it is a hex digit and would otherwise be read as part of the escape.
    const std::vector<EncodeCase> cases = {
        {texts({"apple", "Banana", "cherry"}),
         "float64 2.0 1.0 3.0",
         {{1.0, "Banana"}, {2.0, "apple"}, {3.0, "cherry"}},
         "s: 3 categories numbered 1 to 3"},
        // Python's white space goes (the no-break space too); the zero-width space stays.
        {texts({" a", "a ",
                "\xc2\xa0"
                "a\t",
                "", "  ", std::nullopt,
                "\xe2\x80\x8b"
                "a"}),
         "float64 1.0 1.0 1.0 NA NA NA 2.0",
         {{1.0, "a"},
          {2.0,
           "\xe2\x80\x8b"
           "a"}},
         "s: 2 categories numbered 1 to 2"},
        // A whole number and its text are one level; a float keeps its point.
        {objects({I(1), T("1"), F(2.5), F(1.0), M()}),
         "float64 1.0 1.0 3.0 2.0 NA",
         {{1.0, "1"}, {2.0, "1.0"}, {3.0, "2.5"}},
         "s: 3 categories numbered 1 to 3"},
        {texts({"", std::nullopt, " "}), "float64 NA NA NA", {}, "s: 0 categories numbered 1 to 0"},
    };
    for (const EncodeCase& c : cases) {
        Session session;
        session.df = Frame();
        session.df->set("s", c.source);
        const Outcome outcome = run_line(session, "encode s, generate(n)");
        ASSERT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_EQ(shown(session.df->column("n")), c.codes);
        // The lookup with at() demands an entry for n even when there are no levels, where it must
        // be present and empty.
        EXPECT_EQ(session.value_labels.at("n"), c.labels);
        EXPECT_EQ(shown(session.df->column("s")), shown(c.source));
    }
}

TEST(Encode, CopiesTheVariableLabelAndNotesTheMapping) {
    Session session;
    session.df = Frame();
    session.df->set("state", texts({"Kerala", "Goa"}));
    session.df->set("x", doubles({1, 2}));
    session.variable_labels["state"] = "State of residence";
    // The option replace is accepted although st is new, and the result still goes last, not
    // beside its source.
    const Outcome outcome = run_line(session, "encode state, generate(st) replace");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(names_of(*session.df), "state x st");
    EXPECT_EQ(session.label_of("st"), "State of residence");
    // The mapping lives only in the value labels of the new variable; encode defines no named
    // label set and records no use of one.
    EXPECT_TRUE(session.label_sets.empty());
    EXPECT_TRUE(session.label_uses.empty());
    // Dropping the missing cells first keeps them from becoming texts such as nan. Their rows are
    // absent from forms, so the assignment by index leaves them missing, and blank texts end up
    // missing because the empty level has no code. The + 1 makes the codes start at 1.
    EXPECT_EQ(outcome.notes,
              (std::vector<std::string>{
                  "forms = df[\"state\"].dropna().astype(str).str.strip()",
                  "codes = {level: i + 1 for i, level in enumerate(sorted(set(forms) - {\"\"}))}",
                  "df[\"st\"] = forms.map(codes)"}));
}

TEST(Encode, CountsWithThousandsSeparators) {
    std::vector<std::optional<std::string>> values;
    // The texts v0 to v1233 are all different, which gives 1,234 levels. The separator must appear
    // both in the count and in the highest code.
    for (int i = 0; i < 1234; ++i) values.push_back("v" + std::to_string(i));
    Session session;
    session.df = Frame();
    session.df->set("s", texts(values));
    EXPECT_EQ(run_line(session, "encode s, generate(n)").text,
              "s: 1,234 categories numbered 1 to 1,234");
}

// The names are chosen for the wildcards: s* matches two variables and sb* just one. The number
// and the bool both count as numeric for encode.
Frame two_texts() {
    Frame df;
    df.set("sa", texts({"a", "b"}));
    df.set("sb", texts({"c", "d"}));
    df.set("num", doubles({1, 2}));
    df.set("flag", bools({1, 0}));
    return df;
}

struct RefusalCase {
    const char* line;
    const char* message;
};

// Shared by both commands. With `labelled`, num carries a value label, so that decode gets past
// its check for labels and reaches the refusal under test; encode runs without any.
void expect_refusals(const std::vector<RefusalCase>& cases, bool labelled) {
    for (const RefusalCase& c : cases) {
        Session session;
        session.df = two_texts();
        if (labelled) session.value_labels["num"] = {{1.0, "one"}};
        const Outcome outcome = run_line(session, c.line);
        EXPECT_EQ(outcome.error, c.message) << c.line;
        EXPECT_EQ(names_of(*session.df), "sa sb num flag") << c.line;
        // The number of labelled variables must be what it was before, so a refused line may not
        // leave labels for a variable it never made.
        EXPECT_EQ(session.value_labels.size(), labelled ? 1u : 0u) << c.line;
    }
}

TEST(Encode, Refusals) {
    // A generate without brackets and one with empty brackets are treated as if the option had not
    // been given. The wildcard s* is refused after expansion, because it stands for two variables.
    expect_refusals(
        {
            {"encode sa sb, generate(n)", "encode takes one variable at a time"},
            {"encode s*, generate(n)", "encode takes one variable at a time"},
            {"encode, generate(n)", "encode takes one variable at a time"},
            {"encode sa", "encode requires generate(newvar)"},
            {"encode sa, generate", "encode requires generate(newvar)"},
            {"encode sa, generate()", "encode requires generate(newvar)"},
            {"encode sa, generate(sb)", "variable sb already defined"},
            {"encode num, generate(n)", "num is already numeric"},
            {"encode flag, generate(n)", "flag is already numeric"},
            {"encode nosuch, generate(n)", "variable nosuch not found"},
            {"encode sa if num == 1, generate(n)", "encode does not take if or in"},
        },
        false);
}

// The limit of one variable applies to the matches and not to how the name was typed.
TEST(Encode, AWildcardOfOneVariableIsAccepted) {
    Session session;
    session.df = two_texts();
    EXPECT_EQ(run_line(session, "encode sb*, generate(n)").text,
              "sb: 2 categories numbered 1 to 2");
}

TEST(Decode, LabelsOfTheCodesAndMissingForTheRest) {
    Session session;
    session.df = Frame();
    session.df->set("x", ints({1, 2, 3, 1}));
    // The negative zero must find the label of 0.0, as the two compare equal. The 3 has no label
    // in this variable's own mapping, although x has one for it, so it becomes missing like the
    // NA.
    session.df->set("y", doubles({3, NA, 1, -0.0}));
    session.value_labels["x"] = {{1.0, "one"}, {3.0, "it's"}};
    session.value_labels["y"] = {{0.0, "zero"}, {1.0, "a\tb"}};
    Outcome outcome = run_line(session, "decode x, generate(xt)");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text, "");
    // The code 2 has no label and turns into a missing value, not into the text 2.
    EXPECT_EQ(shown(session.df->column("xt")), "object 'one' NA 'it's' 'one'");
    // The labels are written as Python literals: a text with an apostrophe is put in double
    // quotes, the others in single ones.
    EXPECT_EQ(outcome.notes, (std::vector<std::string>{"labels = {1.0: 'one', 3.0: \"it's\"}",
                                                       "df[\"xt\"] = df[\"x\"].map(labels)"}));
    outcome = run_line(session, "decode y, generate(yt)");
    EXPECT_EQ(shown(session.df->column("yt")), "object NA NA 'a\tb' 'zero'");
    // The column holds a real tab, but the recorded line must show it as the escape \t to remain
    // one readable line of Python.
    EXPECT_EQ(outcome.notes.front(), "labels = {0.0: 'zero', 1.0: 'a\\tb'}");
    EXPECT_EQ(names_of(*session.df), "x y xt yt");
    // The new column is plain text, so it takes over neither the value labels nor a variable
    // label.
    EXPECT_EQ(session.value_labels.count("xt"), 0u);
    EXPECT_EQ(session.label_of("xt"), "");
}

// The round trip does not restore the original exactly. " Goa" and "Goa" share code 1 and both
// come back without spaces, while the empty text, the blank and the missing cell all come back as
// missing.
TEST(Decode, GivesBackWhatEncodeStripped) {
    Session session;
    session.df = Frame();
    session.df->set("s", texts({" Goa", "Kerala ", std::nullopt, "", " ", "Goa"}));
    ASSERT_EQ(run_line(session, "encode s, generate(n)").error, "");
    ASSERT_EQ(run_line(session, "decode n, generate(back)").error, "");
    EXPECT_EQ(shown(session.df->column("back")), "object 'Goa' 'Kerala' NA NA NA 'Goa'");
}

TEST(Decode, Refusals) {
    // Here only num has labels, so flag shows the refusal of an unlabelled variable. Unlike
    // encode, decode does not accept replace.
    expect_refusals(
        {
            {"decode num sa, generate(t)", "decode takes one variable at a time"},
            {"decode num", "decode requires generate(newvar)"},
            {"decode num, generate", "decode requires generate(newvar)"},
            {"decode num, generate(sa)", "variable sa already defined"},
            {"decode flag, generate(t)", "flag has no value label; nothing to decode"},
            {"decode num in 1, generate(t)", "decode does not take if or in"},
            {"decode num, generate(t) replace",
             "option replace not allowed; decode takes generate"},
        },
        true);
}

TEST(Decode, RefusesAVariableWhoseLabelsWereRemoved) {
    Session session;
    session.df = two_texts();
    ASSERT_EQ(run_line(session, "label define yes 1 \"Yes\"").error, "");
    ASSERT_EQ(run_line(session, "label values num yes").error, "");
    // The dot detaches the label set from num, after which decode must treat the variable as if it
    // had never been labelled.
    ASSERT_EQ(run_line(session, "label values num .").error, "");
    EXPECT_EQ(run_line(session, "decode num, generate(t)").error,
              "num has no value label; nothing to decode");
    // An entry that is present but empty counts as no label too, so decode has to look at the
    // contents and not merely at whether the key exists.
    session.value_labels["num"] = {};
    EXPECT_EQ(run_line(session, "decode num, generate(t)").error,
              "num has no value label; nothing to decode");
}

}  // namespace
}  // namespace quobel::testing
