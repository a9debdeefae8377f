#pragma once
// mlogit: the multinomial logit of an unordered outcome against a base outcome.

#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

std::string do_mlogit(Session& session, const Command& command);

}  // namespace quobel::estimation
