// The notice settings, the notice bar, the fetcher's second net, and the feature-request
// dialog with its mailto: URL checked against Python's own percent-encoding.
#include "studio/feedback.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <stdexcept>

#include "session/version.h"

namespace quobel::studio {
namespace {

// Each test starts from an empty store.
class Feedback : public ::testing::Test {
  protected:
    // The store outlives a test, so a value left by an earlier test or an earlier run would change
    // what the next one reads. Clearing here and again in TearDown keeps the order of the tests
    // from mattering.
    void SetUp() override { settings()->clear(); }
    void TearDown() override { settings()->clear(); }
};

// The first check runs on the cleared store: with nothing stored, the notices count as enabled.
TEST_F(Feedback, NoticesEnabledReadsStoredValuesByPythonsRules) {
    EXPECT_TRUE(notices_enabled());
    struct Case {
        QVariant stored;
        bool enabled;
    };
    // Only these stored values switch the notices off: false, a numeric zero, and the exact
    // strings "false", "False" and "0". Other strings count as on, so "FALSE" and "no" read as
    // enabled, and so does an empty string.
    const std::vector<Case> cases = {
        {false, false},        {0, false},   {QString("false"), false}, {QString("False"), false},
        {QString("0"), false}, {0.0, false}, {QString("FALSE"), true},  {QString(""), true},
        {true, true},          {1, true},    {QString("true"), true},   {QString("no"), true},
    };
    for (const Case& c : cases) {
        settings()->setValue(NOTICES_ENABLED, c.stored);
        EXPECT_EQ(notices_enabled(), c.enabled) << c.stored.toString().toStdString();
    }
}

// Each value goes in through the setter and comes back through notices_enabled(), so the pair has
// to agree. The setter judges the value it is given by its truth: an empty string given here ends
// up as disabled, while an empty string already in the store reads as enabled in the test above.
TEST_F(Feedback, SetNoticesEnabledStoresTheTruth) {
    struct Case {
        QVariant given;
        bool enabled;
    };
    for (const Case& c : std::vector<Case>{{QString("yes"), true},
                                           {0, false},
                                           {QVariant(), false},
                                           {QString(""), false},
                                           {true, true},
                                           {2, true}}) {
        set_notices_enabled(c.given);
        EXPECT_EQ(notices_enabled(), c.enabled) << c.given.toString().toStdString();
    }
}

TEST_F(Feedback, DismissedIdentifiers) {
    EXPECT_TRUE(dismissed().empty());
    // A bare string under the key, rather than a list, must still read as a set of one identifier.
    settings()->setValue(DISMISSED, QString("only"));
    EXPECT_EQ(dismissed(), std::set<std::string>{"only"});
    settings()->clear();
    dismiss("b");
    dismiss("a");
    // "b" was dismissed first, yet the stored list is a, b: it is written in sorted order.
    // Dismissing "a" again leaves the same two entries, with no duplicate.
    EXPECT_EQ(settings()->value(DISMISSED).toStringList(), QStringList({"a", "b"}));
    dismiss("a");
    EXPECT_EQ(settings()->value(DISMISSED).toStringList(), QStringList({"a", "b"}));
    EXPECT_EQ(dismissed(), (std::set<std::string>{"a", "b"}));
}

TEST_F(Feedback, ThisMachineIsTheVersionAndTheKernel) {
    // The expected text is asked of the machine itself, so the test holds on whichever kernel it
    // runs. The output ends in a newline, which trimmed() removes before the comparison.
    QProcess uname;
    uname.start("uname", {"-s", "-r"});
    uname.waitForFinished();
    const QString system = QString::fromLocal8Bit(uname.readAllStandardOutput()).trimmed();
    EXPECT_EQ(this_machine(),
              "Quobel " + QString::fromStdString(std::string(VERSION)) + ", " + system);
}

// Fills a Notice by position and leaves its last two members unset. A new member in the struct has
// to be matched here.
Notice make_notice(const char* id, const char* title, const char* body, const char* level) {
    return Notice{id, title, body, level, std::nullopt, std::nullopt};
}

TEST_F(Feedback, NoticeBarShowsPlainText) {
    NoticeBar bare(make_notice("a", "Title <b>x</b>", "", "info"));
    const QLabel* label = bare.findChild<QLabel*>();
    ASSERT_TRUE(label);
    // With an empty body the label holds the title alone, without the "  --  " that joins the two
    // parts below. The tags stay as typed because the format is PlainText; Qt's automatic format
    // could have rendered them as bold.
    EXPECT_EQ(label->text(), "Title <b>x</b>");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(bare.objectName(), "noticeBar");
    EXPECT_EQ(bare.property("level").toString(), "info");
    // Maximum makes the size hint the upper limit, so a layout cannot stretch the bar downwards.
    EXPECT_EQ(bare.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);

    NoticeBar full(make_notice("b", "Title", "Body text", "warning"));
    EXPECT_EQ(full.findChild<QLabel*>()->text(), "Title  --  Body text");
    EXPECT_EQ(full.property("level").toString(), "warning");
    const QToolButton* close = full.findChild<QToolButton*>("noticeClose");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QString(QChar(0x00D7)));
    EXPECT_EQ(close->toolTip(), "Dismiss");
    EXPECT_EQ(close->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(Feedback, ClosingABarStoresItHidesAndDeletesIt) {
    // A QPointer turns null when its object is destroyed, which lets the test tell a hidden bar
    // from a deleted one.
    QPointer<NoticeBar> bar = new NoticeBar(make_notice("n1", "T", "", "info"));
    bar->show();
    QSignalSpy closed(bar.data(), &NoticeBar::closed);
    QTest::mouseClick(bar->findChild<QToolButton*>("noticeClose"), Qt::LeftButton);
    EXPECT_EQ(dismissed(), std::set<std::string>{"n1"});
    // The bar must outlive the click, since it is the parent of the button whose signal is still
    // being handled. Until the deferred delete is processed it is only hidden.
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(closed.count(), 1);
    // No event loop runs in this test, so the pending deletion has to be delivered by hand; a null
    // receiver means those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(bar);
}

TEST_F(Feedback, FetcherTurnsAFailureIntoOneEmptyList) {
    // The function that fetches is passed in, so the test can make it throw without a network. An
    // exception that escaped the thread's run would end the whole program, so the fetcher has to
    // catch it and still report.
    NoticeFetcher fetcher(
        nullptr, [](const std::string&, const std::function<bool()>&) -> std::vector<Notice> {
            throw std::runtime_error("broken");
        });
    QSignalSpy arrived(&fetcher, &NoticeFetcher::arrived);
    fetcher.start();
    // The thread must have finished before the spy is read, or the count could be taken too early.
    ASSERT_TRUE(fetcher.wait(5000));
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_TRUE(arrived.at(0).at(0).value<QList<Notice>>().isEmpty());
}

TEST_F(Feedback, FetcherPassesTheVersionAndDeliversTheNotices) {
    // Written on the fetcher's thread and read here only after wait() has returned, which is why
    // the plain string needs no lock.
    std::string asked;
    NoticeFetcher fetcher(nullptr,
                          [&asked](const std::string& version, const std::function<bool()>&) {
                              asked = version;
                              return std::vector<Notice>{make_notice("x", "X", "", "info")};
                          });
    QSignalSpy arrived(&fetcher, &NoticeFetcher::arrived);
    fetcher.start();
    ASSERT_TRUE(fetcher.wait(5000));
    EXPECT_EQ(asked, std::string(VERSION));
    ASSERT_EQ(arrived.count(), 1);
    const QList<Notice> notices = arrived.at(0).at(0).value<QList<Notice>>();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].id, "x");
}

TEST_F(Feedback, DialogButtonsFollowTheText) {
    FeatureRequestDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Request a feature");
    EXPECT_EQ(dialog.send->text(), "Open email");
    EXPECT_EQ(dialog.copy->text(), "Copy");
    // The roles decide what a click does: AcceptRole makes the box report acceptance, while
    // ActionRole leaves the dialog open, as the copy test below relies on.
    EXPECT_EQ(dialog.buttons->buttonRole(dialog.send), QDialogButtonBox::AcceptRole);
    EXPECT_EQ(dialog.buttons->buttonRole(dialog.copy), QDialogButtonBox::ActionRole);
    EXPECT_TRUE(dialog.buttons->button(QDialogButtonBox::Cancel));
    EXPECT_EQ(dialog.text->placeholderText(),
              "For example: support xtset and xtreg for panel data.");
    const QLabel* disclosure = dialog.findChild<QLabel*>("disclosure");
    ASSERT_TRUE(disclosure);
    EXPECT_EQ(disclosure->text(), "Sent with your message: " + this_machine() +
                                      ".\nNothing from your data, and nothing is sent until you "
                                      "press send in your own mail program.");
    EXPECT_FALSE(dialog.send->isEnabled());
    EXPECT_FALSE(dialog.copy->isEnabled());
    dialog.text->setPlainText("x");
    EXPECT_TRUE(dialog.send->isEnabled());
    EXPECT_TRUE(dialog.copy->isEnabled());
    // Spaces, tabs and newlines alone count as no text, so both buttons go off again.
    dialog.text->setPlainText("  \n\t \n ");
    EXPECT_FALSE(dialog.send->isEnabled());
    EXPECT_FALSE(dialog.copy->isEnabled());
}

TEST_F(Feedback, MessageIsTheTrimmedTextAndTheVersionLine) {
    FeatureRequestDialog dialog;
    // Only the outer white space is cut. The line break, the indent and the double space inside
    // the text survive, then come a blank line, "--" and the version line.
    dialog.text->setPlainText("\n  \n  please add xtreg\n  with  spaces \n\n  ");
    EXPECT_EQ(dialog.message(), "please add xtreg\n  with  spaces\n\n--\n" + this_machine() + "\n");
}

// Gets the reference encoding from Python itself. The text travels over standard input as UTF-8
// bytes, so no argument quoting can alter it, and the empty safe set makes Python encode "/" as
// well.
QString python_quote(const QString& text) {
    QProcess python;
    python.start("/usr/bin/python3", {"-c",
                                      "import sys, urllib.parse; "
                                      "sys.stdout.write(urllib.parse.quote(sys.stdin.buffer.read()"
                                      ".decode('utf-8'), safe=''))"});
    python.write(text.toUtf8());
    // Python reads to the end of its input, so without this it would wait for more and print
    // nothing.
    python.closeWriteChannel();
    python.waitForFinished();
    return QString::fromUtf8(python.readAllStandardOutput());
}

TEST_F(Feedback, MailtoEncodesAsPythonQuoteDoes) {
    FeatureRequestDialog dialog;
    // The text mixes characters that have a meaning in URLs, a newline, a two-byte letter, the
    // marks that stay unencoded, and a long tail that shows the body is not cut short.
    dialog.text->setPlainText("a b&c=d/e@f+g%\n\xC3\xA9t\xC3\xA9 ~-._ " + QString(3000, 'z'));
    const QString url = dialog.mailto();
    EXPECT_EQ(url, "mailto:features@quobel.example?subject=Quobel%20feature%20request&body=" +
                       python_quote(dialog.message()));
    EXPECT_FALSE(url.contains(' '));
    EXPECT_FALSE(url.contains('\n'));
    EXPECT_FALSE(url.contains('+'));
    // The one "&" parts subject from body and the two "=" belong to those fields. The "&" and "="
    // typed in the text must appear as %26 and %3D, or the mail program would cut the body there.
    EXPECT_EQ(url.count('&'), 1);
    EXPECT_EQ(url.count('='), 2);
    EXPECT_TRUE(url.contains("%0A"));
    EXPECT_FALSE(url.contains("%0a"));
}

TEST_F(Feedback, CopyPutsTheMessageOnTheClipboard) {
    FeatureRequestDialog dialog;
    dialog.text->setPlainText("idea");
    QSignalSpy finished(&dialog, &QDialog::finished);
    // Emptied first, so text left from elsewhere cannot pass for the copied message.
    QApplication::clipboard()->clear();
    dialog.copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), dialog.message());
    EXPECT_EQ(dialog.copy->text(), "Copied");
    dialog.copy->click();
    EXPECT_EQ(dialog.copy->text(), "Copied");
    EXPECT_EQ(finished.count(), 0);
}

// Catches the URLs handed to the desktop's opener.
class UrlCatcher : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> urls;

  public slots:
    // Must be a slot, because QDesktopServices calls the handler by its name through the
    // meta-object. That is also why the class needs Q_OBJECT and the moc file included at the end.
    void open(const QUrl& url) { urls << url; }
};

TEST_F(Feedback, OpenEmailHandsTheUrlToTheOpenerAndCloses) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("mailto", &catcher, "open");
    FeatureRequestDialog dialog;
    dialog.text->setPlainText("idea & more");
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.send->click();
    // Removed before the assertions: a failed ASSERT returns from the test at once, and the
    // handler would then still point to the destroyed catcher.
    QDesktopServices::unsetUrlHandler("mailto");
    ASSERT_EQ(catcher.urls.size(), 1);
    // FullyEncoded keeps the escapes, so the "&" of the text is compared as %26 and not in decoded
    // form.
    EXPECT_EQ(catcher.urls[0].toString(QUrl::FullyEncoded), dialog.mailto());
    EXPECT_EQ(accepted.count(), 1);
}

}  // namespace
}  // namespace quobel::studio

#include "feedback_test.moc"
