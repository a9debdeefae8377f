// The pieces of R the comparison with a real R counts, and the note that rests on them: a
// block says its R was run only when the comparison cases ran every piece of it, and every
// piece the expressions' R is written with has been run.
#include <gtest/gtest.h>

#include "../frame/frame_builders.h"
#include "core/errors.h"
#include "equivalents/r_block.h"
#include "equivalents/r_forms.h"
#include "expr/functions.h"
#include "expr/parser.h"
#include "session/session.h"

namespace quobel::equivalents {
namespace {

using Forms = std::set<std::string>;

TEST(RForms, NameTheCallsArgumentsAndOperatorsOutsideTextAndComments) {
    const std::pair<std::vector<std::string>, Forms> cases[] = {
        {{"df <- df %>% mutate(y = pmax(x, 1, na.rm = TRUE))"},
         {"o:<-", "o:%>%", "f:mutate", "f:pmax", "a:na.rm"}},
        // a column a verb makes is no argument; a package's function keeps its package
        {{"df %>% summarise(n = n(), m = MASS::polr(y ~ x, Hess = TRUE))"},
         {"o:%>%", "f:summarise", "f:n", "f:MASS::polr", "o:~", "a:Hess"}},
        {{"x <- \"a(b) + c\" # f(y) | z", "y[[\"k\"]] <- z[-1]"}, {"o:<-", "o:[[", "o:[", "o:-"}},
        {{"`_merge` == 1e-05 & !is.na(v)"}, {"o:==", "o:&", "o:!", "f:is.na"}},
        // a statement wrapped over two lines reads as one
        {{"lm(y ~ x, data = df,", "    weights = w)"}, {"f:lm", "o:~", "a:data", "a:weights"}},
    };
    for (const auto& [lines, expected] : cases) EXPECT_EQ(r_forms(lines), expected) << lines[0];
}

// One expression for every function of the table, written in every way the R text takes for
// it, and every operator.
const std::map<std::string, std::vector<std::string>> EXAMPLES = {
    {"abs", {"abs(x)"}},
    {"ln", {"ln(x)"}},
    {"log", {"log(x)"}},
    {"log10", {"log10(x)"}},
    {"exp", {"exp(x)"}},
    {"sqrt", {"sqrt(x)"}},
    {"int", {"int(x)"}},
    {"floor", {"floor(x)"}},
    {"ceil", {"ceil(x)"}},
    {"round", {"round(x)", "round(x, 0.5)"}},
    {"mod", {"mod(x, 3)"}},
    {"missing", {"missing(x)"}},
    {"min", {"min(x, 1)"}},
    {"max", {"max(x, 1)"}},
    {"inlist", {"inlist(x, 1, 2)"}},
    {"inrange", {"inrange(x, 1, 5)"}},
    {"cond", {"cond(x, 1, 2)", "cond(x > 1, s, s)"}},
    {"strlen", {"strlen(s)"}},
    {"upper", {"upper(s)"}},
    {"lower", {"lower(s)"}},
    {"substr", {"substr(s, 2, 3)", "substr(s, -2, 1)", "substr(s, 1, -1)"}},
    {"real", {"real(s)"}},
    {"string", {"string(s)"}},
};
const std::vector<std::string> OPERATORS = {
    "x + 1", "s + s",   "x - 1",   "-x",     "x * 2",      "x / 2", "x ^ 2", "x == 1", "x != 1",
    "x < 1", "x <= 1",  "x > 1",   "x >= 1", "s == \"a\"", "x & 1", "x | 0", "!x",     "_n",
    "_N",    "x[_n-1]", "x[_n+1]", "x[1]",   "x[_N]",      "x[k]",  ".",     "\"a\""};

TEST(RForms, EveryPieceTheExpressionsAreWrittenWithWasRunInRealR) {
    std::set<std::string> named;
    for (const auto& [name, examples] : EXAMPLES) named.insert(name);
    for (const std::string& name : expr::builtin_function_names())
        EXPECT_TRUE(named.count(name)) << name << "() has no example here";

    Frame df;
    df.set("x", testing::doubles({1.5, testing::NA}));
    df.set("k", testing::ints({1, 2}));
    df.set("s", testing::texts({"ab", ""}));
    const expr::RContext context{&df};
    std::vector<std::string> expressions = OPERATORS;
    for (const auto& [name, examples] : EXAMPLES)
        expressions.insert(expressions.end(), examples.begin(), examples.end());
    for (const std::string& expression : expressions) {
        const std::string r = expr::parse_expression(expression)->to_r(context);
        for (const std::string& form : r_forms({r}))
            EXPECT_TRUE(checked_r_form(form)) << form << " of " << expression << ": " << r;
    }
}

TEST(RForms, TheNoteStandsOnlyWhereEveryPieceWasRun) {
    const std::string run = "This R was run in a real R (4.2.2) and gave the same numbers.";
    const std::string not_run =
        "This R has NOT been run against a real R yet: read it as documentation.";
    EXPECT_EQ(checked_note("generate", {"library(dplyr)", "df <- df %>% mutate(y = abs(x))"}), run);
    // a piece no case ran, a command no case ran
    EXPECT_EQ(checked_note("generate", {"df <- df %>% mutate(y = arima(x))"}), not_run);
    EXPECT_EQ(checked_note("nbreg", {"df <- df %>% mutate(y = abs(x))"}), not_run);
}

TEST(RForms, ABlockShowsTheNoteItsPiecesEarn) {
    Session session;
    session.df = Frame();
    session.df->set("x", testing::doubles({1, 2}));
    session.df->set("s", testing::texts({"a", "b"}));
    session.run("set show r on");
    const std::string joined = session.run("generate t = s + \"!\"");
    EXPECT_NE(joined.find("mutate(t = paste0(s, \"!\"))"), std::string::npos) << joined;
    EXPECT_NE(joined.find("# This R was run in a real R"), std::string::npos) << joined;
    // A form with no R says why and carries no note.
    const std::string refused = session.run("generate u = string(x)");
    EXPECT_NE(refused.find("# no R form for this one: string() of a decimal number"),
              std::string::npos)
        << refused;
    EXPECT_EQ(refused.find("real R"), std::string::npos) << refused;
}

}  // namespace
}  // namespace quobel::equivalents
