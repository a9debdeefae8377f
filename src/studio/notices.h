#pragma once
// The maker's notices: one JSON file at a fixed HTTPS address, read into at most three short,
// validated messages for the running version. Nothing is sent but a plain GET, and every
// failure means no notices, never an error.

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/json/json_value.h"

namespace quobel::studio {

inline constexpr int TIMEOUT = 4;  // seconds
inline constexpr int MAX_BYTES = 65536;
inline constexpr int MAX_TITLE = 120;
inline constexpr int MAX_BODY = 600;
inline constexpr int MAX_ID = 80;
inline constexpr int MAX_NOTICES = 3;
inline constexpr int MAX_ENTRIES = 20;

struct Notice {
    std::string id;
    std::string title;
    std::string body;
    std::string level;  // "info" or "warning"
    std::optional<io::json::Value> min_version;
    std::optional<io::json::Value> max_version;
};

// A JSON value written as Python's str() writes it: texts as themselves, numbers in decimal,
// None, True, False, and lists and objects as their Python repr.
std::string value_text(const io::json::Value& value);

// The version key: the text split at ".", each piece's digits 0-9 read as a whole number of
// any size (kept as digits without leading zeros), 0 for a piece without digits.
std::vector<std::string> version_tuple(const io::json::Value& value);
std::vector<std::string> version_tuple(std::string_view text);
// <0, 0 or >0 as key a is below, equal to or above key b.
int compare_versions(const std::vector<std::string>& a, const std::vector<std::string>& b);

// True when `version` lies in the notice's inclusive range; an empty bound is no bound.
bool applies(const Notice& notice, std::string_view version);
// One list entry as a notice, or none when it does not look like one.
std::optional<Notice> clean(const io::json::Value& entry);
// The notices of a reply body that apply to `version`, at most MAX_NOTICES, in file order.
std::vector<Notice> parse(std::string_view payload, std::string_view version);

// One GET of `url` (https only) with a time-out of `timeout` seconds, reading at most MAX_BYTES
// of the body; the notices that apply to `version`, or none on any failure. Runs its own event
// loop, so it belongs on a worker thread. `stop_requested`, polled while the request runs,
// aborts it early.
std::vector<Notice> fetch(std::string_view version, const QString& url, double timeout = TIMEOUT,
                          const std::function<bool()>& stop_requested = {});

}  // namespace quobel::studio
