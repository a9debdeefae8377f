/*
 * Pins the translation between three notations: typed terms such as i.sex#c.age, formula text such
 * as C(sex):age, and the coefficient names shown to the user such as sex=Female#age. The tests of
 * build_formula, _single_term and term_variables cover the way in, from terms to a formula and to
 * the columns it needs. Those of _maybe_number and clean_coefficient_name cover the way out, where
 * the level inside a coefficient name is read as a number and looked up in the value labels of the
 * session.
 */
#include "estimation/formula/factor_notation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "session/session.h"

namespace quobel::estimation {
namespace {

using Terms = std::vector<std::string>;

TEST(BuildFormula, WorkedExamples) {
    // Each list entry is translated by itself and the results are joined with " + ", which is why
    // "i(1" and "2).x" stay two pieces and a lone "#" becomes ":". Prefixes count in lower case,
    // so I.sex passes through unchanged.
    const std::vector<std::pair<Terms, std::string>> cases = {
        {{"i.sex"}, "C(sex)"},
        {{"c.age"}, "age"},
        {{"age"}, "age"},
        {{"i.sex#i.area"}, "C(sex):C(area)"},
        {{"i.sex##c.age"}, "C(sex)*age"},
        {{"i.a#i.b#c.x"}, "C(a):C(b):x"},
        {{"i.a##i.b##i.c"}, "C(a)*C(b)*C(c)"},
        {{"i.sex", "age", "i.sex#c.age"}, "C(sex) + age + C(sex):age"},
        {{}, ""},
        // Only one prefix comes off; "##" is split first and a "#" left inside is kept.
        {{"i.c.x"}, "C(c.x)"},
        {{"a##b#c"}, "a*b#c"},
        {{"#"}, ":"},
        {{"##"}, "*"},
        {{"i.sex", "#", "i.area"}, "C(sex) + : + C(area)"},
        {{"I.sex"}, "I.sex"},
        {{"i(1", "2).x"}, "i(1 + 2).x"},
        {{"ib2.sex"}, "ib2.sex"},
        // A continuous variable repeated in an interaction is a power.
        {{"c.x#c.x"}, "I(x**2)"},
        {{"c.x#c.x#c.x"}, "I(x**3)"},
        {{"i.g#c.x#c.x"}, "C(g):I(x**2)"},
    };
    for (const auto& [terms, formula] : cases) EXPECT_EQ(build_formula(terms), formula);
}

// Quoting applies to the variable name after its prefix is gone, so i.my var becomes C(Q('my
// var')), and a repeated name still folds into a power.
TEST(BuildFormula, QuotesNamesThatAreNotIdentifiersWhenAsked) {
    EXPECT_EQ(build_formula({"a+b", "i.my var", "c.x#c.x", "ok"}, true),
              "Q('a+b') + C(Q('my var')) + I(x**2) + ok");
    // A name with a single quote in it is wrapped in double quotes, and lambda is quoted because
    // it is a reserved word in Python.
    EXPECT_EQ(build_formula({"i.it's##lambda"}, true), "C(Q(\"it's\"))*Q('lambda')");
    // Letters beyond ASCII are allowed in Python identifiers, so this name stays bare.
    EXPECT_EQ(build_formula({"Zürich"}, true), "Zürich");
    // Without the second argument nothing is quoted, so the plus sign would read as an operator in
    // the formula.
    EXPECT_EQ(build_formula({"a+b"}), "a+b");
}

// Outer spaces are trimmed before the prefix is looked for, and what follows the first prefix is
// kept as it is, so c.i.x gives i.x. The o. prefix is not one that comes off.
TEST(SingleTerm, TakesOffOnePrefix) {
    EXPECT_EQ(_single_term(" i.sex "), "C(sex)");
    EXPECT_EQ(_single_term("c.age"), "age");
    EXPECT_EQ(_single_term("c.i.x"), "i.x");
    EXPECT_EQ(_single_term("o.x"), "o.x");
}

// A variable used in two terms is listed twice, so a caller that wants distinct columns must
// remove repeats. Pieces left empty by a stray "#" vanish: "a#", "#" and "##" together give just
// a.
TEST(TermVariables, ListsColumnsInOrderWithRepeats) {
    const std::vector<std::pair<Terms, Terms>> cases = {
        {{"i.sex##c.age", "educ"}, {"sex", "age", "educ"}},
        {{"i.sex", "i.sex#c.age"}, {"sex", "sex", "age"}},
        {{}, {}},
        {{"a#", "#", "##"}, {"a"}},
        {{"I.sex"}, {"I.sex"}},
        {{"ib2.sex"}, {"ib2.sex"}},
        {{"i(1", "2).x"}, {"i(1", "2).x"}},
        {{"i.a##i.b#c.x"}, {"a", "b", "x"}},
    };
    for (const auto& [terms, names] : cases) EXPECT_EQ(term_variables(terms), names);
}

TEST(MaybeNumber, ReadsWholeNumbersRealsAndText) {
    using K = MaybeNumber::Kind;
    // The kind follows the value and not the spelling: 2.0 and 1e3 are whole numbers. The text
    // "nan" stays text although a number parser would accept it. The third entry is a filler for
    // text rows, where it is not compared.
    const std::vector<std::tuple<std::string, K, double>> cases = {
        {"2", K::Integer, 2},
        {"2.0", K::Integer, 2},
        {"1e3", K::Integer, 1000},
        {" -1 ", K::Integer, -1},
        {"2.5", K::Real, 2.5},
        {"North", K::Text, 0},
        {"nan", K::Text, 0},
        {"", K::Text, 0},
        // An infinity is returned as the infinite number.
        {"inf", K::Real, INFINITY},
        {"-Infinity", K::Real, -INFINITY},
    };
    for (const auto& [text, kind, value] : cases) {
        const MaybeNumber got = _maybe_number(text);
        EXPECT_EQ(got.kind, kind) << text;
        // Text must come back unchanged, while for numbers just the value matters, so " -1 " may
        // lose its spaces.
        if (kind == K::Text)
            EXPECT_EQ(got.text, text);
        else
            EXPECT_EQ(got.value, value) << text;
    }
}

class CleanName : public ::testing::Test {
  protected:
    // The label sets are incomplete on purpose of the table below: sex has no label for 3 and area
    // none for 3, which exercises the fallback to the bare level. Keys are doubles, so the levels
    // 2 and 2.0 find the same label.
    CleanName() {
        session.value_labels["sex"] = {{1.0, "Male"}, {2.0, "Female"}};
        session.value_labels["code"] = {{3.0, "Three"}};
        session.value_labels["area"] = {{2.0, "Zürich"}};
    }
    Session session;
};

// A name is split at ":" and each part is cleaned alone. C(sex)[1]:C(area)[T.2.0] gives sex=Male
// and area=Zürich, joined as sex=Male#area=Zürich. A level without T. is turned into a label
// inside an interaction but keeps its brackets when it stands alone.
TEST_F(CleanName, Table) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Intercept", "_cons"},
        {"_cons", "_cons"},
        {"age", "age"},
        {"C(sex)[T.2.0]", "sex=Female"},
        {"C(sex)[T.2]", "sex=Female"},
        {"C(sex)[T.3.0]", "sex=3"},  // the mapping lacks 3
        {"C(educ)[T.2.0]", "educ=2"},
        {"C(region)[T.North]", "region=North"},
        {"C(x)[T.2.5]", "x=2.5"},
        {"C(x)[T.-1.0]", "x=-1"},
        {"C(x)[T.10.0]", "x=10"},
        {"C(x)[T.1e+16]", "x=10000000000000000"},
        {"C(x)[T.inf]", "x=inf"},
        {"C(code)[T.3]", "code=Three"},  // a text level that reads as a number
        {"C(sex)[1.0]", "sex[1.0]"},     // full rank, alone
        // A text or true/false column without i. reads like one with it.
        {"reg[T.b]", "reg=b"},
        {"flag[T.True]", "flag=True"},
        {"reg[T.b]:age", "reg=b#age"},
        {"age:reg[b]", "age#reg=b"},
        {"reg[b]", "reg[b]"},  // full rank, alone
        // Interactions: each part on its own, joined with "#".
        {"C(sex)[T.2.0]:age", "sex=Female#age"},
        {"age:C(sex)[T.2.0]", "age#sex=Female"},
        {"age:C(sex)[1]", "age#sex=Male"},
        {"C(sex)[1]:C(area)[T.2.0]", "sex=Male#area=Zürich"},
        {"C(sex)[2]:C(area)[T.3.0]", "sex=Female#area=3"},
        {"C(x)[-1.0]:C(reg)[T.b]", "x=-1#reg=b"},
        {"x:x", "x#x"},
    };
    for (const auto& [raw, shown] : cases) EXPECT_EQ(clean_coefficient_name(raw, session), shown);
}

// If two coefficients shared a shown name, they could not be told apart. The set drops duplicates,
// so its size equals the size of the input just when the five names differ.
TEST_F(CleanName, InteractionNamesNeverCollide) {
    const std::vector<std::string> raw = {"C(sex)[1]:C(area)[T.2.0]", "C(sex)[2]:C(area)[T.2.0]",
                                          "C(sex)[1]:C(area)[T.3.0]", "C(sex)[2]:C(area)[T.3.0]",
                                          "C(sex)[T.2]"};
    std::set<std::string> names;
    for (const std::string& name : raw) names.insert(clean_coefficient_name(name, session));
    EXPECT_EQ(names.size(), raw.size());
}

TEST_F(CleanName, WithoutLabelsTheLevelIsShown) {
    // Affects this test alone, since GoogleTest builds a new fixture object, and so a new session,
    // for each test.
    session.value_labels.clear();
    EXPECT_EQ(clean_coefficient_name("C(sex)[T.2.0]", session), "sex=2");
    EXPECT_EQ(clean_coefficient_name("C(sex)[T.2.0]:C(area)[T.1.5]", session), "sex=2#area=1.5");
}

}  // namespace
}  // namespace quobel::estimation
