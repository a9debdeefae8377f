#pragma once
// One do-file tab: the editor (fixed-width text, tab stops four blanks wide, syntax colours,
// UTF-8 in and out) and the pane holding it under its two Run buttons.

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <optional>

class QPushButton;

namespace quobel::studio {

class DoFilePane;
class StataHighlighter;
class StudioWindow;

// The text of do-file bytes: strict UTF-8, a byte-order mark kept, CR LF and lone CR read as
// LF. Throws std::runtime_error on bytes that are not UTF-8.
QString decode_dofile(const QByteArray& bytes);

class DoFileEditor : public QPlainTextEdit {
    Q_OBJECT

  public:
    // An editor for the file at `path`, read when something exists there. Throws
    // std::runtime_error naming the reason when the file cannot be read or is not UTF-8.
    explicit DoFileEditor(const std::optional<QString>& path = std::nullopt);
    ~DoFileEditor() override;

    // The file name of the path, or "untitled.do".
    QString name() const;
    // The selected text, or the whole line holding the cursor.
    QString selected_or_current_line() const;
    // Moves the cursor to the start of the next line, when there is one.
    void advance_one_line();
    // Writes the text to `path` (or to the editor's own path) through a temporary file renamed
    // over the target. False when there is no path at all; throws std::runtime_error when the
    // write fails, leaving the old file, the path and the modified flag as they were.
    bool save(const std::optional<QString>& path = std::nullopt);

    std::optional<QString> path;
    StataHighlighter* highlighter = nullptr;
    DoFilePane* pane = nullptr;
};

class DoFilePane : public QWidget {
    Q_OBJECT

  public:
    DoFilePane(DoFileEditor* editor, StudioWindow* window);

    DoFileEditor* editor = nullptr;
    QPushButton* run_button = nullptr;
    QPushButton* run_selection_button = nullptr;
};

}  // namespace quobel::studio
