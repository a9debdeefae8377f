// recode: reading the rules, applying them to one variable, the pandas conditions they are
// written as, and the command itself: in place or into new variables, its kinds, labels,
// notes and refusals.
#include <gtest/gtest.h>

#include "../data_session.h"
#include "data/recode_rules.h"

namespace quobel::testing {
namespace {

using data::RecodeRule;

// Turns a rule into text so that rules can be compared as strings. A missing new value is NaN,
// which does not equal itself, so it is written as the word nan. Other values carry the six
// decimals of std::to_string, which is why 3 appears as 3.000000.
std::string rule_text(const RecodeRule& rule) {
    std::string out = "[";
    // The text starts as the bracket alone, so a size above 1 means a word is already there and a
    // blank must come before the next. A rule without words gives [].
    for (const std::string& word : rule.specs) out += (out.size() > 1 ? " " : "") + word;
    out +=
        "] = " + (std::isnan(rule.new_value) ? std::string("nan") : std::to_string(rule.new_value));
    // A rule without a label adds nothing, while an empty label would still show as a pair of
    // quotes.
    if (rule.label) out += " \"" + *rule.label + "\"";
    return out;
}

std::vector<std::string> rules_of(const std::string& text) {
    std::vector<std::string> out;
    for (const RecodeRule& rule : data::parse_recode_rules(text)) out.push_back(rule_text(rule));
    return out;
}

TEST(RecodeRules, ReadsGroupsInOrder) {
    EXPECT_EQ(rules_of("(1 2 = 3) (4/6 = 7) (missing = 9) (else = 0)"),
              (std::vector<std::string>{"[1 2] = 3.000000", "[4/6] = 7.000000",
                                        "[missing] = 9.000000", "[else] = 0.000000"}));
    // A group with nothing before "=" has no words.
    EXPECT_EQ(rules_of("(1=2) (3=4) (=5)"),
              (std::vector<std::string>{"[1] = 2.000000", "[3] = 4.000000", "[] = 5.000000"}));
    // A dot and an empty right side both mean a missing new value. A label whose quote is not
    // closed is dropped without an error, and the rule keeps its value 2.
    EXPECT_EQ(rules_of("(1=.) (2=) (3 = 1 \"low\") (4 = 2 \"no close)"),
              (std::vector<std::string>{"[1] = nan", "[2] = nan", "[3] = 1.000000 \"low\"",
                                        "[4] = 2.000000"}));
    // Words after the closing quote of the label are ignored.
    EXPECT_EQ(rules_of("(1 = 2 \"two\" trailing)"),
              (std::vector<std::string>{"[1] = 2.000000 \"two\""}));
    EXPECT_EQ(rules_of("(1 = . \"none\")"), (std::vector<std::string>{"[1] = nan \"none\""}));
}

TEST(RecodeRules, Refusals) {
    // The message quotes the group with its outer blanks trimmed, so "( 1 2 )" is reported as (1
    // 2). One bad group refuses the whole text, even when the other groups are well formed.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"(1 2)", "recode rule (1 2) has no ="},
        {"( 1 2 ) (3=4)", "recode rule (1 2) has no ="},
        {"(1=2", "unclosed ( in a recode rule"},
        {"(1=2) (3=4", "unclosed ( in a recode rule"},
        {"no groups", "recode needs at least one rule"},
        // Text outside the groups is refused rather than dropped: a stray word, or the rest
        // of a label that holds a ")" (which ends its group early).
        {"(1=2) junk (3=4)", "recode rules are written in parentheses: cannot read junk"},
        {"(1 = 2 \"a)b\") (5=6)", "recode rules are written in parentheses: cannot read b\")"},
        {"", "recode needs at least one rule"},
    };
    for (const auto& [text, message] : cases) {
        try {
            data::parse_recode_rules(text);
            // Reached when the parser accepts the text. Without this line a missing refusal would
            // pass unnoticed.
            ADD_FAILURE() << text;
        } catch (const StataError& failure) {
            EXPECT_EQ(std::string(failure.what()), message) << text;
        }
    }
    // A new value that float() cannot read fails as float() does.
    try {
        data::parse_recode_rules("(1=abc)");
        ADD_FAILURE();
    } catch (const UnexpectedError& failure) {
        // This failure has another type than the refusals above and carries the name of the Python
        // exception apart from its message, so both parts are checked.
        EXPECT_EQ(std::string(failure.type_name()) + ": " + failure.what(),
                  "ValueError: could not convert string to float: 'abc'");
    }
}

// One set of rules, the values it is applied to, and the expected column as text, its kind first
// and then a word for each row, with NA for missing.
struct ApplyCase {
    const char* rules;
    std::vector<double> values;
    const char* result;
};

// Takes the rules through the parser and then through apply_recode, so a case covers both steps.
// The result is wrapped in a Column because shown works on columns.
std::string recoded(const char* rules, const std::vector<double>& values) {
    const data::Recoded out = data::apply_recode(values, data::parse_recode_rules(rules));
    return shown(Column(out.result));
}

TEST(RecodeRules, TheFirstRuleThatTakesARowWins) {
    // With (1/5=1) (3/8=2) the value 4 lies in both ranges and takes 1 from the first, 6 is taken
    // by the second, and 9 matches neither and stays as it is. Since else takes missing values
    // too, a missing rule has an effect only when it stands before it. The ends min and max come
    // from the values that are not missing; where there are none, the range takes no row. A rule
    // without words takes no row either.
    const std::vector<ApplyCase> cases = {
        {"(1 2 = 3) (4/6 = 7) (missing = 9) (else = 0)",
         {1, 2, 5, NA, 8, 4},
         "float64 3.0 3.0 7.0 9.0 0.0 7.0"},
        {"(1/5=1) (3/8=2)", {4, 6, 9}, "float64 1.0 2.0 9.0"},
        // Ranges are closed and leave gaps open.
        {"(0/14=1) (15/59=2) (else=3)", {14, 14.5, 15, 60}, "float64 1.0 3.0 2.0 3.0"},
        {"(else=0)", {NA, 1}, "float64 0.0 0.0"},
        {"(* = 0)", {NA, 1}, "float64 0.0 0.0"},
        {"(missing=9) (else=0)", {NA, 1}, "float64 9.0 0.0"},
        {"(nonmissing=1)", {NA, 5}, "float64 NA 1.0"},
        {"(min/3=0) (7/max=9)", {2, 3, 5, 7, 8}, "float64 0.0 0.0 5.0 9.0 9.0"},
        {"(min/max=1)", {NA, NA}, "float64 NA NA"},
        {"(1=.) (2=)", {1, 2, 3}, "float64 NA NA 3.0"},
        {"(=5)", {1, NA}, "float64 1.0 NA"},
        {"(1e0 2.0=5)", {1, 2}, "float64 5.0 5.0"},
    };
    for (const ApplyCase& c : cases) EXPECT_EQ(recoded(c.rules, c.values), c.result) << c.rules;
}

TEST(RecodeRules, LabelsOfTheNewValues) {
    const auto labels_of = [](const char* rules) {
        return data::apply_recode({1, 2}, data::parse_recode_rules(rules)).labels;
    };
    // Labels are keyed by the new value. Both rules give 2, so the later label, "small", wins.
    EXPECT_EQ(labels_of("(1=2 \"low\") (2=2 \"small\")"), (ValueLabels{{2.0, "small"}}));
    // A later rule for the same value that has no label leaves the earlier label standing.
    EXPECT_EQ(labels_of("(1=2 \"low\") (2=2)"), (ValueLabels{{2.0, "low"}}));
    // A missing new value cannot carry a label, so the text is dropped.
    EXPECT_EQ(labels_of("(1=. \"none\")"), ValueLabels{});
    EXPECT_EQ(labels_of("(1=3 \"three\") (2=1 \"one\")"),
              (ValueLabels{{1.0, "one"}, {3.0, "three"}}));
}

TEST(RecodeRules, AConditionThatIsNotANumberFailsAsFloatDoes) {
    // The words min and max count only as ends of a range, so min alone is read as a number and
    // fails. The dot means missing on the right of the = but not on the left, and a comma does not
    // separate two values.
    for (const char* rules : {"(abc=1)", "(1,5=1)", "(. = 1)", "(min=1)", "(1/x=1)"}) {
        try {
            data::apply_recode({1}, data::parse_recode_rules(rules));
            ADD_FAILURE() << rules;
        } catch (const UnexpectedError& failure) {
            EXPECT_EQ(std::string(failure.type_name()), "ValueError") << rules;
        }
    }
}

TEST(RecodeRules, ConditionsAsPandasText) {
    // Single values are written as Python prints a float, so 1e16 becomes 1e+16 and 0 becomes 0.0,
    // while the ends of a range keep the text as typed, as 1.50 does. Each comparison has its own
    // parentheses because | binds tighter than == in Python; several words are joined with |
    // inside an outer pair.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"(1 2 = 3)", "((values == 1.0) | (values == 2.0))"},
        {"( 4/6 = 7)", "values.between(4, 6)"},
        {"(min/3=0)", "values.between(values.min(), 3)"},
        {"(1.50/max=0)", "values.between(1.50, values.max())"},
        {"(missing=9)", "values.isna()"},
        {"(nonmissing=9)", "values.notna()"},
        {"(else=0)", "values.notna() | values.isna()"},
        {"(*=0)", "values.notna() | values.isna()"},
        {"(1e-5 1e16 0 = 1)", "((values == 1e-05) | (values == 1e+16) | (values == 0.0))"},
        {"(missing 3 = 1)", "(values.isna() | (values == 3.0))"},
        {"(= 1)", "()"},
    };
    // Each case holds a single rule, so the first one parsed is the one to render.
    for (const auto& [rules, test] : cases)
        EXPECT_EQ(data::recode_test(data::parse_recode_rules(rules).front()), test) << rules;
}

// ---- the command ----------------------------------------------------------------------------

Frame fixture() {
    // The columns differ in kind because the kind of the result depends on the old one. Row 4 has
    // n equal to 1 but x missing, so a condition such as x < 3 must leave it alone even though a
    // rule for 1 would match.
    Frame df;
    df.set("x", doubles({1, 2, 5, NA, 8, 4}));
    df.set("n", ints({1, 2, 3, 1, 2, 3}));
    // An int8 column, narrow enough that 100 fits and 200 does not.
    df.set("b", Column(std::vector<int8_t>{1, 2, 3, 1, 2, 3}));
    // Three rows do not read as numbers in different ways: a word, an empty text and an absent
    // value. The last row shows that a decimal is read.
    df.set("s", texts({"1", "2", "x", "", std::nullopt, "2.5"}));
    df.set("f", bools({1, 0, 1, 0, 1, 0}));
    return df;
}

TEST(Recode, TheExampleAndItsFourLines) {
    Session session;
    session.df = fixture();
    const Outcome outcome =
        run_line(session, "recode x (1 2 = 3) (4/6 = 7) (missing = 9) (else = 0)");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text, "");
    EXPECT_EQ(shown(session.df->column("x")), "float64 3.0 3.0 7.0 9.0 0.0 7.0");
    // np.select takes the first test that is true, which matches the way the first fitting rule
    // wins, so the tests must stand in the order of the rules. The default hands back the old
    // value where no test holds.
    EXPECT_EQ(outcome.notes,
              (std::vector<std::string>{
                  "values = pd.to_numeric(df[\"x\"], errors=\"coerce\")",
                  "tests = [((values == 1.0) | (values == 2.0)), values.between(4, 6), "
                  "values.isna(), values.notna() | values.isna()]",
                  "answers = [3.0, 7.0, 9.0, 0.0]",
                  "df[\"x\"] = pd.Series(np.select(tests, answers, default=values), "
                  "index=df.index)"}));
}

// The command, the variable to look at afterwards, which is the new one after generate(), and the
// expected kind and values.
struct KindCase {
    const char* line;
    const char* variable;
    const char* column;
};

TEST(Recode, KindsInPlaceAndOfNewVariables) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    // In place, a column keeps its kind if the results fit it and becomes float64 otherwise. In
    // "recode n (3=.) if x < 3" the rows with n equal to 3 are outside the selection and keep
    // their 3, yet their missing results still force float64. When the condition selects no row,
    // as x == 100 does, the kind stays. A new variable is float64 and is missing outside the
    // selection. A bare generate, or one that names the variable itself, works in place.
    const std::vector<KindCase> cases = {
        {"recode n (1=2)", "n", "int64 2 2 3 2 2 3"},
        {"recode n (1=2.5)", "n", "float64 2.5 2.0 3.0 2.5 2.0 3.0"},
        {"recode n (1=.)", "n", "float64 NA 2.0 3.0 NA 2.0 3.0"},
        {"recode b (1=100)", "b", "int8 100 2 3 100 2 3"},
        // 200 is a whole number an int8 cannot hold.
        {"recode b (1=200)", "b", "float64 200.0 2.0 3.0 200.0 2.0 3.0"},
        {"recode f (1=0) (0=1)", "f", "bool false true false true false true"},
        {"recode f (1=2)", "f", "float64 2.0 0.0 2.0 0.0 2.0 0.0"},
        // Rows outside the selection keep their values; the kind looks at every row's result.
        {"recode n (1=2) if x < 3", "n", "int64 2 2 3 1 2 3"},
        {"recode n (3=.) if x < 3", "n", "float64 1.0 2.0 3.0 1.0 2.0 3.0"},
        {"recode n (1=.) if x == 100", "n", "int64 1 2 3 1 2 3"},
        {"recode n (1=2) in 1/2", "n", "int64 2 2 3 1 2 3"},
        {"recode n (1=2), generate(m)", "m", "float64 2.0 2.0 3.0 2.0 2.0 3.0"},
        {"recode n (1=2) if x < 3, generate(m)", "m", "float64 2.0 2.0 NA NA NA NA"},
        {"recode n (1=2), generate", "n", "int64 2 2 3 2 2 3"},
        {"recode n (1=2), generate(n)", "n", "int64 2 2 3 2 2 3"},
        // Text reads as numbers; what is not a number is missing, and `missing` takes it.
        {"recode s (2=20), generate(t)", "t", "float64 1.0 20.0 NA NA NA 2.5"},
        {"recode s (missing=0), generate(t)", "t", "float64 1.0 2.0 0.0 0.0 0.0 2.5"},
    };
    for (const KindCase& c : cases) {
        Session session;
        session.df = fixture();
        const Outcome outcome = run_line(session, c.line);
        ASSERT_EQ(outcome.error, "") << c.line;
        EXPECT_EQ(shown(session.df->column(c.variable)), c.column) << c.line;
    }
}

// The condition x==1 selects rows 1 and 2. Recoding x turns both into 2, so working the condition
// out again for y would select nothing and leave y at 1 5 1. With the selection held fixed, row 1
// of y becomes 2, while row 3 stays 1 because it was not selected.
TEST(Recode, SelectsOnceBeforeAnyChange) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    Session session;
    session.df = Frame();
    session.df->set("x", doubles({1, 1, 3}));
    session.df->set("y", doubles({1, 5, 1}));
    const Outcome outcome = run_line(session, "recode x y (1=2) if x==1");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(shown(session.df->column("x")), "float64 2.0 2.0 3.0");
    EXPECT_EQ(shown(session.df->column("y")), "float64 2.0 5.0 1.0");
    // One line for the mask and four for each of the two variables. Index 4 is therefore the last
    // line for x and index 5 the first for y. The test stops here on a wrong count because the
    // lines below index into the notes.
    ASSERT_EQ(outcome.notes.size(), 9u);
    EXPECT_EQ(outcome.notes[0], "mask = " + python_of("x==1"));
    EXPECT_EQ(outcome.notes[4],
              "df.loc[mask, \"x\"] = pd.Series(np.select(tests, answers, default=values), "
              "index=df.index)");
    EXPECT_EQ(outcome.notes[5], "values = pd.to_numeric(df[\"y\"], errors=\"coerce\")");
}

TEST(Recode, LabelsGoToTheNewName) {
    Session session;
    session.df = fixture();
    session.value_labels["n"] = {{1.0, "one"}};
    // The labels in the rules describe the new values, so they belong to m, and the label n
    // already has must survive.
    ASSERT_EQ(run_line(session, "recode n (1=0 \"none\") (2/3=1 \"some\"), generate(m)").error, "");
    EXPECT_EQ(session.value_labels.at("m"), (ValueLabels{{0.0, "none"}, {1.0, "some"}}));
    EXPECT_EQ(names_of(*session.df), "x n b s f m");
    // Without labels in the rules an in-place recode keeps the variable's own.
    ASSERT_EQ(run_line(session, "recode n (1=5)").error, "");
    EXPECT_EQ(session.value_labels.at("n"), (ValueLabels{{1.0, "one"}}));
    ASSERT_EQ(run_line(session, "recode n (5=1 \"uno\")").error, "");
    EXPECT_EQ(session.value_labels.at("n"), (ValueLabels{{1.0, "uno"}}));
}

// The two new names are the same, so the clash appears only when the second variable has its turn.
// By then n has been written to a, with its label, and nothing is rolled back; b stays untouched.
// A new name that is in the frame from the start is refused before any change, as the cases below
// show.
TEST(Recode, AnExistingNewNameStopsWithEarlierVariablesDone) {
    Session session;
    session.df = fixture();
    const Outcome outcome = run_line(session, "recode n b (1=2 \"two\"), generate(a a)");
    EXPECT_EQ(outcome.error, "variable a already defined");
    EXPECT_EQ(shown(session.df->column("a")), "float64 2.0 2.0 3.0 2.0 2.0 3.0");
    // The label of the finished variable stays as well, not just its column.
    EXPECT_EQ(session.value_labels.count("a"), 1u);
    EXPECT_EQ(shown(session.df->column("b")), "int8 1 2 3 1 2 3");
}

// A command and the complete text of its error.
struct RefusalCase {
    const char* line;
    const char* message;
};

TEST(Recode, RefusalsBeforeAnyChange) {
    // Every case must fail before the first column is written, including those whose fault lies in
    // the rules, such as a value that is not a number. Two variables with one new name are refused
    // at once rather than after the first is done.
    const std::vector<RefusalCase> cases = {
        {"recode x", "recode needs rules in brackets, e.g. recode x (1 2 = 3)"},
        {"recode (1=2)", "recode which variables?"},
        // A wildcard that matches nothing is refused by name, as a missing name is.
        {"recode zz* (1=2)", "variable zz* not found"},
        {"recode nosuch (1=2)", "variable nosuch not found"},
        {"recode x (1 2)", "recode rule (1 2) has no ="},
        {"recode x (1=2", "unclosed ( in a recode rule"},
        {"recode x n (1=2), generate(a)", "2 variables but 1 new names"},
        {"recode x (1=2), generate(n)", "variable n already defined"},
        {"recode x (1=abc)", "could not convert string to float: 'abc'"},
        {"recode x (abc=1)", "could not convert string to float: 'abc'"},
        // Text in place would mix numbers into the texts.
        {"recode s (1=2)", "s is not numeric; recode it into a new variable with generate()"},
        {"recode x (1=2) [fw=n]", "recode does not take weights"},
        {"recode x (1=2), gen(y)", "option gen not allowed; recode takes generate"},
    };
    for (const RefusalCase& c : cases) {
        Session session;
        session.df = fixture();
        const Outcome outcome = run_line(session, c.line);
        EXPECT_EQ(outcome.error, c.message) << c.line;
        // An unchanged list of names shows that no new variable was left behind, and the check on
        // x that no value was recoded.
        EXPECT_EQ(names_of(*session.df), "x n b s f") << c.line;
        EXPECT_EQ(shown(session.df->column("x")), "float64 1.0 2.0 5.0 NA 8.0 4.0") << c.line;
    }
    // This session is never given a frame, so the lack of data is what gets reported.
    Session empty;
    EXPECT_EQ(run_line(empty, "recode x (1=2)").error, "no variables defined");
}

}  // namespace
}  // namespace quobel::testing
