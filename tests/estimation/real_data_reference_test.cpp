// Quobel against R on published datasets: every line of fixtures/real_data_reference.tsv (made
// by make_real_data_reference.R with R 4.2) run through a session on the data of
// tests/fixtures (written by haven from make_r_datasets.R).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <tuple>

#include "core/errors.h"
#include "estimation/coef_table.h"
#include "fixture_tables.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::estimation {
namespace {

using fixtures::close_to;

// Estimates and their standard errors to 1e-6 relative; stored results to 1e-9; printed
// figures to half a unit of their last digit.
constexpr double COEFFICIENT = 1e-6;
constexpr double STORED = 1e-9;

struct Expected {
    std::string how;
    std::string row;
    std::vector<std::string> numbers;
};

double number_or_nan(const std::string& field) {
    return field == "NA" || field == "nan" ? NAN : std::stod(field);
}

// The numbers right of the bar of the table line labelled `row` ("salary@2": the second such
// line), each with half a unit of its last printed digit.
std::vector<std::pair<double, double>> printed_row(const std::string& text, std::string row) {
    int wanted = 1;
    if (const size_t at = row.find('@'); at != std::string::npos) {
        wanted = std::stoi(row.substr(at + 1));
        row = row.substr(0, at);
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t bar = line.find(" |");
        if (bar == std::string::npos || std::string(text::py_strip(line.substr(0, bar))) != row)
            continue;
        if (--wanted > 0) continue;
        std::istringstream cells(line.substr(bar + 2));
        std::vector<std::pair<double, double>> out;
        for (std::string cell; cells >> cell;) {
            const size_t exponent = cell.find_first_of("eE");
            const std::string mantissa = cell.substr(0, exponent);
            const size_t point = mantissa.find('.');
            const int decimals = point == std::string::npos ? 0 : int(mantissa.size() - point - 1);
            const int power =
                exponent == std::string::npos ? 0 : std::stoi(cell.substr(exponent + 1));
            out.emplace_back(std::stod(cell), 0.5 * std::pow(10.0, power - decimals));
        }
        return out;
    }
    return {};
}

double stored(const Session& session, const std::string& name) {
    const ResultMap& kind = name[0] == 'r' ? session.results.r : session.results.e;
    const auto found = kind.find(name.substr(2, name.size() - 3));
    if (found == kind.end() || !std::holds_alternative<double>(found->second)) return NAN;
    return std::get<double>(found->second);
}

void open_fixture(Session& session, const std::string& file) {
    const std::string path = std::string(QUOBEL_TEST_DATA) + "/fixtures/" + file;
    session.run(file.ends_with(".csv") ? "import delimited \"" + path + "\""
                                       : "use \"" + path + "\", clear");
}

TEST(RealDataReference, AgreesWithR) {
    using Key = std::tuple<std::string, std::string, std::string>;  // dataset, setup, command
    std::map<Key, std::vector<Expected>> cases;
    for (const auto& fields : fixtures::read_fixture("real_data_reference.tsv")) {
        if (fields[0] == "dataset") continue;
        cases[{fields[0], fields[1], fields[2]}].push_back(
            {fields[3], fields[4], {fields[5], fields[6], fields[7]}});
    }
    ASSERT_GE(cases.size(), 14u);
    for (const auto& [key, rows] : cases) {
        const auto& [dataset, setup, command] = key;
        SCOPED_TRACE(dataset + ": " + command);
        Session session;
        open_fixture(session, dataset);
        if (setup != "-")
            for (std::string_view line : text::py_split(setup, " ; ")) session.run(line);
        std::string text;
        try {
            text = session.run(command);
        } catch (const Error& error) {
            ADD_FAILURE() << error.what();
            continue;
        }
        for (const Expected& want : rows) {
            SCOPED_TRACE(want.row);
            const double a = number_or_nan(want.numbers[0]);
            if (want.how == "stored") {
                EXPECT_TRUE(close_to(a, stored(session, want.row), STORED));
            } else if (want.how == "coef") {
                ASSERT_TRUE(session.coef_table);
                const CoefTerm* term = nullptr;
                for (const CoefTerm& candidate : session.coef_table->terms)
                    if (candidate.name == want.row) term = &candidate;
                ASSERT_TRUE(term) << "no term " << want.row;
                EXPECT_TRUE(close_to(a, term->b, COEFFICIENT));
                // The half-width of the interval, that is the standard error times one quantile.
                const double r_half =
                    (number_or_nan(want.numbers[2]) - number_or_nan(want.numbers[1])) / 2;
                EXPECT_TRUE(close_to(r_half, (term->hi - term->lo) / 2, COEFFICIENT));
            } else if (want.how == "chi2") {
                // "Pearson chi2(1) = 5.6984   Pr = 0.017"
                const size_t equals = text.find(") = ", text.find("Pearson chi2("));
                const size_t pr = text.find("Pr = ", equals);
                ASSERT_NE(pr, std::string::npos) << text;
                EXPECT_NEAR(std::stod(text.substr(equals + 4)), a, 5e-5 + 1e-12);
                EXPECT_NEAR(std::stod(text.substr(pr + 5)), number_or_nan(want.numbers[1]),
                            5e-4 + 1e-12);
            } else if (want.how == "bycount") {
                const size_t heading = text.find("-> " + want.row + "\n");
                ASSERT_NE(heading, std::string::npos) << text;
                EXPECT_EQ(std::stod(text.substr(text.find('\n', heading) + 1)), a);
            } else {
                const auto got = printed_row(text, want.row);
                ASSERT_FALSE(got.empty()) << "no printed row\n" << text;
                for (size_t i = 0; i < 2 && i < got.size(); ++i) {
                    const double r = number_or_nan(want.numbers[i]);
                    if (std::isnan(r)) continue;
                    EXPECT_NEAR(got[i].first, r, got[i].second * 1.000001 + 1e-12 * std::abs(r))
                        << "figure " << i << "\n"
                        << text;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quobel::estimation
