/*
 * Keeps one running instance per user by means of a local socket. claim first probes the socket:
 * an answer means another process holds the name, otherwise this one starts to listen. A later
 * launch uses forward to send its paths as one message and closes the connection, which marks the
 * message's end for accept_connection. Both sides derive the socket's place from the same name, so
 * they must pass the same one.
 */
#include "studio/singleton.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include "text/pystring.h"

namespace quobel::studio {

namespace {

// Whether a socket file of another user stands at the path: such a file is never connected
// to, forwarded to or taken for a running instance.
bool owned_by_someone_else(const QString& path) {
    struct stat info {};
    // lstat judges a link by its own owner, not its target's. A missing file counts as nobody
    // else's, so a first launch can go on.
    if (lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    return info.st_uid != getuid();
}

bool connect_to(QLocalSocket& socket, const QString& path, int timeout) {
    if (owned_by_someone_else(path)) return false;
    socket.connectToServer(path);
    return socket.waitForConnected(timeout);
}

}  // namespace

std::string encode_paths(const std::vector<std::string>& paths) {
    std::string message;
    // The paths "/a" and "/b" become "/a\n/b\n". A path that itself holds a line break would be
    // split in two by decode_paths.
    for (size_t i = 0; i < paths.size(); ++i) message += (i ? "\n" : "") + paths[i];
    return message + "\n";
}

std::vector<std::string> decode_paths(const std::string& bytes) {
    // Undecodable bytes become U+FFFD, as a replacing UTF-8 decoder gives them.
    const std::string text =
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
    std::vector<std::string> paths;
    for (std::string_view line : text::py_splitlines(text))
        if (!line.empty()) paths.emplace_back(line);
    return paths;
}

QString socket_path(const QString& name) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        return QDir(QString::fromLocal8Bit(runtime)).filePath(name);
    // The temporary folder may be shared between users, so the user id keeps their sockets apart.
    return QDir(QDir::tempPath()).filePath(name + "-" + QString::number(getuid()));
}

SingleInstance::SingleInstance(QString name) : name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
    release();
}

bool SingleInstance::claim(PathsCallback on_message) {
    const QString path = socket_path(name_);
    {
        // The probe sends nothing; the other side reads an empty message and does not call its
        // callback.
        QLocalSocket probe;
        if (connect_to(probe, path, CONNECT_TIMEOUT)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    // A socket file left by a dead process would make listen fail. It is removed only after the
    // probe found nobody answering.
    if (!owned_by_someone_else(path)) QLocalServer::removeServer(path);
    on_message_ = std::move(on_message);
    server_ = std::make_unique<QLocalServer>();
    // The option limits access to the socket's owner and takes effect only if set before listen.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, [this] { accept_connection(); });
    server_->listen(path);
    return true;
}

void SingleInstance::release() {
    if (!server_) return;
    server_->close();
    server_.reset();
    on_message_ = nullptr;
}

void SingleInstance::accept_connection() {
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* connection = server_->nextPendingConnection();
        if (!connection) return;
        // Read until the sender closes or the time is up, so a message in pieces is whole.
        QByteArray bytes;
        QElapsedTimer timer;
        timer.start();
        // The limit covers the whole message, not each piece: if the first arrives after 200 ms,
        // 300 ms remain for the rest. The thread is blocked meanwhile.
        while (timer.elapsed() < READ_TIMEOUT) {
            bytes += connection->readAll();
            if (connection->state() != QLocalSocket::ConnectedState) break;
            connection->waitForReadyRead(static_cast<int>(READ_TIMEOUT - timer.elapsed()));
        }
        // Takes up bytes still buffered when the sender closed or the time ran out.
        bytes += connection->readAll();
        if (!bytes.isEmpty() && on_message_) on_message_(decode_paths(bytes.toStdString()));
        connection->disconnectFromServer();
        connection->deleteLater();
    }
}

bool SingleInstance::forward(const std::vector<std::string>& paths, const QString& name,
                             int timeout) {
    QLocalSocket socket;
    if (!connect_to(socket, socket_path(name), timeout)) return false;
    const std::string message = encode_paths(paths);
    socket.write(message.data(), static_cast<qint64>(message.size()));
    socket.waitForBytesWritten(timeout);
    // Closing ends the message; a connection left open would keep the receiver waiting for its
    // full read time.
    socket.disconnectFromServer();
    return true;
}

}  // namespace quobel::studio
