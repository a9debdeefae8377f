#pragma once
// Reading a chart payload back in tests: members as JSON text, the key order, the table view.
#include <string>
#include <string_view>

#include "charts/builders.h"
#include "io/json/json_text.h"

namespace quobel::testing {

using charts::ChartPayload;
using charts::get;

inline std::string json(const io::json::Value& value) {
    return io::json::dumps(value);
}
inline std::string json_of(const ChartPayload& payload, std::string_view key) {
    return json(get(payload, key));
}
inline std::string keys_of(const ChartPayload& payload) {
    std::string keys;
    for (const auto& member : payload) keys += (keys.empty() ? "" : " ") + member.key;
    return keys;
}
inline const io::json::Array& table_rows(const ChartPayload& payload) {
    return get(get(payload, "table").object(), "rows").array();
}
inline std::string table_head(const ChartPayload& payload) {
    return json(get(get(payload, "table").object(), "head"));
}

}  // namespace quobel::testing
