#include "studio/command_line.h"

#include <QKeyEvent>

#include "studio/theme.h"
#include "text/pystring.h"

namespace quobel::studio {

CommandLine::CommandLine() {
    setFont(mono_font());
    show_language("stata");
    connect(this, &QLineEdit::returnPressed, this, &CommandLine::submit);
}

void CommandLine::submit() {
    const std::string typed = text().toStdString();
    const QString line = QString::fromStdString(std::string(text::py_strip(typed)));
    if (line.isEmpty()) return;
    history.append(line);
    position = history.size();
    clear();
    emit submitted(line);
}

void CommandLine::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) {
        if (!history.isEmpty() && position > 0) {
            --position;
            setText(history.at(position));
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
