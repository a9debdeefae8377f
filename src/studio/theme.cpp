/*
 * Turns named colour tokens into what Qt needs: a filled style sheet, single colours and fonts.
 * colour_of looks a token up in a palette, fill_placeholders puts its text in place of each
 * $token, and stylesheet applies that to the fixed template. tokens asks is_dark afresh at each
 * call, so a caller that wants to notice a change keeps its own copy to compare. The style sheet
 * understands a text such as rgba(18, 26, 36, 14%) but QColor does not, which is why colour_over
 * parses it by hand.
 */
#include "studio/theme.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QStringList>
#include <QStyleHints>
#include <cmath>
#include <stdexcept>

namespace quobel::studio {

// LIGHT and DARK hold the same names, since callers ask for a token without knowing which palette
// is in force. Dropping a name the sheet uses makes stylesheet throw.
const Palette LIGHT = {
    {"paper", "#eef1ec"},
    {"card", "#f7f8f5"},
    {"ink", "#121a24"},
    {"ink_soft", "#4b5563"},
    {"ink_faint", "#666c75"},
    {"rule", "rgba(18, 26, 36, 14%)"},
    {"rule_soft", "rgba(18, 26, 36, 8%)"},
    {"accent", "#2a78d6"},
    {"selection", "rgba(42, 120, 214, 18%)"},
    {"echo", "#1a4f8a"},
    {"error", "#a31515"},
    {"command", "#1a4f8a"},
    {"string", "#a31515"},
    {"comment", "#1f7a3d"},
    {"option", "#6f42c1"},
    {"number", "#b35000"},
};

// rule, rule_soft and selection repeat ink and accent in decimal: #e9ecea is 233, 236, 234 and
// #3987e5 is 57, 135, 229. A change to ink or accent has to be carried over to them by hand, here
// and in LIGHT.
const Palette DARK = {
    {"paper", "#10161d"},
    {"card", "#141b23"},
    {"ink", "#e9ecea"},
    {"ink_soft", "#a7afa9"},
    {"ink_faint", "#7c8681"},
    {"rule", "rgba(233, 236, 234, 16%)"},
    {"rule_soft", "rgba(233, 236, 234, 8%)"},
    {"accent", "#3987e5"},
    {"selection", "rgba(57, 135, 229, 28%)"},
    {"echo", "#6da7ec"},
    {"error", "#e66767"},
    {"command", "#6da7ec"},
    {"string", "#e66767"},
    {"comment", "#4fbf95"},
    {"option", "#9085e9"},
    {"number", "#e0854a"},
};

const std::vector<std::string> MONO_FAMILIES = {
    "SF Mono",          "Menlo",           "Cascadia Mono", "Consolas",
    "DejaVu Sans Mono", "Liberation Mono", "Courier New"};

namespace {

// The window's style sheet; each $token is filled from the palette. The tool bar is painted
// from the palette rather than the style sheet unless a rule says otherwise, and the colour
// of the first rule would hold for disabled controls too: the last rules see to both.
constexpr std::string_view kStyleSheet = R"QSS(QWidget { background: $paper; color: $ink; }
QLabel#paneCaption { color: $ink_faint; padding: 2px 2px 6px 2px; }
QFrame#pane { background: $paper; border: none; }
QPlainTextEdit, QTextEdit, QListWidget, QTableWidget, QTableView, QLineEdit { background: $card; color: $ink; border: 1px solid $rule; border-radius: 6px; selection-background-color: $selection; selection-color: $ink; }
QPlainTextEdit, QTextEdit { padding: 6px 8px; }
QLineEdit { padding: 5px 8px; }
QLineEdit:focus, QPlainTextEdit:focus { border: 1px solid $accent; }
QListWidget::item, QTableWidget::item { padding: 2px 4px; }
QListWidget::item:selected, QTableWidget::item:selected, QTableView::item:selected { background: $selection; color: $ink; }
QTableView, QTableWidget { gridline-color: $rule_soft; alternate-background-color: $rule_soft; }
QHeaderView::section { background: $card; color: $ink_faint; border: none; border-bottom: 1px solid $rule; padding: 5px 8px; }
QTabWidget::pane { border: none; border-top: 1px solid $rule; top: -1px; }
QTabBar::tab { background: transparent; color: $ink_faint; border: none; border-bottom: 2px solid transparent; padding: 6px 14px; margin-right: 2px; }
QTabBar::tab:selected { color: $ink; border-bottom: 2px solid $accent; }
QTabBar::tab:hover { color: $ink; }
QSplitter::handle { background: $rule_soft; }
QSplitter::handle:horizontal { width: 1px; }
QSplitter::handle:vertical { height: 1px; }
QStatusBar { background: $paper; color: $ink_faint; border-top: 1px solid $rule_soft; }
QStatusBar::item { border: none; }
QStatusBar QLabel { color: $ink_faint; }
QMenuBar { background: $paper; color: $ink; border-bottom: 1px solid $rule_soft; }
QMenuBar::item { padding: 5px 10px; background: transparent; border-radius: 4px; }
QMenuBar::item:selected { background: $rule_soft; }
QMenu { background: $card; color: $ink; border: 1px solid $rule; padding: 4px; }
QMenu::item { padding: 5px 24px 5px 16px; border-radius: 4px; }
QMenu::item:selected { background: $selection; color: $ink; }
QMenu::separator { height: 1px; background: $rule_soft; margin: 4px 8px; }
QScrollBar:vertical { background: transparent; width: 11px; margin: 0; }
QScrollBar::handle:vertical { background: $rule; border-radius: 5px; min-height: 28px; }
QScrollBar::handle:vertical:hover { background: $ink_faint; }
QScrollBar:horizontal { background: transparent; height: 11px; margin: 0; }
QScrollBar::handle:horizontal { background: $rule; border-radius: 5px; min-width: 28px; }
QScrollBar::handle:horizontal:hover { background: $ink_faint; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QFrame#noticeBar { background: $card; border: 1px solid $rule; border-radius: 6px; margin: 8px 8px 0 8px; }
QFrame#noticeBar[level="warning"] { border: 1px solid $accent; }
QFrame#noticeBar QLabel { color: $ink; }
QToolButton#noticeClose { background: transparent; border: none; color: $ink_faint; font-size: 15px; padding: 0 4px; }
QToolButton#noticeClose:hover { color: $ink; }
QLabel#disclosure { color: $ink_faint; }
QLabel#dataNote { color: $ink_faint; padding: 4px 8px; }
QLabel#commandPreview { background: $paper; color: $ink; border: 1px solid $rule; border-radius: 6px; padding: 8px 10px; }
QToolTip { background: $card; color: $ink; border: 1px solid $rule; padding: 4px 6px; }
QToolBar { background: $paper; border: none; border-bottom: 1px solid $rule_soft; }
QPushButton:disabled, QToolButton:disabled, QCheckBox:disabled, QRadioButton:disabled, QComboBox:disabled, QLineEdit:disabled, QLabel:disabled { color: $ink_faint; }
QMenu::item:disabled, QMenuBar::item:disabled { color: $ink_faint; }
)QSS";

// Plain ranges rather than isalnum: the locale plays no part, and the bytes of non-ASCII UTF-8
// text simply end a name.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// For example rgba(18, 26, 36, 8%) over #f7f8f5 (247, 248, 245) gives red 18 * 0.08 + 247 * 0.92 =
// 228.68, rounded to 229, and in the same way green 230 and blue 228.
QColor colour_over(std::string_view text, const QColor& under) {
    const QString written = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (written.startsWith('#')) return QColor(written);
    if (!written.startsWith("rgba(") || !written.endsWith("%)")) return QColor();
    // Drops the 5 characters of "rgba(" and the 2 of "%)". The shortest text that gets here,
    // "rgba(%)", leaves an empty middle, which the count of parts then refuses.
    const QStringList parts = written.mid(5, written.size() - 7).split(',');
    if (parts.size() != 4) return QColor();
    bool ok[4] = {};
    const int red = parts[0].trimmed().toInt(&ok[0]);
    const int green = parts[1].trimmed().toInt(&ok[1]);
    const int blue = parts[2].trimmed().toInt(&ok[2]);
    const double alpha = parts[3].trimmed().toDouble(&ok[3]) / 100.0;
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || alpha < 0 || alpha > 1) return QColor();
    const auto mix = [alpha](int top, int bottom) {
        return static_cast<int>(std::lround(top * alpha + bottom * (1 - alpha)));
    };
    return QColor(mix(red, under.red()), mix(green, under.green()), mix(blue, under.blue()));
}

// A linear search over a short list; with a duplicate name the first entry wins.
std::optional<std::string> colour_of(const Palette& palette, std::string_view token) {
    for (const auto& [name, colour] : palette)
        if (name == token) return colour;
    return std::nullopt;
}

// One pass from left to right. The inserted colour is not scanned again, so a dollar sign inside
// it would stay as it is.
std::string fill_placeholders(std::string_view text, const Palette& palette) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '$') {
            out += text[i++];
            continue;
        }
        // Tested before the name is read: otherwise the first dollar sign of a pair would count as
        // a token with an empty name and throw.
        if (i + 1 < text.size() && text[i + 1] == '$') {
            out += '$';
            i += 2;
            continue;
        }
        // Takes the longest name, so $rule_soft is not read as $rule followed by "_soft". A dollar
        // sign with no name after it gives an empty token, which the lookup refuses.
        size_t end = i + 1;
        while (end < text.size() && is_name_char(text[end])) ++end;
        const std::string token(text.substr(i + 1, end - i - 1));
        const std::optional<std::string> colour = colour_of(palette, token);
        if (!colour) throw std::invalid_argument("the palette has no colour for $" + token);
        out += *colour;
        i = end;
    }
    return out;
}

std::string stylesheet(const Palette& palette) {
    return fill_placeholders(kStyleSheet, palette.empty() ? tokens() : palette);
}

// Qt takes the first family that is installed; the Monospace hint guides its choice when none of
// them is.
QFont mono_font(int size) {
    QFont font;
    QStringList families;
    for (const std::string& family : MONO_FAMILIES) families << QString::fromStdString(family);
    font.setFamilies(families);
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(size);
    return font;
}

// Works on a copy of the application's font, so the default itself stays unchanged; an absent size
// or weight keeps the default's.
QFont ui_font(std::optional<int> size, std::optional<QFont::Weight> weight) {
    QFont font = QGuiApplication::font();
    if (size) font.setPointSize(*size);
    if (weight) font.setWeight(*weight);
    return font;
}

// The cast also gives null for a plain QCoreApplication, which has no style hints or palette to
// ask.
bool is_dark() {
    auto* app = qobject_cast<QGuiApplication*>(QGuiApplication::instance());
    if (!app) return false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // A platform that reports Unknown counts as light.
    return QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
#else
    // Lightness runs from 0 to 255, so a window background in the darker half counts as dark.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
#endif
}

// Refers to one of the two constants, so the reference stays valid after the system setting
// changes, but goes on naming the palette chosen at the call.
const Palette& tokens() {
    return is_dark() ? DARK : LIGHT;
}

}  // namespace quobel::studio
