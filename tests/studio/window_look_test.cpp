// How the main window looks as the day goes on, offscreen: the theme follows a switch of the
// desktop's light or dark setting made while the window is open, disabled controls look
// disabled, a status message is never cut by the state line, and cut labels can be read.
// The session header comes before Qt's, whose `emit` keyword would clash with its names.
#include "session/session.h"
// clang-format off
#include "studio/window.h"
// clang-format on

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <string>

#include "controller/studio.h"
#include "studio/theme.h"

namespace quobel::studio {
namespace {

QColor colour(const Palette& palette, const char* token) {
    return QColor(QString::fromStdString(*colour_of(palette, token)));
}

// The application palette a desktop switched to dark (or back) hands every program.
class DesktopPalette {
  public:
    DesktopPalette() : original_(QApplication::palette()) {}
    ~DesktopPalette() { QApplication::setPalette(original_); }
    void dark() {
        QPalette palette = original_;
        palette.setColor(QPalette::Window, QColor("#202020"));
        palette.setColor(QPalette::WindowText, QColor("#f0f0f0"));
        palette.setColor(QPalette::Base, QColor("#181818"));
        palette.setColor(QPalette::Text, QColor("#f0f0f0"));
        QApplication::setPalette(palette);
        // The desktop's news reaches the windows through the event queue.
        QApplication::processEvents();
    }
    void light() {
        QApplication::setPalette(original_);
        QApplication::processEvents();
    }

  private:
    QPalette original_;
};

// The share of the image's pixels within `fuzz` of the colour, in each channel.
double share_of(const QImage& image, const QColor& wanted, int fuzz = 6) {
    int64_t near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - wanted.red()) <= fuzz &&
                std::abs(pixel.green() - wanted.green()) <= fuzz &&
                std::abs(pixel.blue() - wanted.blue()) <= fuzz)
                ++near;
        }
    return static_cast<double>(near) / (static_cast<double>(image.width()) * image.height());
}

// Qt 6.4 has no colour-scheme signal: the window follows the switch from the new application
// palette alone, without anyone calling apply_theme.
TEST(StudioLook, TheThemeFollowsASwitchWhileTheWindowIsOpen) {
    DesktopPalette desktop;
    StudioWindow window;
    window.run_command("nosuchcommand");
    window.show();
    ASSERT_EQ(window.tokens, LIGHT);

    desktop.dark();
    EXPECT_EQ(window.tokens, DARK);
    EXPECT_NE(window.styleSheet().indexOf(QString::fromStdString(*colour_of(DARK, "paper"))), -1);
    // What the style sheet leaves to the palette takes the dark tokens too: light
    // placeholders, no dark text on the dark ground.
    EXPECT_GT(window.variable_filter->palette().color(QPalette::PlaceholderText).lightness(), 160);
    EXPECT_EQ(window.palette().color(QPalette::Window), colour(DARK, "paper"));
    // History's failed entry takes the new error colour at once.
    EXPECT_EQ(window.history_list->item(0)->foreground().color(), colour(DARK, "error"));

    const std::filesystem::path folder = std::filesystem::path(QUOBEL_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    const QImage dark = window.grab().toImage();
    EXPECT_TRUE(
        dark.save(QString::fromStdString((folder / "window_dark_after_switch.png").string())));
    // The panes are on dark ground and their text is light: no light paper is left.
    EXPECT_GT(share_of(dark, colour(DARK, "paper")) + share_of(dark, colour(DARK, "card")), 0.6);
    EXPECT_LT(share_of(dark, colour(LIGHT, "paper")) + share_of(dark, colour(LIGHT, "card")), 0.01);
    EXPECT_LT(share_of(dark, QColor("#ffffff"), 2), 0.01);
    // On a real display (the test runs under Xvfb too) the screen itself shows it.
    if (QGuiApplication::platformName() == "xcb") {
        window.move(0, 0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(300);
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        EXPECT_TRUE(screen.save(
            QString::fromStdString((folder / "screen_dark_after_switch.png").string())));
        const QImage shown = screen.copy(window.frameGeometry()).scaled(window.size());
        EXPECT_GT(share_of(shown, colour(DARK, "paper")) + share_of(shown, colour(DARK, "card")),
                  0.5);
        EXPECT_LT(share_of(shown, colour(LIGHT, "paper")), 0.01);
    }

    desktop.light();
    EXPECT_EQ(window.tokens, LIGHT);
    EXPECT_EQ(window.history_list->item(0)->foreground().color(), colour(LIGHT, "error"));
    EXPECT_LT(window.variable_filter->palette().color(QPalette::PlaceholderText).lightness(), 100);
}

// The data view's alternate rows keep the theme's colour on every switch, in the window and in
// the detached data window, whatever alternate colour the desktop's palette brings.
TEST(StudioLook, AlternateRowsTakeTheThemesColourAfterEverySwitch) {
    DesktopPalette desktop;
    StudioWindow window;
    window.show();
    const auto alternate = [&window] {
        return window.data_view->palette().color(QPalette::AlternateBase);
    };
    const auto expected = [](const Palette& palette) {
        return colour_over(*colour_of(palette, "rule_soft"), colour(palette, "card"));
    };
    EXPECT_EQ(alternate(), expected(LIGHT));
    // A light desktop palette with its own dark alternate colour (the one that gave #5c5b5a
    // rows under #323232 text).
    QPalette grey = QApplication::palette();
    grey.setColor(QPalette::AlternateBase, QColor("#5c5b5a"));
    QApplication::setPalette(grey);
    QApplication::processEvents();
    EXPECT_EQ(window.tokens, LIGHT);
    EXPECT_EQ(alternate(), expected(LIGHT));
    desktop.dark();
    EXPECT_EQ(alternate(), expected(DARK));
    window.detach_data();
    ASSERT_NE(window.data_window, nullptr);
    desktop.light();
    EXPECT_EQ(alternate(), expected(LIGHT));
    EXPECT_EQ(window.data_view->palette().color(QPalette::Base), colour(LIGHT, "card"));
    window.attach_data();
    // Light rows stay light: the alternate colour is the card darkened a little.
    EXPECT_GT(expected(LIGHT).lightness(), 200);
    EXPECT_LT(expected(DARK).lightness(), 60);
}

TEST(StudioLook, ColourOverLaysATranslucentTokenOnItsGround) {
    EXPECT_EQ(colour_over("#2a78d6", QColor("#000000")), QColor("#2a78d6"));
    EXPECT_EQ(colour_over("rgba(0, 0, 0, 50%)", QColor("#ffffff")), QColor(128, 128, 128));
    EXPECT_EQ(colour_over("rgba(18, 26, 36, 8%)", QColor("#f7f8f5")), QColor(229, 230, 228));
    EXPECT_FALSE(colour_over("rgba(1, 2, 3)", QColor("#ffffff")).isValid());
    EXPECT_FALSE(colour_over("blue", QColor("#ffffff")).isValid());
}

// In a small window Results keeps the room: the tab area takes the stretch, the left column
// keeps what is left.
TEST(StudioLook, TheTabAreaGetsTheStretch) {
    StudioWindow window;
    window.resize(1180, 760);
    window.show();
    QApplication::processEvents();
    const int wide = window.tabs->width();
    window.resize(640, 480);
    QApplication::processEvents();
    EXPECT_GT(window.tabs->width(), 300);
    EXPECT_GT(window.tabs->width(), window.history_list->width());
    EXPECT_LT(window.tabs->width(), wide);
}

// The darkest pixel of a light-theme control: its text.
QColor darkest(const QImage& image) {
    QColor found("#ffffff");
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < found.lightness())
                found = image.pixelColor(x, y);
    return found;
}

// The style sheet's colour for every widget must not paint a disabled button like an enabled
// one: the toolbar's Run buttons without a do-file in front, or a dialog's OK.
TEST(StudioLook, DisabledControlsLookDisabled) {
    DesktopPalette desktop;
    desktop.light();
    StudioWindow window;
    window.show();
    auto* run = qobject_cast<QToolButton*>(
        window.findChild<QToolBar*>()->widgetForAction(window.run_action));
    ASSERT_NE(run, nullptr);
    auto* ok = new QPushButton("OK", window.centralWidget());
    ok->resize(80, 30);
    for (QWidget* control : {static_cast<QWidget*>(run), static_cast<QWidget*>(ok)}) {
        control->setEnabled(false);
        QApplication::processEvents();
        const QColor off = darkest(control->grab().toImage());
        control->setEnabled(true);
        QApplication::processEvents();
        const QColor on = darkest(control->grab().toImage());
        EXPECT_LT(on.lightness(), 60) << on.name().toStdString();
        EXPECT_GT(off.lightness(), on.lightness() + 40)
            << off.name().toStdString() << " " << on.name().toStdString();
    }
}

// The status message gets the room it needs; the state line gives way and says the rest in
// its tool tip.
TEST(StudioLook, AStatusMessageIsNeverCutByTheStateLine) {
    StudioWindow window;
    window.resize(900, 600);
    window.show();
    QApplication::processEvents();
    const QString full = window.state_label->toolTip();
    ASSERT_FALSE(full.isEmpty());
    EXPECT_EQ(window.state_label->text(), full);
    const QString message =
        "the cell is unchanged: a message long enough to run into the state line at the right";
    window.status->showMessage(message);
    QApplication::processEvents();
    const int needed = QFontMetrics(window.status->font()).horizontalAdvance(message);
    EXPECT_GE(window.state_label->geometry().left(), needed);
    EXPECT_EQ(window.state_label->toolTip(), full);
    window.status->clearMessage();
    QApplication::processEvents();
    EXPECT_EQ(window.state_label->text(), full);
}

TEST(StudioLook, VariablesCanBeReadWholeInTheirToolTips) {
    StudioWindow window;
    Frame frame;
    frame.set("q17", Column(std::vector<double>{1.0}));
    window.studio->session().df = std::move(frame);
    const std::string label =
        "How often in the past twelve months did you visit a doctor or nurse?";
    window.studio->session().variable_labels["q17"] = label;
    window.refresh_state();
    EXPECT_EQ(window.variable_table->item(0, 2)->toolTip().toStdString(), label);
    EXPECT_EQ(window.variable_table->item(0, 0)->toolTip(), "q17");
}

}  // namespace
}  // namespace quobel::studio
