// The option check: what each full handler name accepts, and the exact refusal messages.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "session/options.h"
#include "session/registry.h"
#include "session/startup.h"

namespace quobel {
namespace {

// One call of the check: the handler's full name, the options given to it and the exact message
// expected.
struct OptionCase {
    const char* handler;
    std::vector<std::string> given;
    const char* refusal;  // nullptr when every option is accepted
};

TEST(Options, RefusalsNameOneOptionAndWhatTheHandlerTakes) {
    // Of several unknown options the alphabetically first is named, whatever the order given:
    // zeta, alpha reports alpha. Accepted ones are skipped, so row, zeta, col reports zeta.
    // Abbreviations such as `d` are refused, and a handler the check does not know is treated as
    // taking no options.
    const OptionCase cases[] = {
        {"summarize", {"detail"}, nullptr},
        {"summarize", {"detial"}, "option detial not allowed; summarize takes detail"},
        {"summarize", {"d"}, "option d not allowed; summarize takes detail"},
        {"describe", {}, nullptr},
        {"describe", {"fullnames"}, "option fullnames not allowed; describe takes no options"},
        {"regress", {"vce"}, "option vce not allowed; regress takes robust"},
        {"tabulate",
         {"zeta", "alpha"},
         "option alpha not allowed; tabulate takes chi2, col, column, nolabel, row"},
        {"tabulate",
         {"row", "zeta", "col"},
         "option zeta not allowed; tabulate takes chi2, col, column, nolabel, row"},
        // Options the command would not read are refused, not passed through.
        {"tabulate",
         {"summarize"},
         "option summarize not allowed; tabulate takes chi2, col, column, "
         "nolabel, row"},
        {"svy_mean", {"over"}, nullptr},
        {"svy_regress", {"robust"}, "option robust not allowed; svy_regress takes no options"},
        {"svy_tabulate",
         {"col"},
         "option col not allowed; svy_tabulate takes ci, column, count, "
         "row, se"},
        {"svy_tabulate", {"row", "se"}, nullptr},
        {"list", {}, nullptr},
        {"list", {"clean"}, "option clean not allowed; list takes no options"},
        {"restore", {"not"}, nullptr},
        {"merge", {"nogen", "keep", "update"}, nullptr},
        {"nosuchcommand", {"x"}, "option x not allowed; nosuchcommand takes no options"},
    };
    for (const OptionCase& c : cases) {
        // Stays empty when the check returns without throwing, which is what a nullptr refusal is
        // compared with.
        std::string got;
        try {
            check_option_names(c.given, c.handler);
        } catch (const CommandError& error) {
            got = error.what();
        }
        EXPECT_EQ(got, c.refusal ? c.refusal : "") << c.handler;
    }
}

TEST(Options, EveryEntryNamesARegisteredHandler) {
    // Adding or removing an entry means changing this count too.
    EXPECT_EQ(ALLOWED.size(), 46u);
    for (const auto& [name, accepted] : ALLOWED) {
        // An entry under a misspelt name would never be found, and the intended handler would
        // refuse its options.
        EXPECT_TRUE(command_registry().has(name)) << name;
        // A handler without options is left out of the table instead of having an empty entry,
        // since a missing name already reads as "takes no options".
        EXPECT_FALSE(accepted.empty()) << name;
    }
}

}  // namespace
}  // namespace quobel
