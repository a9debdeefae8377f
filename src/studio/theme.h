#pragma once
// How the studio looks: the light and dark palettes (one colour per token name), the fonts for
// data and for chrome, the test for the system's dark setting, and the window's style sheet
// filled from a palette.

#include <QColor>
#include <QFont>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quobel::studio {

// Token name -> colour text ("#rrggbb" or "rgba(r, g, b, a%)"), in the palette's order.
using Palette = std::vector<std::pair<std::string, std::string>>;

extern const Palette LIGHT;
extern const Palette DARK;

// The colour of a token, or nothing when the palette lacks it.
std::optional<std::string> colour_of(const Palette& palette, std::string_view token);

// A token's colour as a QColor: "#rrggbb" as it is, "rgba(r, g, b, a%)" laid over `under` as
// the style sheet would paint it (an opaque colour); an invalid colour for other texts.
QColor colour_over(std::string_view text, const QColor& under);

// The monospace families in order of preference.
extern const std::vector<std::string> MONO_FAMILIES;

// The font for data: Results, editors, the prompt, the data browser.
QFont mono_font(int size = 12);
// The font for chrome: the application's default, with the size and weight given.
QFont ui_font(std::optional<int> size = std::nullopt,
              std::optional<QFont::Weight> weight = std::nullopt);

// Whether the system's setting is dark; false without an application object.
bool is_dark();
// DARK when is_dark(), else LIGHT.
const Palette& tokens();

// The style sheet for a palette (an empty one means tokens()). Throws std::invalid_argument
// naming a token the sheet uses that the palette lacks.
std::string stylesheet(const Palette& palette = {});

// Replaces each $name (letters, digits, underscores, as long as they go) by its colour; $$ is
// one dollar sign. Throws std::invalid_argument naming a missing token.
std::string fill_placeholders(std::string_view text, const Palette& palette);

}  // namespace quobel::studio
