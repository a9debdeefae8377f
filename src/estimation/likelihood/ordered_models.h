#pragma once
// ologit and oprobit: ordered-response models with cut points in place of the constant.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

// `distribution` is "logit" or "probit"; `title` heads the header block.
std::string _ordered_model(Session& session, const Command& command,
                           const std::string& distribution, const std::string& title);

std::string do_ologit(Session& session, const Command& command);
std::string do_oprobit(Session& session, const Command& command);

}  // namespace quobel::estimation
