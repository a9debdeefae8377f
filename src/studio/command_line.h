#pragma once
// The prompt at the bottom of the window: Enter hands the stripped line on through `submitted`,
// Up and Down walk through the lines entered here, a word can be pushed in from outside, and the
// placeholder says what the input language in force reads.

#include <QLineEdit>
#include <QString>
#include <QStringList>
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

    // The lines submitted here, oldest first, and the entry last shown (history.size() when
    // none).
    QStringList history;
    qsizetype position = 0;

  signals:
    void submitted(const QString& line);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void submit();
};

}  // namespace quobel::studio
