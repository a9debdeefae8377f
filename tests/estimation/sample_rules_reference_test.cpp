// The estimation sample and weight rules of mean, total, proportion, their svy: forms, svy:
// regress, summarize and tabstat against R on R's own datasets: every line of
// fixtures/sample_rules_reference.tsv (made by make_sample_rules_reference.R with R 4.2 and
// survey 4.1) run through a session on the data of tests/fixtures.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <tuple>

#include "core/errors.h"
#include "fixture_tables.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::estimation {
namespace {

using fixtures::close_to;

// Printed estimates have seven significant digits, tabstat's six decimals.
constexpr double PRINTED = 1e-6;
constexpr double STORED = 1e-12;

struct Expected {
    std::string how;
    std::string row;
    std::vector<std::string> numbers;  // estimate, se, low, high
};

// The figures right of the bar in the table line whose stub is `row`.
std::vector<double> table_row(const std::string& text, const std::string& row) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t bar = line.find(" |");
        if (bar == std::string::npos || std::string(text::py_strip(line.substr(0, bar))) != row)
            continue;
        std::istringstream cells(line.substr(bar + 2));
        std::vector<double> out;
        for (std::string cell; cells >> cell;) out.push_back(cell == "." ? NAN : std::stod(cell));
        return out;
    }
    return {};
}

double stored(const Session& session, const std::string& name) {
    const ResultMap& kind = name[0] == 'r' ? session.results.r : session.results.e;
    return std::get<double>(kind.at(name.substr(2, name.size() - 3)));
}

TEST(SampleRulesReference, AgreeWithR) {
    using Key = std::tuple<std::string, std::string, std::string>;  // dataset, setup, command
    std::map<Key, std::vector<Expected>> cases;
    for (const auto& fields : fixtures::read_fixture("sample_rules_reference.tsv")) {
        if (fields[0] == "dataset") continue;
        cases[{fields[0], fields[1], fields[2]}].push_back(
            {fields[3], fields[4], {fields[5], fields[6], fields[7], fields[8]}});
    }
    ASSERT_GE(cases.size(), 15u);
    for (const auto& [key, rows] : cases) {
        const auto& [dataset, setup, command] = key;
        Session session;
        session.run("import delimited \"" + std::string(QUOBEL_TEST_DATA) + "/fixtures/" + dataset +
                    ".csv\"");
        if (setup != "-")
            for (std::string_view line : text::py_split(setup, " ; ")) session.run(line);
        std::string text;
        try {
            text = session.run(command);
        } catch (const Error& error) {
            ADD_FAILURE() << command << ": " << error.what();
            continue;
        }
        for (const Expected& want : rows) {
            const std::string what = command + ": " + want.row;
            if (want.how == "stored") {
                EXPECT_TRUE(close_to(std::stod(want.numbers[0]), stored(session, want.row), STORED))
                    << what;
                continue;
            }
            if (want.how == "cell") {
                const std::string last = text.substr(text.find_last_of(' ') + 1);
                EXPECT_TRUE(close_to(std::stod(want.numbers[0]), std::stod(last), PRINTED)) << what;
                continue;
            }
            std::vector<double> got = table_row(text, want.row);
            if (got.size() == 6) got = {got[0], got[1], got[4], got[5]};  // coefficient tables
            ASSERT_EQ(got.size(), 4u) << what << "\n" << text;
            for (size_t i = 0; i < 4; ++i)
                EXPECT_TRUE(close_to(std::stod(want.numbers[i]), got[i], PRINTED))
                    << what << " figure " << i << "\n"
                    << text;
        }
    }
}

}  // namespace
}  // namespace quobel::estimation
