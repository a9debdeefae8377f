/*
 * Keeps the user's notice preferences in QSettings, shows notices as dismissible bars, runs the
 * notice download on a thread of its own and builds feature-request mails. NoticeFetcher settles
 * the address when it is constructed, its run() hands the resulting list over through the arrived
 * signal, and a bar writes its notice's id to the store when it is closed. The dialog builds one
 * message text that both the clipboard and the mailto: URL carry.
 */
#include "studio/feedback.h"

#include <sys/utsname.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "session/version.h"
#include "studio/maker.h"
#include "studio/theme.h"
#include "text/pystring.h"

namespace quobel::studio {

namespace {

// Python's truth of a stored value.
bool truth(const QVariant& value) {
    // An invalid or null variant plays the part of Python's None. A type without a case below
    // counts as true, so a new stored type with an empty or zero value needs its own case.
    if (!value.isValid() || value.isNull()) return false;
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble() != 0.0;
        case QMetaType::QString:
            return !value.toString().isEmpty();
        case QMetaType::QStringList:
            return !value.toStringList().isEmpty();
        case QMetaType::QVariantList:
            return !value.toList().isEmpty();
        default:
            return true;
    }
}

// The stored value equals False, "false", "False", 0 or "0" as Python compares them.
bool means_off(const QVariant& value) {
    // Not the negation of truth(): an empty text or an invalid variant is neither true nor off,
    // while "false" is off here and true there. The text forms matter because an INI-backed store
    // hands a saved bool back as a string.
    switch (value.typeId()) {
        case QMetaType::Bool:
            return !value.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble() == 0.0;
        case QMetaType::QString: {
            const QString text = value.toString();
            return text == "false" || text == "False" || text == "0";
        }
        default:
            return false;
    }
}

const char* const MAIL_SUBJECT = "Quobel feature request";

// The text without the white space Python's str.strip() removes at either end.
QString stripped(const QString& text) {
    const std::string whole = text.toStdString();
    return QString::fromStdString(std::string(quobel::text::py_strip(whole)));
}

}  // namespace

std::unique_ptr<QSettings> settings() {
    return std::make_unique<QSettings>(SETTINGS_ORGANISATION, SETTINGS_APPLICATION);
}

bool notices_enabled() {
    // With nothing stored the default is true, so notices are on until they are switched off.
    const QVariant value = settings()->value(NOTICES_ENABLED, true);
    return !means_off(value);
}

void set_notices_enabled(const QVariant& enabled) {
    settings()->setValue(NOTICES_ENABLED, truth(enabled));
}

std::set<std::string> dismissed() {
    const QVariant value = settings()->value(DISMISSED, QStringList());
    QStringList list;
    // Some stores give a one-element list back as a bare string, so a string counts as a single
    // id.
    if (value.typeId() == QMetaType::QString)
        list = QStringList{value.toString()};
    else if (truth(value))
        list = value.toStringList();
    std::set<std::string> result;
    for (const QString& item : list) result.insert(item.toStdString());
    return result;
}

void dismiss(const std::string& identifier) {
    // Read, add and write back: the set absorbs a repeated dismissal of the same id, and its order
    // makes the stored list sorted without a separate step.
    std::set<std::string> all = dismissed();
    all.insert(identifier);
    // std::string orders UTF-8 bytes, which is code-point order.
    QStringList sorted;
    for (const std::string& item : all) sorted << QString::fromStdString(item);
    settings()->setValue(DISMISSED, sorted);
}

QString this_machine() {
    struct utsname names {};
    QString system, release;
    // When uname() fails both names stay empty, and the line ends after the comma and its blanks.
    if (uname(&names) == 0) {
        system = QString::fromLocal8Bit(names.sysname);
        release = QString::fromLocal8Bit(names.release);
    }
    return "Quobel " + QString::fromUtf8(VERSION.data(), static_cast<qsizetype>(VERSION.size())) +
           ", " + system + " " + release;
}

// The bar keeps the whole notice because dismiss_bar() needs its id later. It starts without a
// parent, so it has no owner until it is placed in a layout or given one.
NoticeBar::NoticeBar(Notice shown) : QFrame(nullptr), notice(std::move(shown)) {
    setObjectName("noticeBar");
    // A dynamic property can be matched by a style sheet selector such as [level="warning"].
    setProperty("level", QString::fromStdString(notice.level));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    QString text = QString::fromStdString(notice.title);
    if (!notice.body.empty()) text += "  --  " + QString::fromStdString(notice.body);
    auto* label = new QLabel(text);
    // Title and body come from downloaded JSON; a fixed plain format stops QLabel from detecting
    // and rendering markup in them.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(ui_font(11));

    auto* close = new QToolButton;
    close->setText(QString(QChar(0x00D7)));
    close->setObjectName("noticeClose");
    close->setToolTip("Dismiss");
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &NoticeBar::dismiss_bar);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 7, 8, 7);
    layout->setSpacing(8);
    layout->addWidget(label, 1);
    layout->addWidget(close, 0, Qt::AlignTop);
}

void NoticeBar::dismiss_bar() {
    // The id is stored before closed() goes out, so a receiver that reads dismissed() already
    // finds it. deleteLater() is needed because this runs inside the clicked signal of the bar's
    // own child button, which a plain delete would destroy in mid-call.
    dismiss(notice.id);
    hide();
    emit closed();
    deleteLater();
}

NoticeFetcher::NoticeFetcher(QObject* parent, Fetch fetch)
    : QThread(parent), fetch_(std::move(fetch)) {
    // arrived is emitted on the worker thread, and a queued connection can copy its argument into
    // the receiver's thread only when the type is registered.
    qRegisterMetaType<Notice>();
    qRegisterMetaType<QList<Notice>>();
    if (!fetch_) {
        // The address is read here, on the GUI thread: the worker touches no setting.
        const QString url = notice_url();
        // The URL is captured by value, so a setting changed after construction does not affect
        // this fetcher.
        fetch_ = [url](const std::string& version, const std::function<bool()>& stop_requested) {
            return studio::fetch(version, url, TIMEOUT, stop_requested);
        };
    }
}

NoticeFetcher::~NoticeFetcher() {
    // run() uses fetch_ and the interruption flag, so the thread has to end before the members go;
    // Qt also treats destroying a running QThread as fatal.
    stop();
}

void NoticeFetcher::stop() {
    // This sets the flag that the callback passed in run() reads. wait() then blocks the caller
    // until run() returns, or returns at once if the thread was never started.
    requestInterruption();
    wait();
}

// An exception leaving a thread's run() would end the program, so it is caught here and turned
// into an empty list. arrived is emitted on that path too, so a listener is not left waiting.
void NoticeFetcher::run() {
    QList<Notice> notices;
    try {
        const std::vector<Notice> fetched =
            fetch_(std::string(VERSION), [this] { return isInterruptionRequested(); });
        notices = QList<Notice>(fetched.begin(), fetched.end());
    } catch (...) {
        notices.clear();
    }
    emit arrived(notices);
}

FeatureRequestDialog::FeatureRequestDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Request a feature");
    setMinimumWidth(460);

    auto* prompt = new QLabel("What would you like Quobel to do that it does not do yet?");
    prompt->setWordWrap(true);
    prompt->setFont(ui_font(12));

    text = new QPlainTextEdit;
    text->setPlaceholderText("For example: support xtset and xtreg for panel data.");
    text->setFont(ui_font(12));
    text->setMinimumHeight(140);

    // Read once, so the line shown in the disclosure and the one message() appends are the same
    // string.
    machine_ = this_machine();
    auto* disclosure = new QLabel("Sent with your message: " + machine_ +
                                  ".\nNothing from your data, and nothing is sent until you "
                                  "press send in your own mail program.");
    disclosure->setObjectName("disclosure");
    disclosure->setWordWrap(true);
    disclosure->setFont(ui_font(11));

    buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    // The box's accepted signal is left unconnected: compose() runs from the click and accepts the
    // dialog itself. The Copy button's ActionRole leaves the dialog open.
    send = buttons->addButton("Open email", QDialogButtonBox::AcceptRole);
    copy = buttons->addButton("Copy", QDialogButtonBox::ActionRole);
    connect(send, &QPushButton::clicked, this, &FeatureRequestDialog::compose);
    connect(copy, &QPushButton::clicked, this, &FeatureRequestDialog::copy_message);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(prompt);
    layout->addWidget(text);
    layout->addWidget(disclosure);
    layout->addWidget(buttons);

    connect(text, &QPlainTextEdit::textChanged, this, &FeatureRequestDialog::refresh);
    // The new editor has not emitted textChanged yet, so this first call is what disables both
    // buttons.
    refresh();
}

void FeatureRequestDialog::refresh() {
    const bool ready = !stripped(text->toPlainText()).isEmpty();
    send->setEnabled(ready);
    copy->setEnabled(ready);
}

QString FeatureRequestDialog::message() const {
    return stripped(text->toPlainText()) + "\n\n--\n" + machine_ + "\n";
}

QString FeatureRequestDialog::mailto() const {
    // Encoding turns a line break into %0A and & into %26, so nothing typed can be read as a
    // separator of the URL. The encoded text is pure ASCII, which makes fromLatin1 lossless.
    return "mailto:" + feedback_email() +
           "?subject=" + QString::fromLatin1(QUrl::toPercentEncoding(MAIL_SUBJECT)) +
           "&body=" + QString::fromLatin1(QUrl::toPercentEncoding(message()));
}

void FeatureRequestDialog::copy_message() {
    QApplication::clipboard()->setText(message());
    copy->setText("Copied");
}

void FeatureRequestDialog::compose() {
    // Subject and body are already percent-encoded, so strict parsing is used in place of the
    // tolerant mode, which tries to correct its input.
    QDesktopServices::openUrl(QUrl(mailto(), QUrl::StrictMode));
    accept();
}

}  // namespace quobel::studio
