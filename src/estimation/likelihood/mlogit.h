#pragma once
// mlogit: the multinomial logit of an unordered outcome against a base outcome.

#include <cstddef>
#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

// The most outcomes mlogit takes ("bwt has 1,000 levels; mlogit takes at most 50 outcomes"):
// every outcome but the base brings an equation of its own, and the Hessian grows with the
// square of their number.
inline constexpr size_t kMaxMultinomialOutcomes = 50;

std::string do_mlogit(Session& session, const Command& command);

}  // namespace quobel::estimation
