#pragma once
// correlate (casewise deletion) and pwcorr (pairwise, with significance levels, counts and
// stars): Pearson coefficients as the lower triangle of a fixed-width table.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

std::string do_correlate(Session& session, const Command& command);
std::string do_pwcorr(Session& session, const Command& command);

// The two-sided p-value of a Pearson coefficient from `count` observations (count > 2); 0 when
// |rho| is 1 or more, NaN for a missing rho.
double _correlation_p_value(double rho, long count);

}  // namespace quobel::estimation
