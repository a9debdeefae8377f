#pragma once
// The chart catalogue's road from a `graph` command to a page: the payload of a kind, the
// user's titles over it, and the catalogue page that draws it.

#include <string>

#include "charts/catalogue.h"

namespace quobel::charts {

// The payload of the kind for the command's selected rows and weights, with the title options
// applied.
ChartPayload build_payload(Session& session, const Command& command, const std::string& kind,
                           const std::string& rest);

// The complete catalogue page of a payload.
std::string render_chart(const ChartPayload& payload);

}  // namespace quobel::charts
