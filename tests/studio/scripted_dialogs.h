#pragma once
// A stand-in for the window's dialogs: answers given by the test, and a record of what was
// asked, so that no test waits for a click.

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>

#include "studio/dialogs.h"

namespace quobel::studio {

class ScriptedDialogs : public Dialogs {
  public:
    struct Asked {
        QString kind;  // "open", "save", "question", "about", "warning" or "run"
        QString title;
        QString text;
    };

    QString open_file(QWidget*, const QString& caption, const QString&, const QString&) override {
        asked.push_back({"open", caption, {}});
        return next_text();
    }
    QString save_file(QWidget*, const QString& caption, const QString&, const QString&) override {
        asked.push_back({"save", caption, {}});
        return next_text();
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override {
        asked.push_back({"question", title, text});
        if (buttons.empty()) return QMessageBox::Cancel;
        const QMessageBox::StandardButton answer = buttons.front();
        buttons.pop_front();
        return answer;
    }
    void about(QWidget*, const QString& title, const QString& text) override {
        asked.push_back({"about", title, text});
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        asked.push_back({"warning", title, text});
    }
    // Hands the dialog to `on_run` (which may press its buttons) instead of running it.
    int run(QDialog& dialog) override {
        asked.push_back({"run", dialog.windowTitle(), {}});
        if (on_run) on_run(dialog);
        return dialog.result();
    }

    std::deque<QString> texts;
    std::deque<QMessageBox::StandardButton> buttons;
    std::function<void(QDialog&)> on_run;
    std::vector<Asked> asked;

  private:
    QString next_text() {
        if (texts.empty()) return {};
        QString text = texts.front();
        texts.pop_front();
        return text;
    }
};

}  // namespace quobel::studio
