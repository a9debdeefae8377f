// Random R lines over a small dataset: every failure must be one of the system's own errors
// (an RError or a reported data-library failure), never a crash or a stray library exception.
#include <gtest/gtest.h>

#include <random>

#include "core/errors.h"
#include "rlang/evaluator.h"
#include "rlang/parser.h"
#include "rlang/printing.h"

namespace quobel::rlang {
namespace {

// Builds the frame that both tests bind as df and other: five columns of five rows, each holding
// values that are awkward for its kind. A column added here needs five entries too, and random
// lines reach it only once its name is also in the word, leaf and column lists below.
FramePtr dataset() {
    auto df = std::make_shared<Frame>();
    ObjectData g;
    // The repeated "a" gives grouping, distinct() and joins a duplicate key. The empty text and
    // the missing entry pushed after it are two different values.
    for (const char* t : {"a", "b", "", "a"}) g.push_text(t);
    g.push_missing();
    df->set("g", Column(std::move(g)));
    // Arithmetic on x meets NaN, a negative number for log() and sqrt(), a zero divisor, and
    // 1e300, whose square is too large for a double and becomes infinity.
    df->set("x", Column(std::vector<double>{1.5, kNaN, -2, 0, 1e300}));
    // INT64_MAX plus 1 does not fit in 64 bits, so sums over k reach the integer limit. The
    // repeated 2 makes k a duplicate key as well.
    df->set("k", Column(std::vector<int64_t>{1, 2, 2, INT64_MAX, -1}));
    df->set("b", Column::bools({1, 0, 1, 1, 0}));
    // Puts a numeric text, an integer, NaN, a boolean and a plain text in one column, so code that
    // takes its kind from the first entry meets other kinds further down.
    ObjectData mixed;
    mixed.push_text("3");
    mixed.push_int(2);
    mixed.push_float(kNaN);
    mixed.push_bool(true);
    mixed.push_text("x");
    df->set("m", Column(std::move(mixed)));
    return df;
}

TEST(RRobustness, RandomLinesFailOnlyWithOwnErrors) {
    // Joined without regard to grammar, these words give the parser unbalanced brackets and
    // operators with no operand. Function names carry their opening bracket so that a call can
    // begin by chance. 1e308 times 2.5 overflows a double, and 2147483648 is one more than a
    // signed 32-bit integer holds. Adding or moving a word changes the lines drawn from the same
    // seed.
    const std::vector<std::string> words = {
        "df",
        "x",
        "k",
        "g",
        "b",
        "m",
        "nosuch",
        "1",
        "0",
        "-1",
        "2.5",
        "1e308",
        "'a'",
        "\"\"",
        "TRUE",
        "NA",
        "NULL",
        "T",
        "(",
        ")",
        ",",
        "+",
        "-",
        "*",
        "/",
        "^",
        "==",
        "<",
        ">=",
        "!=",
        "&",
        "|",
        "!",
        "$",
        "=",
        "<-",
        "->",
        "%>%",
        "|>",
        "mean(",
        "sum(",
        "sd(",
        "median(",
        "n(",
        "n_distinct(",
        "ifelse(",
        "c(",
        "paste(",
        "paste0(",
        "round(",
        "log(",
        "sqrt(",
        "abs(",
        "is.na(",
        "length(",
        "toupper(",
        "nchar(",
        "as.numeric(",
        "as.character(",
        "filter(",
        "mutate(",
        "group_by(",
        "summarise(",
        "arrange(",
        "desc(",
        "select(",
        "rename(",
        "count(",
        "distinct(",
        "left_join(",
        "ungroup(",
        "na.rm",
        "digits",
        "by",
        "sep",
        "y",
        "[",
        "]",
        "2147483648",
    };
    const FramePtr df = dataset();
    const Environment environment = {{"df", df}, {"other", df}, {"v", int64_t{3}}};
    // The fixed seed makes a failure repeatable. Other standard libraries may still draw other
    // lines, since C++ fixes the output of mt19937 but not the method of the distributions.
    std::mt19937 random(20261227);
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    std::uniform_int_distribution<int> length(1, 14);
    int evaluated = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        std::string line;
        const int n = length(random);
        for (int i = 0; i < n; ++i) line += words[pick(random)] + " ";
        try {
            // Parsing is inside the try because a syntax error is an accepted outcome too.
            // Handlers are tried in order, so an Error is taken quietly before the general handler
            // sees it.
            const NodePtr tree = parse(line);
            // The result is printed as well as computed, so a value that evaluates but cannot be
            // shown also counts as a failure.
            show(evaluate(*tree, Scope(environment, nullptr, df->nrows())));
            ++evaluated;
        } catch (const Error&) {
        } catch (const std::exception& e) {
            // ADD_FAILURE does not end the test, so one run reports each offending line. Through
            // the reference, typeid names the exception's actual class.
            ADD_FAILURE() << line << " -> " << typeid(e).name() << ": " << e.what();
        }
    }
    // Without this floor the test would pass even if the parser refused every line. It asks for
    // more than 100 of the 20000 lines, as random words seldom form a valid one.
    EXPECT_GT(evaluated, 100);
}

// A random well-formed expression of the subset, `depth` levels deep at most.
std::string expression(std::mt19937& random, int depth) {
    static const std::vector<std::string> leaves = {"x",   "k",  "g",   "b",    "m",  "1",   "0",
                                                    "2.5", "-3", "'a'", "TRUE", "NA", "n()", "v"};
    static const std::vector<std::string> functions = {
        "mean",       "sum",     "sd",      "var",   "median",     "min",         "max",
        "n_distinct", "ifelse",  "c",       "paste", "paste0",     "round",       "log",
        "log10",      "exp",     "sqrt",    "abs",   "floor",      "ceiling",     "is.na",
        "length",     "toupper", "tolower", "nchar", "as.numeric", "as.character"};
    static const std::vector<std::string> ops = {
        "+", "-", "*", "/", "^", "==", "!=", "<", ">=", "&", "|", "&&"};
    const auto choose = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    };
    // A leaf is forced at depth 0, and each recursive call passes depth - 1, so the recursion
    // ends. Above that, a call has two chances in six and each other form has one.
    const int kind = depth <= 0 ? 0 : std::uniform_int_distribution<int>(0, 5)(random);
    switch (kind) {
        case 0:
            return choose(leaves);
        case 1:
        case 2: {
            std::string call = choose(functions) + "(";
            // The number of arguments ignores what the function takes, so ifelse() with one
            // argument or round() with three is a normal draw.
            const int args = std::uniform_int_distribution<int>(0, 3)(random);
            for (int i = 0; i < args; ++i) call += (i ? ", " : "") + expression(random, depth - 1);
            // One call in four gets na.rm, whether or not the function knows it, and its value is
            // any leaf, such as NA or g. With no other argument the comma is left out, as in
            // "mean(na.rm = TRUE)".
            if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
                call += std::string(args ? ", " : "") + "na.rm = " + expression(random, 0);
            }
            return call + ")";
        }
        case 3:
            // The two operands and the operator draw from the same generator in an order C++
            // leaves open, so another compiler may build another line from the same seed.
            return "(" + expression(random, depth - 1) + " " + choose(ops) + " " +
                   expression(random, depth - 1) + ")";
        case 4:
            return "!" + expression(random, depth - 1);
        default:
            // Signs can pile up: the leaf "-3" becomes "--3", which has to parse as a double
            // negation.
            return "-" + expression(random, depth - 1);
    }
}

std::string pipeline(std::mt19937& random) {
    static const std::vector<std::string> columns = {"x", "k", "g", "b", "m"};
    const auto column = [&] {
        return columns[std::uniform_int_distribution<size_t>(0, columns.size() - 1)(random)];
    };
    std::string line = "df";
    const int steps = std::uniform_int_distribution<int>(1, 4)(random);
    // Steps are chosen without tracking which columns are left. After "select(x, k)" a later step
    // may still name g, and that has to end in an Error.
    for (int s = 0; s < steps; ++s) {
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
            case 0:
                line += " %>% filter(" + expression(random, 2) + ")";
                break;
            case 1:
                // Overwrites a column of the frame and then adds z, whose expression may read the
                // column just replaced.
                line += " %>% mutate(" + column() + " = " + expression(random, 2) +
                        ", z = " + expression(random, 2) + ")";
                break;
            case 2:
                line += " %>% group_by(" + column() + ")";
                break;
            case 3:
                line += " %>% summarise(s = " + expression(random, 2) + ", n = n())";
                break;
            case 4:
                line += " %>% arrange(desc(" + column() + "), " + column() + ")";
                break;
            case 5:
                line += " %>% select(" + column() + ", " + column() + ")";
                break;
            case 6:
                line += " %>% count(" + column() + ")";
                break;
            case 7:
                line += " %>% distinct(" + column() + ")";
                break;
            case 8:
                // The argument is itself a pipeline. Since other is the same frame as df, the two
                // sides share column names and repeated keys.
                line += " %>% left_join(other %>% select(" + column() + ", " + column() + "))";
                break;
            default:
                line += " %>% rename(w = " + column() + ")";
        }
    }
    return line;
}

// RMODE_SEED and RMODE_TRIALS run other and more lines; RMODE_TRACE writes each line to the
// error stream before it runs, to find a line that crashes.
TEST(RRobustness, RandomExpressionsAndPipelinesFailOnlyWithOwnErrors) {
    const FramePtr df = dataset();
    const Environment environment = {{"df", df}, {"other", df}, {"v", int64_t{3}}};
    const char* seed = std::getenv("RMODE_SEED");
    std::mt19937 random(seed ? std::atoi(seed) : 7);
    int evaluated = 0;
    const char* trials = std::getenv("RMODE_TRIALS");
    // atoi gives 0 for text that is not a number, and no line would then run. The check at the end
    // needs more than 1000 evaluated lines, so a smaller count cannot satisfy it.
    const int count = trials ? std::atoi(trials) : 6000;
    for (int trial = 0; trial < count; ++trial) {
        // Even trials are bare expressions and odd ones pipelines. Both draw from one generator,
        // so a line depends on all the lines before it and is reached again only by running from
        // the start.
        const std::string line = trial % 2 ? pipeline(random) : expression(random, 4);
        if (std::getenv("RMODE_TRACE")) std::fprintf(stderr, "LINE %s\n", line.c_str());
        try {
            show(evaluate(*parse(line), Scope(environment, nullptr, df->nrows())));
            ++evaluated;
        } catch (const Error&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << line << " -> " << typeid(e).name() << ": " << e.what();
        }
    }
    EXPECT_GT(evaluated, 1000);
}

}  // namespace
}  // namespace quobel::rlang
