/*
 * Joins VERSION with a stamp looked up under the package root; with no root, no stamp or an empty
 * one, the bracketed part reads "source", so the text is complete either way.
 */
#include "session/version.h"

#include "core/resource_folder.h"

namespace quobel {

std::string stamp_or_source(std::optional<std::string_view> raw) {
    if (!raw || raw->empty()) return "source";
    return std::string(*raw);
}

std::string build_stamp() {
    const std::optional<std::string>& root = package_root();
    const std::optional<std::string> stamp = root ? stamp_in(*root) : std::nullopt;
    return stamp_or_source(stamp ? std::optional<std::string_view>(*stamp) : std::nullopt);
}

std::string full_version() {
    return std::string(VERSION) + " (" + build_stamp() + ")";
}

}  // namespace quobel
