// The single-instance guard: claims, forwards, release, a stale socket, the message rules, the
// socket's place and mode, and a second process forwarding to this one.
#include "studio/singleton.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <thread>

namespace quobel::studio {
namespace {

// A name of this test's own, so tests running side by side never share a socket.
QString private_name(const char* test) {
    // The process id keeps two runs of the same test apart, the test's name two tests in one
    // process.
    return QString("quobel-test-%1-%2").arg(test).arg(QCoreApplication::applicationPid());
}

// Runs the event loop until `done` or the time is up.
template <class Done>
void spin_until(Done done, int ms = 2000) {
    // The guard gets its messages through this thread's event loop, so a plain sleep would wait in
    // vain. Running out of time is not reported; callers check the outcome afterwards.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A message is one path to a line. Empty paths disappear, and a carriage return or the line
// separator U+2028 inside a path splits it in two, while spaces at the ends and accented letters
// come through unchanged.
TEST(SingleInstance, MessageRules) {
    struct Case {
        std::vector<std::string> sent;
        std::vector<std::string> received;
    };
    const Case cases[] = {
        {{}, {}},
        {{"a.do", "", "b.dta"}, {"a.do", "b.dta"}},
        {{"one\rtwo"}, {"one", "two"}},
        {{"x\xe2\x80\xa8y"}, {"x", "y"}},
        {{" spaced  "}, {" spaced  "}},
        {{"données/é.do"}, {"données/é.do"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_paths(encode_paths(c.sent)), c.received);
    }
    // An empty list still sends a newline, which tells it from a probe that connects and sends
    // nothing.
    EXPECT_EQ(encode_paths({}), "\n");
    EXPECT_EQ(encode_paths({"a", "b"}), "a\nb\n");
    // A byte that is not valid UTF-8 becomes U+FFFD, the bytes EF BF BD. The literals are split
    // because "b" is a hex digit and would be taken into the escape before it.
    EXPECT_EQ(decode_paths("a\xff"
                           "b\n"),
              std::vector<std::string>{"a\xef\xbf\xbd"
                                       "b"});
}

TEST(SingleInstance, ClaimForwardReleaseAndClaimAgain) {
    const QString name = private_name("claim");
    SingleInstance first(name);
    std::vector<std::vector<std::string>> received;
    ASSERT_TRUE(
        first.claim([&](const std::vector<std::string>& paths) { received.push_back(paths); }));

    SingleInstance second(name);
    // The failed claim must leave the first holder in place.
    EXPECT_FALSE(second.claim([](const std::vector<std::string>&) {}));
    EXPECT_TRUE(first.claimed());
    spin_until([] { return false; }, 100);  // the probe brings no message
    EXPECT_TRUE(received.empty());

    // Sending succeeds before the holder has handled the message, so the loop has to run before
    // `received` is looked at.
    EXPECT_TRUE(SingleInstance::forward({"a.do", "b.dta"}, name));
    spin_until([&] { return !received.empty(); });
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (std::vector<std::string>{"a.do", "b.dta"}));

    // An empty message must still reach the holder, as a call with no paths.
    EXPECT_TRUE(SingleInstance::forward({}, name));
    spin_until([&] { return received.size() == 2; });
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[1].empty());

    first.release();
    // Releasing twice must leave the guard in the same state as releasing once.
    first.release();
    EXPECT_FALSE(first.claimed());
    SingleInstance third(name);
    EXPECT_TRUE(third.claim([](const std::vector<std::string>&) {}));
}

TEST(SingleInstance, ForwardToNobodyFailsQuickly) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(SingleInstance::forward({"x"}, private_name("nobody")));
    // With nobody listening, the answer has to come at once and not after a long wait for a
    // connection.
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(SingleInstance, StaleSocketOfAKilledHolderIsCleared) {
    const QString name = private_name("stale");
    const QString path = socket_path(name);
    {
        // A holder that was killed: its socket file is left behind, with nobody listening.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        // sun_path has a fixed size, and staying strictly below it leaves room for the closing
        // zero byte.
        ASSERT_LT(static_cast<size_t>(encoded.size()), sizeof(address.sun_path));
        std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
        // bind creates the socket file, and closing the descriptor does not remove it. As listen
        // is not called, a connection to it is refused.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        ASSERT_TRUE(QFileInfo::exists(path));
    }
    SingleInstance guard(name);
    // The file alone must not count as a holder; claim has to notice that nobody answers and take
    // its place.
    EXPECT_TRUE(guard.claim([](const std::vector<std::string>&) {}));
    EXPECT_TRUE(SingleInstance::forward({}, name));
}

TEST(SingleInstance, SocketIsTheUsersOwn) {
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // Points the runtime folder at an empty one, so the place of the socket is known.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString name = private_name("place");
    // With a runtime folder the name is used as it is. The fallback below lies in the temporary
    // folder, which users may share, so the user id is added to the name.
    EXPECT_EQ(socket_path(name), QDir(runtime.path()).filePath(name));
    {
        // The guard is gone before the variable changes, because socket_path depends on it.
        SingleInstance guard(name);
        ASSERT_TRUE(guard.claim([](const std::vector<std::string>&) {}));
        struct stat info {};
        ASSERT_EQ(stat(QFile::encodeName(socket_path(name)).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, getuid());
        // The mask keeps the permission bits and drops the file type; 0700 shuts out the group and
        // others.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(socket_path(name),
              QDir(QDir::tempPath()).filePath(name + "-" + QString::number(getuid())));
    // A variable that was unset before the test stays unset.
    if (!saved.isEmpty()) qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(SingleInstance, MessageInPiecesArrivesWhole) {
    const QString name = private_name("pieces");
    SingleInstance guard(name);
    std::vector<std::string> received;
    ASSERT_TRUE(guard.claim([&](const std::vector<std::string>& paths) { received = paths; }));
    // The sender runs beside the event loop, which waits on the connection meanwhile.
    const QString path = socket_path(name);
    // The path is copied into the thread, which shares no other data with the test.
    std::thread sender([path] {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(1000)) return;
        // The break falls inside the second path. Handling each read by itself would deliver
        // "first.do" and "sec".
        socket.write("first.do\nsec");
        socket.waitForBytesWritten(1000);
        // Gives the holder time to read the first piece before the second is sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        socket.write("ond.do\n");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    });
    spin_until([&] { return !received.empty(); });
    // The thread must be joined before its object is destroyed, or the program would be
    // terminated.
    sender.join();
    EXPECT_EQ(received, (std::vector<std::string>{"first.do", "second.do"}));
}

TEST(SingleInstance, AnotherProcessForwardsToThisOne) {
    const QString name = private_name("process");
    SingleInstance guard(name);
    std::vector<std::string> received;
    ASSERT_TRUE(guard.claim([&](const std::vector<std::string>& paths) { received = paths; }));
    QProcess child;
    // Starts this same program again with the socket's name and two paths, one with a space and
    // one with a non-ASCII letter.
    child.start(QCoreApplication::applicationFilePath(), {"--forward-to", name, "a b.do", "ü.dta"});
    // Waiting must keep the event loop running, since the guard receives through it. Both
    // conditions are needed: the exit code is valid after the end of the child, and the message
    // may be handled before or after that.
    spin_until([&] { return child.state() == QProcess::NotRunning && !received.empty(); }, 10000);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(received, (std::vector<std::string>{"a b.do", "ü.dta"}));
}

}  // namespace
}  // namespace quobel::studio
