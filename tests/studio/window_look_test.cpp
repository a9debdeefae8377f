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
#include <QSplitter>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "controller/studio.h"
#include "studio/datamodel.h"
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

// Whether two colours lie within `fuzz` of each other in each channel.
bool near(const QColor& pixel, const QColor& wanted, int fuzz) {
    return std::abs(pixel.red() - wanted.red()) <= fuzz &&
           std::abs(pixel.green() - wanted.green()) <= fuzz &&
           std::abs(pixel.blue() - wanted.blue()) <= fuzz;
}

// The share of the image's pixels within `fuzz` of the colour, in each channel.
double share_of(const QImage& image, const QColor& wanted, int fuzz = 6) {
    int64_t count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), wanted, fuzz)) ++count;
    return static_cast<double>(count) / (static_cast<double>(image.width()) * image.height());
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

// The colour most of a row's first cell is painted in: its ground, whatever its text. On a
// real display the screen's own pixels are read, else the view's painting.
QColor painted_ground(QTableView& view, int row) {
    QApplication::processEvents();
    const QRect cell = view.visualRect(view.model()->index(row, 0));
    QImage image;
    if (QGuiApplication::platformName() == "xcb") {
        QTest::qWait(200);
        const QPoint corner = view.viewport()->mapToGlobal(cell.topLeft());
        image = QGuiApplication::primaryScreen()
                    ->grabWindow(0, corner.x(), corner.y(), cell.width(), cell.height())
                    .toImage();
    } else {
        image = view.viewport()->grab(cell).toImage();
    }
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor(most->first);
}

// The data view's alternate rows keep the theme's colour on every switch, in the window and in
// the detached data window, whatever alternate colour the desktop's palette brings: in the
// view's palette and in what it paints (the style sheet must not paint another colour over it).
TEST(StudioLook, AlternateRowsTakeTheThemesColourAfterEverySwitch) {
    DesktopPalette desktop;
    StudioWindow window;
    window.resize(1180, 760);
    window.show();
    window.run_command("sysuse quob.sample01, clear");
    window.browse_data();
    ASSERT_GT(window.data_model->rowCount(), 2);
    const auto alternate = [&window] {
        return window.data_view->palette().color(QPalette::AlternateBase);
    };
    const auto expected = [](const Palette& palette) {
        return colour_over(*colour_of(palette, "rule_soft"), colour(palette, "card"));
    };
    // Two rows as painted, against the theme's alternate colour and its card (rows 1 and 2:
    // the first row holds the current cell).
    const auto expect_painted = [&](const Palette& palette, const char* when) {
        SCOPED_TRACE(when);
        const QColor odd = painted_ground(*window.data_view, 1);
        const QColor even = painted_ground(*window.data_view, 2);
        // The style sheet's translucent rule laid over the card may round one unit apart.
        EXPECT_TRUE(near(odd, expected(palette), 1)) << odd.name().toStdString();
        EXPECT_TRUE(near(even, colour(palette, "card"), 1)) << even.name().toStdString();
    };
    EXPECT_EQ(alternate(), expected(LIGHT));
    expect_painted(LIGHT, "light at the start");
    // A light desktop palette with its own dark alternate colour (the one that gave #5c5b5a
    // rows under #323232 text).
    QPalette grey = QApplication::palette();
    grey.setColor(QPalette::AlternateBase, QColor("#5c5b5a"));
    QApplication::setPalette(grey);
    QApplication::processEvents();
    EXPECT_EQ(window.tokens, LIGHT);
    EXPECT_EQ(alternate(), expected(LIGHT));
    expect_painted(LIGHT, "light under a grey desktop palette");
    desktop.dark();
    EXPECT_EQ(alternate(), expected(DARK));
    expect_painted(DARK, "dark");
    const std::filesystem::path folder = std::filesystem::path(QUOBEL_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(window.data_view->grab().save(
        QString::fromStdString((folder / "data_dark_after_switch.png").string())));
    window.detach_data();
    ASSERT_NE(window.data_window, nullptr);
    QApplication::processEvents();
    expect_painted(DARK, "dark, detached");
    desktop.light();
    EXPECT_EQ(alternate(), expected(LIGHT));
    EXPECT_EQ(window.data_view->palette().color(QPalette::Base), colour(LIGHT, "card"));
    expect_painted(LIGHT, "light again, detached");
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

// In a small window Results keeps the room: the left column keeps its width (the first one,
// or the one it was dragged to) only while that is at most a third of the splitter, and never
// goes under its least width; the room comes back to it when the window widens again.
TEST(StudioLook, TheTabAreaKeepsTheRoomInASmallWindow) {
    StudioWindow window;
    window.resize(1180, 760);
    window.show();
    QApplication::processEvents();
    auto* splitter = qobject_cast<QSplitter*>(window.tabs->parentWidget());
    ASSERT_NE(splitter, nullptr);
    const int least = splitter->widget(0)->minimumSizeHint().width();
    // The Variables caption with its filter must not hold the column at full width.
    EXPECT_LT(least, 200);
    const auto expect_left = [&](int width, int wanted) {
        window.resize(width, 600);
        QApplication::processEvents();
        const QList<int> parts = splitter->sizes();
        const int total = parts[0] + parts[1];
        EXPECT_EQ(parts[0], std::max(least, std::min(wanted, total / 3))) << width;
        EXPECT_GT(parts[1], parts[0]) << width;
    };
    for (int width : {1000, 640, 500, 900, 1180, 1600}) expect_left(width, 300);
    // Dragged wider at 1600, the column keeps that width while there is room for it.
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(150, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(150, 0));
    const int dragged = splitter->sizes()[0];
    EXPECT_GT(dragged, 400);
    for (int width : {1800, 1180, 640, 1800}) expect_left(width, dragged);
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
