#include "charts/rendering.h"

#include "core/errors.h"

namespace quobel::charts {

namespace {

[[noreturn]] void not_built(const std::string& kind) {
    throw StataError("graph " + kind +
                     " is not built yet; see docs/chart-catalogue.md for what is");
}

}  // namespace

// The catalogue's dispatch and page come with the catalogue itself; until then every kind
// answers that it is not built yet.
ChartPayload build_payload(Session&, const Command&, const std::string& kind, const std::string&) {
    not_built(kind);
}

std::string render_chart(const ChartPayload& payload) {
    not_built(get(payload, "kind").string());
}

}  // namespace quobel::charts
