// Text expressions evaluated in blocks against the whole-column evaluation of the same tree:
// every value and every missing cell alike, over 7-bit and other texts, the bounds substr()
// reads the Python way, numbers of each kind under string(), and enough rows for several
// blocks and several threads; trees the blocks do not take fall through to the whole-column
// evaluation and its errors.
#include "expr/text_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "expr/blocks.h"
#include "expr/expression.h"
#include "rendered_value.h"

namespace quobel::expr {
namespace {

using testing::rendered;

// Texts of every shape in turn: 7-bit ones of several lengths, accented and other scripts,
// empty texts, and (when `with_missing`) missing cells.
Frame texts_frame(size_t n, bool with_missing) {
    const std::vector<std::string> words = {"id12345",
                                            "été",
                                            "",
                                            "Straße",
                                            "x",
                                            "ÅNGSTRÖM",
                                            "日本語テキスト",
                                            "abcdefghijklmnopqrstu",
                                            "MiXeD cAsE 42",
                                            "ǅemal"};
    ObjectData name, other;
    std::vector<int32_t> k(n);
    std::vector<int8_t> small(n);
    std::vector<double> x(n);
    std::vector<uint8_t> flag(n);
    for (size_t i = 0; i < n; ++i) {
        if (with_missing && i % 13 == 5)
            name.push_missing();
        else
            name.push_text(words[i % words.size()] + (i % 3 == 0 ? std::to_string(i) : ""));
        if (with_missing && i % 7 == 2)
            other.push_missing();
        else
            other.push_text(i % 4 == 0 ? "ä" : "-");
        k[i] = static_cast<int32_t>(i % 2001) - 1000;
        small[i] = static_cast<int8_t>(i % 200 - 100);
        x[i] = i % 11 == 0 ? kNaN : static_cast<double>(i) / 8.0;
        flag[i] = i % 2;
    }
    Frame df;
    df.set("name", Column(std::move(name)));
    df.set("other", Column(std::move(other)));
    df.set("k", Column(std::move(k)));
    df.set("small", Column(std::move(small)));
    df.set("x", Column(std::move(x)));
    df.set("flag", Column::bools(std::move(flag)));
    return df;
}

std::string outcome(const Value& v) {
    return rendered(v);
}

// "" when both are the same column, cell for cell; else where they first differ.
std::string difference(const Value& a, const Value& b) {
    if (!a.is_column() || !b.is_column()) return "not both columns";
    const Column &x = a.column(), &y = b.column();
    if (x.kind() != y.kind() || x.size() != y.size()) return "kinds or sizes differ";
    for (size_t i = 0; i < x.size(); ++i)
        if (!(x.cell(i) == y.cell(i)))
            return "row " + std::to_string(i) + ": " + testing::rendered_cell(x, i) + " and " +
                   testing::rendered_cell(y, i);
    return "";
}

TEST(TextBlocks, GiveWhatTheWholeColumnsGive) {
    const char* expressions[] = {
        "upper(substr(name, 2, 3)) + string(strlen(name))",
        "lower(name) + \"-\" + substr(name, -3, 2) + string(k) + substr(name, 0, 5)",
        "substr(name, 1, -1) + substr(name, 100, 4) + substr(name, -100, 3)",
        "substr(name, 2.9, 99999999999999999999) + substr(name, +1, 2)",
        "upper(name + other) + lower(other + name)",
        "string(strlen(upper(name) + name))",
        "string(name) + string(small) + string(flag) + string(x)",
        "string(k * 2) + string(3) + string(2.5) + \"ü\"",
        "\"<\" + name + \">\"",
        "upper(lower(upper(name)))",
    };
    for (bool with_missing : {false, true}) {
        // One block, several blocks on one thread, several threads.
        for (size_t n : {size_t{40}, size_t{20000}, size_t{270000}}) {
            if (n > 20000 && !with_missing) continue;  // threads once, with missing cells
            const Frame df = texts_frame(n, with_missing);
            const Environment env(df);
            for (const char* text : expressions) {
                SCOPED_TRACE(std::string(text) + ", " + std::to_string(n) + " rows" +
                             (with_missing ? ", missing cells" : ""));
                const NodePtr tree = parse_expression(text);
                const std::optional<Value> blocks = evaluate_texts_in_blocks(*tree, env);
                ASSERT_TRUE(blocks.has_value());
                EXPECT_EQ(difference(*blocks, tree->evaluate(env)), "");
            }
        }
    }
}

// A chain of 5,000 terms, leaning left as the parser builds it, is planned in a loop and
// written into one buffer per block: each row is its terms one after the other, missing where
// a term is, over more than one block.
TEST(TextBlocks, AChainOfThousandsOfTermsIsItsTermsInTurn) {
    const size_t n = 5000;
    const Frame df = texts_frame(n, true);
    const Environment env(df);
    std::string text = "name";
    for (int k = 1; k < 5000; ++k)
        text += k % 3 == 0 ? " + \"|\"" : k % 3 == 1 ? " + other" : " + name";
    const NodePtr tree = parse_expression(text);
    const std::optional<Value> blocks = evaluate_texts_in_blocks(*tree, env);
    ASSERT_TRUE(blocks.has_value());
    const ObjectData& name = df.column("name").objects();
    const ObjectData& other = df.column("other").objects();
    const Column& got = blocks->column();
    ASSERT_EQ(got.size(), n);
    for (size_t i = 0; i < n; ++i) {
        if (name.is_missing(i) || other.is_missing(i)) {
            EXPECT_TRUE(got.is_missing(i)) << i;
            continue;
        }
        std::string expected = name.text(i);
        for (int k = 1; k < 5000; ++k)
            expected += k % 3 == 0 ? std::string("|") : k % 3 == 1 ? other.text(i) : name.text(i);
        ASSERT_EQ(got.objects().text(i), expected) << i;
    }
}

TEST(TextBlocks, ReadTheRulesOfTheTextFunctions) {
    Frame df;
    ObjectData name;
    for (const char* t : {"été", "Straße", "abc", ""}) name.push_text(t);
    name.push_missing();
    df.set("name", Column(std::move(name)));
    df.set("k", Column(std::vector<int64_t>{1, -2, 30, 4, 5}));
    const Environment env(df);
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        // Characters, not bytes; a missing text reads as ""; concatenation keeps it missing.
        {"substr(name, 2, 2)", "object['té', 'tr', 'bc', '', '']"},
        {"upper(name)", "object['ÉTÉ', 'STRASSE', 'ABC', '', '']"},
        {"string(strlen(name))", "object['3', '6', '3', '0', '0']"},
        {"name + string(k)", "object['été1', 'Straße-2', 'abc30', '4', <NA>]"},
        {"substr(name, 0, 2)", "object['', '', '', '', '']"},
        {"substr(name, -2, 5)", "object['ét', '', 'ab', '', '']"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const NodePtr tree = parse_expression(c.expression);
        const std::optional<Value> blocks = evaluate_texts_in_blocks(*tree, env);
        ASSERT_TRUE(blocks.has_value());
        EXPECT_EQ(outcome(*blocks), c.expected);
    }
}

TEST(TextBlocks, LeaveOtherTreesToTheWholeColumns) {
    Frame df = texts_frame(50, true);
    ObjectData mixed;
    mixed.push_text("a");
    for (int i = 1; i < 50; ++i) mixed.push_int(i);
    df.set("mixed", Column(std::move(mixed)));
    df.set("f", Column(std::vector<float>(50, 1.5f)));
    const Environment env(df);
    for (const char* text : {
             "name + k",            // a number added to a text: TypeError
             "upper(k)",            // numbers read as texts
             "substr(name, k, 2)",  // a bound that is not written out
             "substr(name, 1, .)",  // a missing bound
             "mixed + name",        // a column of texts and numbers
             "string(f)",           // float32 texts
             "\"a\" + \"b\"",       // no column at all
             "strlen(name)",        // a number
             "name",                // the column itself
         }) {
        SCOPED_TRACE(text);
        const NodePtr tree = parse_expression(text);
        EXPECT_FALSE(evaluate_texts_in_blocks(*tree, env).has_value());
    }
    // string(_n) is read whole and kept: the tree goes through the blocks.
    EXPECT_TRUE(evaluate_texts_in_blocks(*parse_expression("name + string(_n)"), env));
    // The whole-column evaluation then reports what it always has.
    try {
        evaluate_tree(*parse_expression("name + k"), env);
        FAIL() << "a text plus a number was evaluated";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("can only concatenate str"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace quobel::expr
