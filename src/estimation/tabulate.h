#pragma once
// tabulate: the frequency table of one variable or the cross-tabulation of two, weighted or
// not, with row and column percentages, the Pearson chi-square test and small-cell masking.

#include <string>
#include <vector>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

std::string do_tabulate(Session& session, const Command& command);

// The Pearson chi-square statistic of a table (expected counts from the margins) and its
// degrees of freedom; a table with one row or column has 0 of both. The margins must not be 0.
struct PearsonTest {
    double statistic = 0;
    long degrees = 0;
    double p = 1;
};
PearsonTest pearson_chi2(const std::vector<std::vector<double>>& table);

}  // namespace quobel::estimation
