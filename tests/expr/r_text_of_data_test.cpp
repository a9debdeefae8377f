// The R text of expressions that must know the data: + on text, the functions whose R differs
// with the kind of their argument, and the forms whose R would give other values than the
// command (a missing value, a count back from the end, time rather than rows).
#include <gtest/gtest.h>

#include "../frame/frame_builders.h"
#include "core/errors.h"
#include "expr/parser.h"

namespace quobel::expr {
namespace {

using testing::doubles;
using testing::ints;
using testing::NA;
using testing::texts;

Frame data() {
    Frame df;
    df.set("x", doubles({1.5, NA, 3}));
    df.set("k", ints({1, 2, 3}));
    df.set("s", texts({"ab", "", "cde"}));
    df.set("_merge", ints({1, 3, 3}));
    return df;
}

std::string r_text(std::string_view expression, const RContext& context) {
    try {
        return parse_expression(expression)->to_r(context);
    } catch (const NoRForm& refusal) {
        return std::string("NoRForm: ") + refusal.what();
    }
}

TEST(RTextOfData, FollowsTheKindsAndMissingValuesOfTheData) {
    const Frame df = data();
    const RContext context{&df};
    const std::pair<const char*, const char*> cases[] = {
        // + joins texts
        {"s + \"!\"", "paste0(s, \"!\")"},
        {"\"<\" + s + \">\"", "paste0(paste0(\"<\", s), \">\")"},
        {"string(k) + upper(s)", "paste0(as.character(k), toupper(s))"},
        {"cond(x > 1, s, \"none\") + s", "paste0(ifelse((stata_missing(x) > 1), s, \"none\"), s)"},
        {"x + k", "(x + k)"},
        {"nosuch + k",
         "NoRForm: + of a value whose kind is not known (number or text) has no R "
         "form here"},
        // a name R would not read bare
        {"_merge == 3", "(stata_missing(`_merge`) == 3)"},
        {"_merge[_n-1]", "lag(`_merge`, 1)"},
        // string() of a decimal number prints 1.5 and 3.0 here, 1.5 and 3 in R
        {"string(x)",
         "NoRForm: string() of a decimal number has no R form here: R writes 2 for "
         "2.0"},
        // substr counts a negative start back from the end; R's substr() does not
        {"substr(s, -2, 2)", "substr(s, pmax(nchar(s) - 3, 0) + 1, nchar(s) - 1)"},
        {"substr(s, 0, 3)", "substr(s, pmax(nchar(s) - 1, 0) + 1, 2)"},
        {"substr(s, -1, 5)", "substr(s, pmax(nchar(s) - 2, 0) + 1, 3)"},
        {"substr(s, 2, -1)", "\"\""},
        {"substr(s, k, 2)",
         "NoRForm: substr() with a start or length worked out from the data "
         "has no R form here"},
        // a missing value is true, and outside every range
        {"!x", "(!((stata_missing(x) != 0)))"},
        {"x & k > 1", "((stata_missing(x) != 0) & (stata_missing(k) > 1))"},
        {"cond(x, 1, 0)", "ifelse((stata_missing(x) != 0), 1, 0)"},
        {"inrange(x, k, .)", "(!is.na(x) & !is.na(k) & !is.na(NA_real_) & x >= k & x <= NA_real_)"},
        {"max(x, k)", "pmax(x, k, na.rm = TRUE)"},
        // time, not rows
        {"L.x", "NoRForm: L.x counts time, and R's lag() counts rows: no R form here"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(r_text(expression, context), expected) << expression;
}

TEST(RTextOfData, WithoutDataEveryVariableCountsAsANumber) {
    EXPECT_EQ(r_text("a + b", {}), "(a + b)");
    EXPECT_EQ(r_text("a + \"x\"", {}), "paste0(a, \"x\")");
    EXPECT_EQ(r_text("string(a)", {}), "as.character(a)");
}

}  // namespace
}  // namespace quobel::expr
