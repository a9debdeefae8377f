#pragma once
// Reading a chart payload back in tests: members as JSON text, the key order, the table view,
// and the record a written page holds.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "charts/builders.h"
#include "io/json/json_parse.h"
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
// The data record of a written chart page, bar or catalogue.
inline io::json::Value page_record(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    const size_t at = page.find("const data = ") + 13;
    return io::json::parse(page.substr(at, page.find(";\n", at) - at));
}

}  // namespace quobel::testing
