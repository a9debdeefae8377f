/*
 * Downloads a JSON list of messages over HTTPS and reduces it to the few that suit the running
 * version. fetch() collects the body in a local event loop and passes it to parse(), which checks
 * the encoding, parses the JSON and puts entries through clean() and then applies(). Version
 * bounds stay raw JSON values until applies() turns them into keys, so a bound may be a number or
 * a text. No state is kept between calls.
 */
#include "studio/notices.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <exception>
#include <memory>

#include "io/json/json_parse.h"
#include "text/number_text.h"
#include "text/pystring.h"
#include "text/utf8.h"

namespace quobel::studio {

namespace json = io::json;

namespace {

std::string value_repr(const json::Value& value) {
    // Strings get quotes only when nested, as in Python: "a" alone is written a, but inside a list
    // it becomes ['a']. This function and value_text() call each other for deeper levels.
    if (value.is_string()) return text::python_str_repr(value.string());
    return value_text(value);
}

// Python's truth of a JSON value.
bool truthy(const json::Value& value) {
    if (value.is_null()) return false;
    if (value.is_bool()) return std::get<bool>(value.data);
    if (value.is_int()) return std::get<int64_t>(value.data) != 0;
    if (value.is_float()) return std::get<double>(value.data) != 0.0;
    if (value.is_string()) return !value.string().empty();
    if (value.is_array()) return !value.array().empty();
    if (value.is_object()) return !value.object().empty();
    return true;  // a big integer is never zero
}

const json::Value* member(const json::Object& object, std::string_view key) {
    // The first match wins if a key occurs twice. The pointer leads into `object` and is valid
    // only as long as that is.
    for (const json::Member& m : object)
        if (m.key == key) return &m.value;
    return nullptr;
}

// The member as text, trimmed and cut to `limit` code points; "" when it is missing.
std::string member_text(const json::Object& object, std::string_view key, int limit) {
    const json::Value* value = member(object, key);
    if (!value) return "";
    // Trimming comes before cutting, so leading white space does not use up the limit. A null
    // member is present, not missing, and reads as "None".
    const std::string whole = value_text(*value);
    return std::string(text::py_slice(text::py_strip(whole), 0, limit));
}

bool valid_utf8(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const text::Decoded d = text::decode_at(text, pos);
        if (text::is_escaped_byte(d.code_point)) return false;
        pos += d.length;
    }
    return true;
}

// True when the bound is present and not empty, and `key` lies beyond it on the side `sign`.
bool outside(const std::optional<json::Value>& bound, const std::vector<std::string>& key,
             int sign) {
    // Null, "", 0 and an empty list all count as no bound. With sign -1, version 1.2 against a
    // minimum of 1.3 compares as -1, and the product 1 means outside; equal versions give 0 and
    // stay inside.
    if (!bound || !truthy(*bound)) return false;
    return compare_versions(key, version_tuple(*bound)) * sign > 0;
}

}  // namespace

std::string value_text(const json::Value& value) {
    if (value.is_string()) return value.string();
    if (value.is_null()) return "None";
    if (value.is_bool()) return std::get<bool>(value.data) ? "True" : "False";
    if (value.is_int()) return text::python_repr(std::get<int64_t>(value.data));
    if (value.is_big_int()) return std::get<json::BigInt>(value.data).digits;
    if (value.is_float()) return text::python_repr(std::get<double>(value.data));
    std::string out;
    if (value.is_array()) {
        out = "[";
        for (size_t i = 0; i < value.array().size(); ++i) {
            if (i) out += ", ";
            out += value_repr(value.array()[i]);
        }
        return out + "]";
    }
    out = "{";
    bool first = true;
    for (const json::Member& m : value.object()) {
        if (!first) out += ", ";
        first = false;
        out += text::python_str_repr(m.key) + ": " + value_repr(m.value);
    }
    return out + "}";
}

std::vector<std::string> version_tuple(std::string_view version) {
    std::vector<std::string> key;
    size_t start = 0;
    while (true) {
        const size_t dot = version.find('.', start);
        const std::string_view piece = version.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        std::string digits;
        // Characters that are not digits are skipped, not treated as an end: "1.02b.x" gives 1, 2,
        // 0, and "3rc1" gives 31. An empty text still yields one piece, 0.
        for (char c : piece)
            if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
        key.push_back(digits.empty() ? "0" : digits);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return key;
}

std::vector<std::string> version_tuple(const json::Value& value) {
    return version_tuple(value_text(value));
}

int compare_versions(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // Without leading zeros the longer digit string is the larger number, so 10 beats 9 by
        // length, and only equal lengths need a text comparison. Nothing is converted, so no piece
        // can overflow.
        if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
        if (const int c = a[i].compare(b[i]); c != 0) return c < 0 ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // When the shared pieces are equal the longer key is higher, as with Python tuples: 1.2 is
    // below 1.2.0.
    return a.size() < b.size() ? -1 : 1;
}

bool applies(const Notice& notice, std::string_view version) {
    const std::vector<std::string> key = version_tuple(version);
    return !outside(notice.min_version, key, -1) && !outside(notice.max_version, key, 1);
}

std::optional<Notice> clean(const json::Value& entry) {
    if (!entry.is_object()) return std::nullopt;
    const json::Object& object = entry.object();
    Notice notice;
    notice.id = member_text(object, "id", MAX_ID);
    notice.title = member_text(object, "title", MAX_TITLE);
    // Tested after trimming, so an id or title of white space alone rejects the entry.
    if (notice.id.empty() || notice.title.empty()) return std::nullopt;
    const json::Value* level = member(object, "level");
    // A missing, unknown or non-text level does not reject the entry; it becomes "info".
    const bool known =
        level && level->is_string() && (level->string() == "info" || level->string() == "warning");
    notice.level = known ? level->string() : "info";
    notice.body = member_text(object, "body", MAX_BODY);
    if (const json::Value* low = member(object, "min_version")) notice.min_version = *low;
    if (const json::Value* high = member(object, "max_version")) notice.max_version = *high;
    return notice;
}

std::vector<Notice> parse(std::string_view payload, std::string_view version) {
    // A byte-order mark is not JSON white space, so it is removed before parsing.
    if (payload.substr(0, 3) == "\xEF\xBB\xBF") payload.remove_prefix(3);
    if (!valid_utf8(payload)) return {};
    json::Value document;
    try {
        document = json::parse(payload);
    } catch (const std::exception&) {
        return {};
    }
    // Both a bare list and an object with a "notices" member are accepted. `list` points into
    // `document`, which must outlive the loop below.
    const json::Value* list = &document;
    if (document.is_object()) {
        list = member(document.object(), "notices");
        if (!list) return {};
    }
    if (!list->is_array()) return {};
    std::vector<Notice> result;
    const json::Array& entries = list->array();
    // MAX_ENTRIES limits the entries looked at, rejected ones included, and MAX_NOTICES those
    // kept. With 20 and 3, a fitting 21st entry is not reached even if none before it fitted.
    for (size_t i = 0; i < entries.size() && i < MAX_ENTRIES; ++i) {
        if (std::optional<Notice> notice = clean(entries[i]); notice && applies(*notice, version))
            result.push_back(std::move(*notice));
        if (static_cast<int>(result.size()) >= MAX_NOTICES) break;
    }
    return result;
}

std::vector<Notice> fetch(std::string_view version, const QString& url, double timeout,
                          const std::function<bool()>& stop_requested) {
    if (url.isEmpty() || !url.startsWith("https://")) return {};
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid()) return {};

    // Created here because a network manager has to be used on the thread it lives in. It is
    // declared before `reply`, so the reply is destroyed first.
    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, "Quobel");
    // Qt takes milliseconds, so 4 seconds become 4000. Rounding up keeps a tiny positive time-out
    // from becoming 0, which would switch the limit off.
    request.setTransferTimeout(static_cast<int>(std::ceil(timeout * 1000)));
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QByteArray body;
    bool complete = false;  // the whole body, or its first MAX_BYTES, arrived
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        body += reply->read(MAX_BYTES - body.size());
        // `complete` has to be set before abort(), which leads to the finished handler with an
        // error set; otherwise reaching the cap would look like a failure. The cut body still goes
        // on to parse().
        if (body.size() >= MAX_BYTES) {
            complete = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, [&] {
        // Picks up bytes not yet read when the reply ends. After a network error, a time-out or a
        // stop, `complete` stays false and the result is empty.
        if (!complete && reply->error() == QNetworkReply::NoError) {
            body += reply->read(MAX_BYTES - body.size());
            complete = true;
        }
        loop.quit();
    });
    QTimer poll;
    if (stop_requested) {
        // The stop request is a plain function without a signal, so a timer asks it every 50 ms.
        // abort() then ends the loop through the finished handler.
        QObject::connect(&poll, &QTimer::timeout, reply.get(), [&] {
            if (stop_requested()) reply->abort();
        });
        poll.start(50);
    }
    // A reply that has already finished would not quit the loop again, and exec() would not
    // return.
    if (!reply->isFinished()) loop.exec();
    if (!complete) return {};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Also catches an error page that reached the cap, where `complete` was set without a look at
    // reply->error().
    if (status >= 400) return {};
    return parse(std::string_view(body.constData(), static_cast<size_t>(body.size())), version);
}

}  // namespace quobel::studio
