#pragma once
// ologit and oprobit: ordered-response models with cut points in place of the constant.

#include <cstddef>
#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

// The most outcome levels an ordered model takes ("bwt has 3,000 levels; ologit takes at most
// 1,000 outcomes"). Its cost grows linearly in them: the cut points' Hessian is banded.
inline constexpr size_t kMaxOrderedLevels = 1000;

// `distribution` is "logit" or "probit"; `title` heads the header block.
std::string _ordered_model(Session& session, const Command& command,
                           const std::string& distribution, const std::string& title);

std::string do_ologit(Session& session, const Command& command);
std::string do_oprobit(Session& session, const Command& command);

}  // namespace quobel::estimation
