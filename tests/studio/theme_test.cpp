// The palettes, the style sheet made from them, the dark test and the fonts.
#include "studio/theme.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace quobel::studio {
namespace {

TEST(Theme, PalettesHoldTheSixteenTokensInOrder) {
    const std::vector<std::string> order = {
        "paper",     "card", "ink",   "ink_soft", "ink_faint", "rule",    "rule_soft", "accent",
        "selection", "echo", "error", "command",  "string",    "comment", "option",    "number"};
    for (const Palette* palette : {&LIGHT, &DARK}) {
        // Asserted, not just expected, because the loop below indexes the palette by the positions
        // in `order`.
        ASSERT_EQ(palette->size(), order.size());
        for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ((*palette)[i].first, order[i]);
    }
    EXPECT_EQ(*colour_of(LIGHT, "paper"), "#eef1ec");
    EXPECT_EQ(*colour_of(DARK, "selection"), "rgba(57, 135, 229, 28%)");
    // The tokens that become colour objects are six-digit colours QColor reads.
    for (const char* token :
         {"ink", "echo", "error", "command", "string", "comment", "option", "number"})
        for (const Palette* palette : {&LIGHT, &DARK}) {
            const std::string colour = *colour_of(*palette, token);
            // Seven characters are the "#" and six digits, so a token written in the "rgba(...)"
            // form, as "selection" is, would fail here.
            EXPECT_EQ(colour.size(), 7u) << token;
            EXPECT_TRUE(QColor(QString::fromStdString(colour)).isValid()) << token;
        }
}

TEST(Theme, StyleSheetOfTheLightPaletteMatchesItsGoldenText) {
    // If the file cannot be opened the golden text is empty and the comparison fails, so a missing
    // fixture does not pass unnoticed.
    std::ifstream in(std::string(QUOBEL_TEST_DATA) + "/studio/fixtures/stylesheet_light.qss");
    std::stringstream golden;
    golden << in.rdbuf();
    const std::string sheet = stylesheet(LIGHT);
    EXPECT_EQ(sheet, golden.str());
    // A "$" left over would be a placeholder that was not filled.
    EXPECT_EQ(sheet.find('$'), std::string::npos);
    EXPECT_EQ(sheet.substr(0, sheet.find('\n')),
              "QWidget { background: #eef1ec; color: #121a24; }");
    EXPECT_NE(sheet.find("QFrame#noticeBar[level=\"warning\"] { border: 1px solid #2a78d6; }"),
              std::string::npos);
    // Counts closing braces, one to a rule, so adding or removing a rule means changing the number
    // below as well as the golden file.
    size_t rules = 0;
    for (char c : sheet) rules += c == '}';
    EXPECT_EQ(rules, 48u);
    // Disabled controls are quiet, not painted like enabled ones by the first rule.
    EXPECT_NE(sheet.find("QPushButton:disabled, QToolButton:disabled"), std::string::npos);
    EXPECT_NE(sheet.find("QMenu::item:disabled, QMenuBar::item:disabled { color: #666c75; }"),
              std::string::npos);
}

// The WCAG contrast ratio of two six-digit colours.
double contrast(const std::string& one, const std::string& other) {
    // Each channel, from 0 to 1, is first turned from its sRGB value into linear light, then
    // weighted by how bright the eye finds it. The weights add up to 1, so black gives 0 and white
    // 1.
    const auto luminance = [](const std::string& hex) {
        const QColor colour(QString::fromStdString(hex));
        double channels[3] = {colour.redF(), colour.greenF(), colour.blueF()};
        for (double& c : channels)
            c = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2];
    };
    const double a = luminance(one);
    const double b = luminance(other);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21, and two equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Quiet text carries the status bar's messages, the captions and the headers: it must still
// be read, at 4.5 : 1 at least on both backgrounds it stands on, in both palettes.
TEST(Theme, QuietTextIsReadable) {
    for (const Palette* palette : {&LIGHT, &DARK})
        for (const char* ground : {"paper", "card"})
            for (const char* text : {"ink", "ink_soft", "ink_faint"})
                EXPECT_GE(contrast(*colour_of(*palette, text), *colour_of(*palette, ground)), 4.5)
                    << text << " on " << ground << (palette == &DARK ? " (dark)" : " (light)");
}

TEST(Theme, StyleSheetPlaceholders) {
    Palette extra = LIGHT;
    extra.push_back({"unused", "#000000"});
    // A token the sheet does not use changes nothing, while one it needs and cannot find throws,
    // with the token's name in the message.
    EXPECT_EQ(stylesheet(extra), stylesheet(LIGHT));
    EXPECT_EQ(stylesheet(), stylesheet(tokens()));
    Palette without_accent;
    for (const auto& entry : LIGHT)
        if (entry.first != "accent") without_accent.push_back(entry);
    try {
        stylesheet(without_accent);
        FAIL() << "a palette without accent made a style sheet";
    } catch (const std::invalid_argument& failure) {
        EXPECT_NE(std::string(failure.what()).find("accent"), std::string::npos);
    }
    const Palette two = {{"ink", "#111111"}, {"ink_faint", "#222222"}};
    // The longest name wins: "$ink_faint" is one placeholder, not "$ink" followed by "_faint". A
    // doubled "$$" stands for a plain "$", so "$$ink" comes out as "$ink" and is not filled in.
    EXPECT_EQ(fill_placeholders("$ink_faint $ink $$ink", two), "#222222 #111111 $ink");
}

TEST(Theme, LightnessBelow128IsDark) {
    // The palette belongs to the application object all tests share, so it is put back at the end.
    const QPalette saved = QGuiApplication::palette();
    for (const auto& [lightness, dark] :
         std::vector<std::pair<int, bool>>{{127, true}, {128, false}}) {
        QPalette palette = saved;
        // With no saturation the colour is a grey of exactly the given lightness, which puts the
        // two cases on either side of the limit.
        palette.setColor(QPalette::Window, QColor::fromHsl(0, 0, lightness));
        QGuiApplication::setPalette(palette);
        EXPECT_EQ(is_dark(), dark) << lightness;
        // Compares addresses: tokens() must hand out one of the two palettes themselves, not a
        // copy.
        EXPECT_EQ(&tokens(), dark ? &DARK : &LIGHT);
    }
    QGuiApplication::setPalette(saved);
}

TEST(Theme, WithoutAnApplicationTheLightPalette) {
    QProcess child;
    // This process already has its application object, so the test starts its own binary again in
    // a mode that prints the palette's name before any such object is made.
    child.start(QCoreApplication::applicationFilePath(), {"--tokens-without-application"});
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.readAllStandardOutput().toStdString(), "light\n");
}

TEST(Theme, Fonts) {
    const QFont mono = mono_font();
    EXPECT_EQ(mono.pointSize(), 12);
    EXPECT_EQ(mono.styleHint(), QFont::Monospace);
    EXPECT_EQ(mono.families().front(), "SF Mono");
    EXPECT_EQ(mono.families().size(), 7);
    // Without arguments the interface font is the application's own; a size and a weight replace
    // just those two.
    EXPECT_EQ(ui_font(), QGuiApplication::font());
    const QFont caption = ui_font(10, QFont::DemiBold);
    EXPECT_EQ(caption.pointSize(), 10);
    EXPECT_EQ(caption.weight(), QFont::DemiBold);
}

}  // namespace
}  // namespace quobel::studio

namespace quobel::studio {
namespace {

// A colour as four numbers (r, g, b, alpha from 0 to 1), from "#rrggbb", "rgba(r, g, b, a%)"
// or "rgba(r,g,b,0.a)".
std::vector<double> colour_numbers(std::string text) {
    if (text.starts_with("#")) {
        const QColor colour(QString::fromStdString(text));
        return {double(colour.red()), double(colour.green()), double(colour.blue()), 1.0};
    }
    std::vector<double> numbers;
    // Keeps what stands between the brackets: "rgba(57, 135, 229, 28%)" becomes "57, 135, 229,
    // 28%".
    std::string inside = text.substr(text.find('(') + 1);
    inside = inside.substr(0, inside.find(')'));
    std::stringstream parts(inside);
    std::string part;
    while (std::getline(parts, part, ',')) {
        const bool percent = part.find('%') != std::string::npos;
        // stod skips leading blanks and stops at the "%", so " 28%" reads as 28 and is divided to
        // 0.28, the same number that "0.28" gives. That lets the two spellings be compared for
        // equality.
        numbers.push_back(std::stod(part) / (percent ? 100.0 : 1.0));
    }
    return numbers;
}

// The style variables of the first rule holding --paper after `from` in the chart page.
std::map<std::string, std::string> page_variables(const std::string& page, size_t from) {
    // Reading starts at --paper itself, so variables declared before it in the same rule are not
    // collected. A page with no --paper after `from` makes substr throw.
    const size_t at = page.find("--paper:", from);
    const size_t end = page.find('}', at);
    std::map<std::string, std::string> variables;
    std::stringstream rule(page.substr(at, end - at));
    std::string declaration;
    while (std::getline(rule, declaration, ';')) {
        const size_t colon = declaration.find(':');
        // Skips the blank piece between the last ";" and the closing brace.
        if (colon == std::string::npos) continue;
        std::string name = declaration.substr(0, colon);
        // Drops the line break, indentation and dashes before the name, so "\n  --ink-soft" is
        // stored as "ink-soft"; the value is trimmed at both ends below.
        name = name.substr(name.find("--") + 2);
        std::string value = declaration.substr(colon + 1);
        value = value.substr(value.find_first_not_of(" \n"));
        variables[name] = value.substr(0, value.find_last_not_of(" \n") + 1);
    }
    return variables;
}

// The seven tokens the window shares with the chart pages have the page's colours, light and
// dark, so a chart opened from Results looks as if it came from the same program.
TEST(Theme, SharedTokensEqualTheChartPageStyle) {
    std::ifstream in(std::string(QUOBEL_TEST_DATA) + "/../resources/graph/bar_page.html");
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    const size_t dark_at = page.find("prefers-color-scheme: dark");
    ASSERT_NE(dark_at, std::string::npos);
    // The light search takes the first --paper in the page and the dark one the first after the
    // media query, so the page must keep its light rule ahead of the dark one.
    const std::pair<const Palette*, size_t> themes[] = {{&LIGHT, 0}, {&DARK, dark_at}};
    for (const auto& [palette, from] : themes) {
        const auto variables = page_variables(page, from);
        for (const char* token :
             {"paper", "card", "ink", "ink_soft", "ink_faint", "rule", "rule_soft"}) {
            std::string name = token;
            // Tokens are written with underscores and the page's variables with hyphens:
            // "ink_soft" is looked up as "ink-soft".
            std::replace(name.begin(), name.end(), '_', '-');
            ASSERT_TRUE(variables.count(name)) << name;
            // Compared as numbers, since the palette and the page may write the same colour
            // differently.
            EXPECT_EQ(colour_numbers(*colour_of(*palette, token)),
                      colour_numbers(variables.at(name)))
                << token << (palette == &DARK ? " (dark)" : " (light)");
        }
    }
}

}  // namespace
}  // namespace quobel::studio
