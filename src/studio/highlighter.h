#pragma once
// Colours the do-file editors: per line, the command word, the keywords if/in/using/by/bysort,
// strings, comments, numbers and the options after the comma; after a `set language python`
// line, Python keywords, strings, numbers and # comments until `set language stata`.

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

#include "studio/theme.h"

namespace quobel::studio {

inline constexpr std::array<std::string_view, 5> SYNTAX_KEYS = {"command", "string", "comment",
                                                                "option", "number"};
extern const std::array<std::string_view, 36> EXTRA_WORDS;
extern const std::unordered_set<std::string> PYTHON_KEYWORDS;

inline constexpr int STATA_STATE = 0;
inline constexpr int PYTHON_STATE = 1;

// The syntax colours every highlighter takes at its next restyle (GUI thread only); they start
// as the light palette's.
const std::map<std::string, std::string>& syntax_colours();
// Takes the five syntax colours the palette has; the others keep theirs.
void set_palette(const Palette& palette);

class StataHighlighter : public QSyntaxHighlighter {
  public:
    explicit StataHighlighter(QTextDocument* document);

    // The five formats built again from the present colours, then every block coloured anew.
    void restyle();

  protected:
    void highlightBlock(const QString& text) override;

  private:
    void highlight_stata(const QString& text);
    void highlight_python(const QString& text);

    std::unordered_set<std::string> commands_;
    QTextCharFormat command_style_;
    QTextCharFormat string_style_;
    QTextCharFormat comment_style_;
    QTextCharFormat option_style_;
    QTextCharFormat number_style_;
};

}  // namespace quobel::studio
