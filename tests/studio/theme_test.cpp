// The palettes, the style sheet made from them, the dark test and the fonts.
#include "studio/theme.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <fstream>
#include <sstream>

namespace quobel::studio {
namespace {

TEST(Theme, PalettesHoldTheSixteenTokensInOrder) {
    const std::vector<std::string> order = {
        "paper",     "card", "ink",   "ink_soft", "ink_faint", "rule",    "rule_soft", "accent",
        "selection", "echo", "error", "command",  "string",    "comment", "option",    "number"};
    for (const Palette* palette : {&LIGHT, &DARK}) {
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
            EXPECT_EQ(colour.size(), 7u) << token;
            EXPECT_TRUE(QColor(QString::fromStdString(colour)).isValid()) << token;
        }
}

TEST(Theme, StyleSheetOfTheLightPaletteMatchesItsGoldenText) {
    std::ifstream in(std::string(QUOBEL_TEST_DATA) + "/studio/fixtures/stylesheet_light.qss");
    std::stringstream golden;
    golden << in.rdbuf();
    const std::string sheet = stylesheet(LIGHT);
    EXPECT_EQ(sheet, golden.str());
    EXPECT_EQ(sheet.find('$'), std::string::npos);
    EXPECT_EQ(sheet.substr(0, sheet.find('\n')),
              "QWidget { background: #eef1ec; color: #121a24; }");
    EXPECT_NE(sheet.find("QFrame#noticeBar[level=\"warning\"] { border: 1px solid #2a78d6; }"),
              std::string::npos);
    size_t rules = 0;
    for (char c : sheet) rules += c == '}';
    EXPECT_EQ(rules, 45u);
}

TEST(Theme, StyleSheetPlaceholders) {
    Palette extra = LIGHT;
    extra.push_back({"unused", "#000000"});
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
    EXPECT_EQ(fill_placeholders("$ink_faint $ink $$ink", two), "#222222 #111111 $ink");
}

TEST(Theme, LightnessBelow128IsDark) {
    const QPalette saved = QGuiApplication::palette();
    for (const auto& [lightness, dark] :
         std::vector<std::pair<int, bool>>{{127, true}, {128, false}}) {
        QPalette palette = saved;
        palette.setColor(QPalette::Window, QColor::fromHsl(0, 0, lightness));
        QGuiApplication::setPalette(palette);
        EXPECT_EQ(is_dark(), dark) << lightness;
        EXPECT_EQ(&tokens(), dark ? &DARK : &LIGHT);
    }
    QGuiApplication::setPalette(saved);
}

TEST(Theme, WithoutAnApplicationTheLightPalette) {
    QProcess child;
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
    EXPECT_EQ(ui_font(), QGuiApplication::font());
    const QFont caption = ui_font(10, QFont::DemiBold);
    EXPECT_EQ(caption.pointSize(), 10);
    EXPECT_EQ(caption.weight(), QFont::DemiBold);
}

}  // namespace
}  // namespace quobel::studio
