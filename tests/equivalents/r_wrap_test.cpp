// Breaking long R statements after the commas R lets a statement continue at.
#include <gtest/gtest.h>

#include "equivalents/r_wrap.h"

namespace quobel::equivalents {
namespace {

using Lines = std::vector<std::string>;

std::string of_length(size_t length, char fill = 'x') {
    return std::string(length, fill);
}

TEST(Wrap, BreaksTheWorkedExampleIntoTwoLines) {
    const std::string statement =
        "df %>% group_by(sector) %>% summarise(n = sum(!is.na(mpce)), mean = mean(mpce, "
        "na.rm = TRUE), sd = sd(mpce, na.rm = TRUE))";
    ASSERT_EQ(statement.size(), 122u);
    EXPECT_EQ(comma_chunks(statement),
              (Lines{"df %>% group_by(sector) %>% summarise(n = sum(!is.na(mpce)), ",
                     "mean = mean(mpce, ", "na.rm = TRUE), ", "sd = sd(mpce, ", "na.rm = TRUE))"}));
    const Lines lines = wrap(statement);
    EXPECT_EQ(lines, (Lines{"df %>% group_by(sector) %>% summarise(n = sum(!is.na(mpce)),",
                            "    mean = mean(mpce, na.rm = TRUE), sd = sd(mpce, na.rm = TRUE))"}));
    EXPECT_EQ(lines[0].size(), 60u);
    EXPECT_EQ(lines[1].size(), 65u);
}

TEST(Wrap, LeavesAStatementOfTheWidthAloneAndCutsOneLonger) {
    // 72 characters with a bracketed comma and trailing blanks: untouched.
    const std::string exactly = "f(a,b)" + of_length(64) + "  ";
    ASSERT_EQ(exactly.size(), 72u);
    EXPECT_EQ(wrap(exactly), Lines{exactly});
    // One more: cut after the comma and stripped at the end.
    const std::string longer = "f(a,b" + of_length(66) + ") ";
    ASSERT_EQ(longer.size(), 73u);
    EXPECT_EQ(wrap(longer), (Lines{"f(a,", "    b" + of_length(66) + ")"}));
    // A shorter width is honoured the same way.
    EXPECT_EQ(wrap("f(a, b)", 7), Lines{"f(a, b)"});
    EXPECT_EQ(wrap("f(aaa, bbb)", 8), (Lines{"f(aaa,", "    bbb)"}));
}

TEST(Wrap, CountsCharactersNotBytes) {
    // 70 two-byte characters and "f(,)" make 74 characters but 144 bytes.
    std::string accented;
    for (int i = 0; i < 35; ++i) accented += "é";
    const std::string fits = "f(" + accented + "," + accented + ")";
    EXPECT_EQ(wrap(fits, 74), Lines{fits});
    EXPECT_EQ(wrap(fits, 72), (Lines{"f(" + accented + ",", "    " + accented + ")"}));
}

TEST(Wrap, BreaksOnlyAtCommasInsideBracketsAndOutsideQuotes) {
    const std::string pad = of_length(70);
    struct Case {
        std::string statement;
        Lines lines;
    };
    const Case cases[] = {
        // No bracketed comma: one line, trailing blanks gone.
        {pad + ", y   ", {pad + ", y"}},
        // Commas inside a quoted text do not break.
        {"paste(\"a, b, c\")" + pad, {"paste(\"a, b, c\")" + pad}},
        // A backslash does not protect a quote: after \" the text counts as outside quotes.
        {"f(\"a\\\", " + pad + ")", {"f(\"a\\\",", "    " + pad + ")"}},
        // An unclosed quote stops every later break.
        {"f(\"a, " + pad + ", b)", {"f(\"a, " + pad + ", b)"}},
        // Square brackets count; braces do not.
        {"x[a, " + pad + "]", {"x[a,", "    " + pad + "]"}},
        {"{a, " + pad + "}", {"{a, " + pad + "}"}},
        // More closing than opening brackets: that comma is ordinary.
        {"a), " + pad + "(", {"a), " + pad + "("}},
        // Three spaces after a comma become one inside a line.
        {"f(a,   b, " + of_length(70) + ")", {"f(a, b,", "    " + of_length(70) + ")"}},
        // A first chunk longer than the width stays whole; the rest packs as usual.
        {"f(" + of_length(80) + ", b, c)", {"f(" + of_length(80) + ",", "    b, c)"}},
        // Only blanks after the last comma: no line of blanks after it.
        {"f(" + of_length(69) + ",      ", {"f(" + of_length(69) + ","}},
        {"f(" + of_length(75) + ",      ", {"f(" + of_length(75) + ","}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap(c.statement), c.lines) << c.statement;
}

TEST(Wrap, NeverFailsOnOddText) {
    EXPECT_EQ(comma_chunks(""), Lines{});
    EXPECT_EQ(wrap(""), Lines{""});
    EXPECT_EQ(wrap(of_length(80, ' ')), Lines{});
    // A malformed byte is one character and comes back unchanged.
    const std::string odd = "f(\xff, " + of_length(70) + ")";
    EXPECT_EQ(wrap(odd), (Lines{"f(\xff,", "    " + of_length(70) + ")"}));
}

}  // namespace
}  // namespace quobel::equivalents
