#pragma once
// One studio per user: the first process claims a local socket; a later launch hands its file
// paths to it and exits. The socket lives where only its user can reach it: in
// $XDG_RUNTIME_DIR when set, else under the temporary folder with the user id in its name; it
// is made for its owner alone, and a socket another user owns is never used.

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;

namespace quobel::studio {

inline constexpr const char* SERVER_NAME = "quobel-studio-singleton";
inline constexpr int CONNECT_TIMEOUT = 200;  // ms
inline constexpr int READ_TIMEOUT = 500;     // ms

using PathsCallback = std::function<void(const std::vector<std::string>&)>;

// The message a forward sends: the paths joined by line feeds, one closing line feed.
std::string encode_paths(const std::vector<std::string>& paths);
// The paths of a received message: UTF-8 with bad bytes replaced, split at every line
// boundary, empty lines dropped.
std::vector<std::string> decode_paths(const std::string& bytes);

// Where the socket of a name lives for this user (a full path).
QString socket_path(const QString& name);

class SingleInstance {
  public:
    explicit SingleInstance(QString name = SERVER_NAME);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process becomes the instance; the callback then receives the paths of
    // every later launch.
    bool claim(PathsCallback on_message);
    // Gives the claim up; nothing without one.
    void release();
    bool claimed() const { return server_ != nullptr; }

    // Hands the paths to the process holding the name; false when nobody answered.
    static bool forward(const std::vector<std::string>& paths, const QString& name = SERVER_NAME,
                        int timeout = CONNECT_TIMEOUT);

    const QString& name() const { return name_; }

  private:
    void accept_connection();

    QString name_;
    std::unique_ptr<QLocalServer> server_;
    PathsCallback on_message_;
};

}  // namespace quobel::studio
