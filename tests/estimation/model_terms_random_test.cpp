// Term lists made at random from the pieces of factor-variable notation, run through every
// model command (the inputs the libFuzzer target tests/fuzz/model_terms_fuzz.cpp mutates): each
// fits or is refused with one of the engine's own errors, never another exception, and a
// refusal never names a C++ exception.
#include <gtest/gtest.h>

#include <random>

#include "core/errors.h"
#include "session/session.h"
#include "session_lines.h"

namespace quobel::estimation {
namespace {

TEST(ModelTermsRandom, EveryListFitsOrIsRefusedInWords) {
    const std::vector<std::string> commands = {
        "regress y", "logit b",   "probit b", "poisson b", "nbreg b",
        "ologit g",  "oprobit g", "mlogit g", "stcox",     "svy: regress y"};
    // Operands are a name with or without a prefix (now and then an empty one or a stray
    // prefix), joined into terms by # and ##, the terms by blanks.
    const std::vector<std::string> names = {"x", "g", "s", "f", "h", "y",
                                            "t", "b", "x", "g", "f", ""};
    const std::vector<std::string> prefixes = {"", "", "", "", "i.", "i.", "c.", "c.", "ib2."};
    const std::vector<std::string> joins = {"#", "##", " ", " ", " "};
    Session session;
    testing::load(session,
                  "pd.DataFrame({'y': [1.0, 3.0, 2.0, 5.0, 4.0, 6.0, 8.0, 7.0], "
                  "'b': [0, 1, 0, 1, 1, 0, 1, 0], 'x': [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, None], "
                  "'g': [1, 2, 3, 1, 2, 3, 1, 2], 's': ['a', 'b', 'a', 'b', 'c', 'a', 'b', 'c'], "
                  "'f': [True, False, True, True, False, False, True, False], "
                  "'h': [1.0, 2.0, float('inf'), 4.0, 5.0, 6.0, 7.0, 8.0], "
                  "'t': [3.0, 5.0, 2.0, 8.0, 4.0, 9.0, 6.0, 7.0]})");
    session.run("svyset");
    session.run("stset t, failure(b)");
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 1000; ++trial) {
        std::string terms;
        const int length = 1 + int(random() % 6);
        for (int p = 0; p < length; ++p) {
            if (p) terms += joins[random() % joins.size()];
            terms += prefixes[random() % prefixes.size()] + names[random() % names.size()];
        }
        const std::string line = commands[size_t(trial) % commands.size()] + " " + terms;
        SCOPED_TRACE(line);
        try {
            session.run(line);
        } catch (const Error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.find("std::"), std::string::npos);
            EXPECT_EQ(message.find("bad_alloc"), std::string::npos);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "not one of the engine's errors: " << error.what();
        }
    }
}

}  // namespace
}  // namespace quobel::estimation
