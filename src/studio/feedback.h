#pragma once
// The studio's two channels to its users. Outward: the maker's notices, fetched once per start
// on a worker thread and shown as bars until dismissed. Inward: the feature-request dialog,
// which composes a message in the user's own mail program and never sends anything itself.
// Both share the settings store below.

#include <QDialog>
#include <QFrame>
#include <QList>
#include <QMetaType>
#include <QSettings>
#include <QString>
#include <QThread>
#include <QVariant>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "studio/notices.h"

class QDialogButtonBox;
class QPlainTextEdit;
class QPushButton;

Q_DECLARE_METATYPE(quobel::studio::Notice)

namespace quobel::studio {

inline constexpr const char* SETTINGS_ORGANISATION = "quobel";
inline constexpr const char* SETTINGS_APPLICATION = "studio";
inline constexpr const char* NOTICES_ENABLED = "notices_enabled";
inline constexpr const char* DISMISSED = "dismissed_notices";

// A fresh handle on the studio's settings store; every read and write opens one, so nothing is
// cached.
std::unique_ptr<QSettings> settings();

bool notices_enabled();
// Stores the truth of `enabled` (Python's rules: 0, none and empty texts are false).
void set_notices_enabled(const QVariant& enabled);
std::set<std::string> dismissed();
// Adds `identifier` to the dismissed set and stores the set as a list in code-point order.
void dismiss(const std::string& identifier);

// "Quobel <version>, <system name> <release>", the name and release as uname(2) gives them.
QString this_machine();

// One notice, until the reader dismisses it.
class NoticeBar : public QFrame {
    Q_OBJECT

  public:
    explicit NoticeBar(Notice notice);

    Notice notice;

  signals:
    void closed();

  private:
    void dismiss_bar();
};

// Ask for the notices without making anyone wait for the answer.
class NoticeFetcher : public QThread {
    Q_OBJECT

  public:
    // The notices for a version; stop_requested aborts the request when it turns true.
    using Fetch = std::function<std::vector<Notice>(const std::string& version,
                                                    const std::function<bool()>& stop_requested)>;

    // Fetches from the configured notice address, or through `fetch` when one is given.
    explicit NoticeFetcher(QObject* parent = nullptr, Fetch fetch = {});
    // Aborts a request under way and waits for the thread to end.
    ~NoticeFetcher() override;
    void stop();

  signals:
    void arrived(const QList<quobel::studio::Notice>& notices);

  protected:
    void run() override;

  private:
    Fetch fetch_;
};

class FeatureRequestDialog : public QDialog {
    Q_OBJECT

  public:
    explicit FeatureRequestDialog(QWidget* parent = nullptr);

    // The request, trimmed, then an empty line, "--" and the version line.
    QString message() const;
    // The mailto: URL with the subject and the message percent-encoded.
    QString mailto() const;

    QPlainTextEdit* text = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* send = nullptr;
    QPushButton* copy = nullptr;

  private:
    void refresh();
    void copy_message();
    void compose();

    QString machine_;
};

}  // namespace quobel::studio
