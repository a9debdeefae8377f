// The notice file read into notices, and the one HTTPS request against servers on 127.0.0.1
// that the tests start themselves (with a certificate made for the test and trusted only here).
#include "studio/notices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/json/json_parse.h"

namespace quobel::studio {
namespace {

namespace json = io::json;

// Builds expected lists both for version parts and for notice ids, since both are vectors of
// strings.
std::vector<std::string> key(std::initializer_list<const char*> parts) {
    return std::vector<std::string>(parts.begin(), parts.end());
}

// A version becomes a list of digit strings, not integers, so a 23-digit part keeps its full
// value. The text splits at dots, characters other than 0-9 drop out, leading zeros go, and a part
// left with no digits becomes "0": "v1..x" splits into "v1", "" and "x" and gives 1, 0, 0. A JSON
// number is read through its text, so 0.3 gives 0, 3, and null gives a single 0.
TEST(Notices, VersionTuple) {
    struct Case {
        const char* json;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {R"("0.2.0")", key({"0", "2", "0"})},
        {R"("2rc3")", key({"23"})},
        {R"("")", key({"0"})},
        {R"("007.10")", key({"7", "10"})},
        {R"("v1..x")", key({"1", "0", "0"})},
        {R"("99999999999999999999999.1")", key({"99999999999999999999999", "1"})},
        {R"("1.\u0663")", key({"1", "0"})},  // only 0-9 are digits
        {"7", key({"7"})},
        {"0.3", key({"0", "3"})},
        {"null", key({"0"})},
    };
    for (const Case& c : cases) EXPECT_EQ(version_tuple(json::parse(c.json)), c.expected) << c.json;
}

// Parts compare as numbers from the left, and when one list is the start of the other the shorter
// is the lower.
TEST(Notices, VersionOrder) {
    // 0, 3 is the start of 0, 3, 0, so "0.3" ranks below "0.3.0" although they look equal.
    EXPECT_LT(compare_versions(version_tuple("0.3"), version_tuple("0.3.0")), 0);
    // Compared as plain text, "9" would rank above "10".
    EXPECT_LT(compare_versions(version_tuple("0.9"), version_tuple("0.10")), 0);
    EXPECT_EQ(compare_versions(version_tuple("0.03"), version_tuple("0.3")), 0);
    // The 21-digit part is too large for a 64-bit integer, so the comparison has to work on the
    // digits themselves.
    EXPECT_GT(compare_versions(version_tuple("100000000000000000000"), version_tuple("9")), 0);
}

// Makes a notice whose bounds are given as JSON text. A null pointer leaves the bound unset, while
// the text "null" sets it to a JSON null; Applies needs both forms.
Notice ranged(const char* low, const char* high) {
    Notice notice{"a", "t", "", "info", std::nullopt, std::nullopt};
    if (low) notice.min_version = json::parse(low);
    if (high) notice.max_version = json::parse(high);
    return notice;
}

// Both bounds are inclusive, and a missing one sets no limit. Null, "", false, 0, [] and {} count
// as no bound, but text without digits does not: "beta" reads as 0, so as a maximum it admits
// version "0" and turns away 0.3.3. Length counts too: 0.3.3 is above a maximum of 0.3, and 0.3 is
// below a minimum of 0.3.0.
TEST(Notices, Applies) {
    struct Case {
        const char* low;
        const char* high;
        const char* version;
        bool expected;
    };
    const std::vector<Case> cases = {
        {R"("0.3.3")", nullptr, "0.3.3", true},
        {nullptr, R"("0.3")", "0.3.3", false},
        {R"("0.3.0")", nullptr, "0.3", false},
        {R"("0.3")", R"("0.3")", "0.3", true},
        {R"("beta")", nullptr, "0.0.1", true},
        {nullptr, R"("beta")", "0.3.3", false},
        {nullptr, R"("beta")", "0", true},
        {"null", "null", "9.9", true},
        {R"("")", R"("")", "9.9", true},
        {"false", "0", "9.9", true},
        {"[]", "{}", "9.9", true},
        {"0.4", nullptr, "0.3.3", false},
        {"1", "2", "1.5", true},
        {nullptr, nullptr, "anything", true},
    };
    // An unset bound prints as "-", because a null char pointer must not be streamed.
    for (const Case& c : cases)
        EXPECT_EQ(applies(ranged(c.low, c.high), c.version), c.expected)
            << (c.low ? c.low : "-") << " " << (c.high ? c.high : "-") << " " << c.version;
}

TEST(Notices, Clean) {
    // Both texts are ten characters over their limits, which are 120 for a title and 80 for an id.
    const std::string long_title(130, 'T');
    const std::string long_id(90, 'i');
    // Text fields are trimmed, and a member that clean does not know, such as "other", does no
    // harm.
    const std::optional<Notice> full = clean(json::parse(
        R"({"id": "  n1 ", "title": "  Hello  ", "body": " b ", "level": "warning",
            "min_version": "0.1", "other": 1})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->id, "n1");
    EXPECT_EQ(full->title, "Hello");
    EXPECT_EQ(full->body, "b");
    EXPECT_EQ(full->level, "warning");
    // The bound stays a JSON value here; turning it into version parts is left to applies.
    EXPECT_EQ(full->min_version, json::parse(R"("0.1")"));
    EXPECT_FALSE(full->max_version);

    // The leading spaces show that trimming comes before cutting. Cutting first would leave 118
    // letters of the title instead of 120.
    const std::optional<Notice> cut = clean(json::parse(
        R"({"id": " )" + long_id + R"(", "title": "  )" + long_title + R"(", "body": ""})"));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->id, std::string(80, 'i'));
    EXPECT_EQ(cut->title, std::string(120, 'T'));
    EXPECT_EQ(cut->body, "");

    // Cuts count code points and never split one; the cut text is not trimmed again.
    std::string accented;
    // 119 two-byte letters and " xyz" make 123 code points. The cut at 120 keeps the letters and
    // the space, 239 bytes in all; a cut by bytes would have kept 60 letters.
    for (int i = 0; i < 119; ++i) accented += "\xC3\xA9";
    const std::optional<Notice> wide =
        clean(json::parse(R"({"id": 7, "title": ")" + accented + R"( xyz"})"));
    ASSERT_TRUE(wide);
    // A number serves as an id through its text.
    EXPECT_EQ(wide->id, "7");
    EXPECT_EQ(wide->title, accented + " ");

    struct Level {
        const char* given;
        const char* level;
    };
    // The level must match exactly, without trimming or folding of case. Values other than
    // "warning" fall back to "info" and do not cause the notice to be rejected.
    for (const Level& l : std::vector<Level>{{R"("Warning")", "info"},
                                             {R"("WARNING")", "info"},
                                             {R"("error")", "info"},
                                             {R"(" warning")", "info"},
                                             {"1", "info"},
                                             {R"("info")", "info"},
                                             {R"("warning")", "warning"}}) {
        const auto notice = clean(
            json::parse(std::string(R"({"id": "a", "title": "t", "level": )") + l.given + "}"));
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->level, l.level) << l.given;
    }

    // A notice needs an object with an id and a title that still hold something after trimming.
    // "\n\t " is therefore as good as no title.
    for (const char* skipped : {R"("text")", "5", "null", "[]", R"({"title": "t"})",
                                R"({"id": "a"})", R"({"id": "  ", "title": "t"})",
                                R"({"id": "a", "title": "\n\t "})", R"({"id": "", "title": "t"})"})
        EXPECT_FALSE(clean(json::parse(skipped))) << skipped;

    // Other kinds read as Python's str() of them, so they count as present.
    struct Shown {
        const char* given;
        const char* text;
    };
    // A null id is the text "None" and passes, unlike an absent id. Strings inside a list or
    // object get single quotes, an integer of 24 digits keeps them all, and 1e20 is a
    // floating-point number and so prints with an exponent.
    for (const Shown& s :
         std::vector<Shown>{{"null", "None"},
                            {"true", "True"},
                            {"false", "False"},
                            {"1.5", "1.5"},
                            {"1e20", "1e+20"},
                            {R"([1, "a", null])", "[1, 'a', None]"},
                            {R"({"k": [true]})", "{'k': [True]}"},
                            {"123456789012345678901234", "123456789012345678901234"}}) {
        // The value goes in without quotes of its own, so that clean meets the JSON kind named in
        // the table.
        const auto notice =
            clean(json::parse(std::string(R"({"id": )") + s.given + R"(, "title": "t"})"));
        ASSERT_TRUE(notice) << s.given;
        EXPECT_EQ(notice->id, s.text);
    }
}

// Gives the JSON text of one entry: entry("a") is {"id": "a", "title": "Ta"}. `extra` lands just
// before the closing brace and so has to start with a comma. The id is not escaped, so it must
// hold no quote or backslash.
std::string entry(const std::string& id, const char* extra = "") {
    return R"({"id": ")" + id + R"(", "title": "T)" + id + "\"" + extra + "}";
}

// Keeps order and repeats, so a comparison with key() checks both.
std::vector<std::string> ids(const std::vector<Notice>& notices) {
    std::vector<std::string> out;
    for (const Notice& n : notices) out.push_back(n.id);
    return out;
}

// The list may stand alone or under "notices", and a UTF-8 byte order mark before it is skipped.
// Input without a usable list gives an empty result and not an exception.
TEST(Notices, Parse) {
    const std::string three = "[" + entry("a") + ", " + entry("b") + "]";
    EXPECT_EQ(ids(parse(three, "0.3.3")), key({"a", "b"}));
    EXPECT_EQ(ids(parse(R"({"x": 1, "notices": )" + three + "}", "0.3.3")), key({"a", "b"}));
    EXPECT_EQ(ids(parse("\xEF\xBB\xBF" + three, "0.3.3")), key({"a", "b"}));
    // NaN is not standard JSON, yet it must not spoil the text around it: it is read as a value,
    // fails as an entry and is passed over.
    EXPECT_EQ(ids(parse(R"([NaN, )" + entry("a") + "]", "1")), key({"a"}));

    for (const char* empty : {R"({"x": []})", R"({"notices": {}})", R"({"notices": "a"})", "5",
                              "not json", "", "[", "\xFF[]"})
        EXPECT_TRUE(parse(empty, "0.3.3").empty()) << empty;

    std::string five = "[";
    for (const char* id : {"1", "2", "3", "4", "5"}) five += entry(id) + ",";
    // The last comma turns into the closing bracket.
    five.back() = ']';
    // At most three notices come back, the first ones in the order of the list.
    EXPECT_EQ(ids(parse(five, "0.3.3")), key({"1", "2", "3"}));

    // Only the first 20 entries are looked at.
    auto list_with = [](int count, int applying) {
        std::string text = "[";
        for (int i = 1; i <= count; ++i) {
            if (i > 1) text += ", ";
            text += entry(std::to_string(i), i == applying ? "" : R"(, "max_version": "0.1")");
        }
        return text + "]";
    };
    // Entries that do not apply still use up places among the 20: number 22 lies beyond them,
    // number 20 is the last one inside.
    EXPECT_TRUE(parse(list_with(25, 22), "0.3.3").empty());
    EXPECT_EQ(ids(parse(list_with(25, 20), "0.3.3")), key({"20"}));

    // Skipped entries and duplicates.
    EXPECT_EQ(ids(parse(R"(["x", 3, {"id": "a"}, )" + entry("a") + ", " + entry("a") + "]", "1")),
              key({"a", "a"}));
}

// ---- the request --------------------------------------------------------------------------

struct Certificate {
    // The certificate and the private key come from the same openssl run; a TLS server needs a
    // matching pair.
    QSslCertificate certificate;
    QSslKey key;
};

// A certificate for 127.0.0.1, made by openssl for this test run.
const Certificate& test_certificate() {
    // Made at the first call and then kept, so that the servers and TrustTestCertificate use the
    // same certificate. A new one for each call would not be the one that was trusted.
    static const Certificate made = [] {
        QTemporaryDir dir;
        const QString key_path = dir.filePath("key.pem");
        const QString cert_path = dir.filePath("cert.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                  key_path, "-out", cert_path, "-days", "2", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        // The files are complete once openssl has ended, so reading waits for it, up to a minute.
        openssl.waitForFinished(60000);
        QFile key_file(key_path), cert_file(cert_path);
        key_file.open(QIODevice::ReadOnly);
        cert_file.open(QIODevice::ReadOnly);
        // Both files are read into memory here because the temporary folder is deleted when the
        // lambda returns.
        return Certificate{QSslCertificate(cert_file.readAll()),
                           QSslKey(key_file.readAll(), QSsl::Rsa)};
    }();
    return made;
}

// Trusts the test certificate for as long as it lives.
class TrustTestCertificate {
  public:
    // Adds to the default authorities instead of replacing them. The default configuration belongs
    // to the whole process, so the object must exist before the request is made and the old value
    // is kept for the destructor.
    TrustTestCertificate() : saved_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = saved_;
        QList<QSslCertificate> authorities = trusting.caCertificates();
        authorities << test_certificate().certificate;
        trusting.setCaCertificates(authorities);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    // Without this, UntrustedCertificateGivesNoNotices could find the certificate still trusted by
    // an earlier test.
    ~TrustTestCertificate() { QSslConfiguration::setDefaultConfiguration(saved_); }

  private:
    QSslConfiguration saved_;
};

// An HTTPS server on 127.0.0.1 that answers every request with `reply` (or stays silent when
// it is empty) and keeps the request it was sent.
class TestServer {
  public:
    // The server lives on the test's own thread and acts only while that thread's event loop runs,
    // which fetch has to do while it waits.
    explicit TestServer(QByteArray reply) : reply_(std::move(reply)) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(test_certificate().certificate);
        tls.setPrivateKey(test_certificate().key);
        server_.setSslConfiguration(tls);
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] {
            // Empties the queue, since one signal may find several connections waiting.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                // With the socket as context, the handler goes away together with the socket.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in several pieces, so the bytes are gathered until the
                    // blank line that ends the headers. A GET has no body to wait for.
                    request += socket->readAll();
                    if (request.contains("\r\n\r\n") && !reply_.isEmpty()) {
                        socket->write(reply_);
                        socket->flush();
                        // Closing waits until the written reply has gone out.
                        socket->disconnectFromHost();
                    }
                });
            }
        });
        // No port is given, so the system picks a free one, and url() reads it back.
        server_.listen(QHostAddress::LocalHost);
    }

    QString url() const {
        return QString("https://127.0.0.1:%1/notices.json").arg(server_.serverPort());
    }

    int connections = 0;
    // Collects the bytes of all connections to this server, one after the other.
    QByteArray request;

  private:
    QSslServer server_;
    QByteArray reply_;
};

// Content-Length is counted from the body, so oversized and broken bodies still arrive as
// well-formed HTTP. The close header agrees with TestServer, which hangs up after its reply.
QByteArray http_reply(const QByteArray& status, const QByteArray& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// It has no version bounds, so an empty result in the tests below comes from the request and not
// from the version.
const QByteArray ONE_NOTICE = R"({"notices": [{"id": "n", "title": "Hello"}]})";

TEST(NoticeFetch, SuccessOverHttpsWithOnlyOurUserAgent) {
    TrustTestCertificate trust;
    TestServer server(http_reply("200 OK", ONE_NOTICE));
    const std::vector<Notice> notices = fetch("0.3.3", server.url(), 5);
    EXPECT_EQ(ids(notices), key({"n"}));
    EXPECT_TRUE(server.request.startsWith("GET /notices.json HTTP/1.1\r\n"))
        << server.request.data();
    EXPECT_TRUE(server.request.contains("\r\nUser-Agent: Quobel\r\n"));
    EXPECT_FALSE(server.request.contains("Cookie"));
    // The version is used to filter the reply on this side and is not sent to the server.
    EXPECT_FALSE(server.request.contains("0.3.3"));
}

TEST(NoticeFetch, RefusedAddressesMakeNoConnection) {
    TrustTestCertificate trust;
    TestServer server(http_reply("200 OK", ONE_NOTICE));
    QString plain = server.url();
    plain.replace("https://", "http://");
    QString upper = server.url();
    upper.replace("https://", "HTTPS://");
    for (const QString& url : {plain, upper, QString()}) {
        EXPECT_TRUE(fetch("0.3.3", url, 2).empty()) << url.toStdString();
        // Lets the server see a connection that is still on its way before the count is checked.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(server.connections, 0);
}

TEST(NoticeFetch, FailuresGiveNoNotices) {
    TrustTestCertificate trust;
    // Listening and closing again yields a port number that nobody answers on.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_TRUE(fetch("0.3.3", QString("https://127.0.0.1:%1/notices.json").arg(port), 2).empty());

    // The 404 and 500 replies carry a good notice, so it must be the status that empties the
    // result.
    TestServer missing(http_reply("404 Not Found", ONE_NOTICE));
    EXPECT_TRUE(fetch("0.3.3", missing.url(), 2).empty());
    TestServer failing(http_reply("500 Internal Server Error", ONE_NOTICE));
    EXPECT_TRUE(fetch("0.3.3", failing.url(), 2).empty());
    TestServer garbled(http_reply("200 OK", "{notices"));
    EXPECT_TRUE(fetch("0.3.3", garbled.url(), 2).empty());
}

TEST(NoticeFetch, SilentServerTimesOut) {
    TrustTestCertificate trust;
    // Braces are needed: with parentheses this line would declare a function.
    TestServer silent{QByteArray()};
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(fetch("0.3.3", silent.url(), 1).empty());
    // Shows that the wait was for a reply and that the connection itself succeeded.
    EXPECT_GE(silent.connections, 1);
    EXPECT_LT(clock.elapsed(), 5000);
}

// No TrustTestCertificate here; apart from that, the server and its reply are those of the success
// test.
TEST(NoticeFetch, UntrustedCertificateGivesNoNotices) {
    TestServer server(http_reply("200 OK", ONE_NOTICE));
    EXPECT_TRUE(fetch("0.3.3", server.url(), 2).empty());
}

TEST(NoticeFetch, ReadsOnlyTheFirst65536Bytes) {
    TrustTestCertificate trust;
    QByteArray body = ONE_NOTICE;
    // Spaces after a JSON value are allowed, so the padded body is still valid at exactly
    // MAX_BYTES.
    body += QByteArray(MAX_BYTES - body.size(), ' ');
    // The letters after the limit would break the JSON if they were read, so finding the notice
    // shows that they were cut off.
    QByteArray longer = body + QByteArray(5000, 'x');
    TestServer server(http_reply("200 OK", longer));
    EXPECT_EQ(ids(fetch("0.3.3", server.url(), 5)), key({"n"}));
    TestServer exact(http_reply("200 OK", body));
    EXPECT_EQ(ids(fetch("0.3.3", exact.url(), 5)), key({"n"}));
    QByteArray cut = "[" + ONE_NOTICE;
    cut += QByteArray(MAX_BYTES - cut.size(), ' ') + "]";  // complete only at byte 65,537
    TestServer one_more(http_reply("200 OK", cut));
    EXPECT_TRUE(fetch("0.3.3", one_more.url(), 5).empty());
}

TEST(NoticeFetch, StopRequestAbortsAtOnce) {
    TrustTestCertificate trust;
    TestServer silent{QByteArray()};
    QElapsedTimer clock;
    clock.start();
    // The stop function says yes from the first call. The limit of 30 seconds lies far above the 5
    // allowed below, so a timeout cannot pass for a stop.
    EXPECT_TRUE(fetch("0.3.3", silent.url(), 30, [] { return true; }).empty());
    EXPECT_LT(clock.elapsed(), 5000);
}

}  // namespace
}  // namespace quobel::studio
