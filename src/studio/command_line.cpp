/*
 * Keeps the submitted lines and a browsing position among them, together with the language a
 * recalled line ran in. recall sets that language; emptying the field by hand, walking with Up or
 * Down, or submitting clears it, and recall_changed tells listeners.
 */
#include "studio/command_line.h"

#include <QKeyEvent>

#include "studio/theme.h"
#include "text/pystring.h"

namespace quobel::studio {

CommandLine::CommandLine() {
    setFont(mono_font());
    show_language("stata");
    connect(this, &QLineEdit::returnPressed, this, &CommandLine::submit);
    // textEdited comes only from the user's own edits, so the setText and clear calls in the
    // methods here do not trigger it.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& now) {
        if (now.isEmpty()) forget_recall();
    });
}

void CommandLine::recall(const QString& text, const std::string& language) {
    setText(text);
    recalled_ = language;
    emit recall_changed();
}

void CommandLine::forget_recall() {
    if (!recalled_) return;
    recalled_.reset();
    emit recall_changed();
}

void CommandLine::submit() {
    const std::string typed = text().toStdString();
    const QString line = QString::fromStdString(std::string(text::py_strip(typed)));
    if (line.isEmpty()) return;
    history.append(line);
    position = history.size();
    // The language is moved aside before the signal, for slots to read, and reset after it. The
    // field is cleared first, so text a slot puts in survives.
    submitted_language = recalled_;
    recalled_.reset();
    clear();
    emit submitted(line);
    submitted_language.reset();
    emit recall_changed();
}

void CommandLine::keyPressEvent(QKeyEvent* event) {
    // With three lines the position rests at 3: Up shows index 2, the newest, and stops at 0. Down
    // from 2 returns to 3 and an empty field.
    if (event->key() == Qt::Key_Up) {
        if (!history.isEmpty() && position > 0) {
            --position;
            setText(history.at(position));
            forget_recall();
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Down) {
        if (position < history.size() - 1) {
            ++position;
            setText(history.at(position));
        } else {
            position = history.size();
            clear();
        }
        forget_recall();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CommandLine::show_language(const std::string& language) {
    const char* what = language == "r"        ? "an R pipeline"
                       : language == "python" ? "a Python line"
                                              : "a Stata command";
    setPlaceholderText(QString("type ") + what + " and press Enter");
}

void CommandLine::insert_word(const QString& word) {
    const QString current = text();
    insert(current.isEmpty() || current.endsWith(' ') ? word : " " + word);
    setFocus();
}

}  // namespace quobel::studio
