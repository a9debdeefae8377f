#pragma once
// The prompt at the bottom of the window: Enter hands the stripped line on through `submitted`,
// Up and Down walk through the lines entered here, a word can be pushed in from outside, and the
// placeholder says what the input language in force reads.

#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace quobel::studio {

class CommandLine : public QLineEdit {
    Q_OBJECT

  public:
    CommandLine();

    // Inserts the word at the cursor, after one blank unless the text is empty or ends in one,
    // and takes the keyboard focus.
    void insert_word(const QString& word);

    // The placeholder names what the input language in force ("stata", "r" or "python") reads:
    // a Stata command, an R pipeline or a Python line.
    void show_language(const std::string& language);

    // Puts a History entry into the field, to run in the input language it ran in.
    void recall(const QString& text, const std::string& language);
    // That language while the field holds the entry or an edit of it; none once another line
    // is put in (Up, Down) or the field is emptied.
    const std::optional<std::string>& recalled_language() const { return recalled_; }
    // The language the line being submitted was recalled in (none for a line typed anew);
    // read it in a slot of `submitted`.
    std::optional<std::string> submitted_language;

    // The lines submitted here, oldest first, and the entry last shown (history.size() when
    // none).
    QStringList history;
    qsizetype position = 0;

  signals:
    void submitted(const QString& line);
    // The recalled language came or went.
    void recall_changed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void submit();
    void forget_recall();

    std::optional<std::string> recalled_;
};

}  // namespace quobel::studio
