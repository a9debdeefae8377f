#pragma once
// The window's questions to the user in one place: file dialogs, yes/no questions, the About
// box, warnings and modal dialogs of our own. The program uses Qt's own dialogs; tests put a
// scripted stand-in in their place, so no test ever waits for a click.

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

namespace quobel::studio {

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A file to open or to save to, or an empty text when the user cancels.
    virtual QString open_file(QWidget* parent, const QString& caption, const QString& folder,
                              const QString& filter);
    virtual QString save_file(QWidget* parent, const QString& caption, const QString& folder,
                              const QString& filter);
    // The button pressed (QMessageBox::Escape's answer when the box is closed).
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title,
                                                 const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton default_button);
    virtual void about(QWidget* parent, const QString& title, const QString& text);
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    // Runs a dialog modally; its result code.
    virtual int run(QDialog& dialog);
    // A folder, or an empty text when the user cancels.
    virtual QString folder(QWidget* parent, const QString& caption, const QString& start);
};

}  // namespace quobel::studio
