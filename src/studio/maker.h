#pragma once
// The maker's addresses: where the notice file is published, the web site, and where feature
// requests and support questions go. Each is also a setting of the studio's store, read with
// these values as its defaults, so a build for another maker changes them without code.

#include <QString>

namespace quobel::studio {

inline constexpr const char* NOTICE_URL = "https://quobel.example/notices.json";
inline constexpr const char* WEB_ADDRESS = "https://quobel.example";
inline constexpr const char* FEEDBACK_EMAIL = "features@quobel.example";
inline constexpr const char* SUPPORT_EMAIL = "support@quobel.example";

// The value stored under `key` in the studio's settings, or `fallback` when none is stored.
QString maker_value(const char* key, const char* fallback);

inline QString notice_url() {
    return maker_value("notice_url", NOTICE_URL);
}
inline QString web_address() {
    return maker_value("web_address", WEB_ADDRESS);
}
inline QString feedback_email() {
    return maker_value("feedback_email", FEEDBACK_EMAIL);
}
inline QString support_email() {
    return maker_value("support_email", SUPPORT_EMAIL);
}

}  // namespace quobel::studio
