/*
 * Passes each request to a modal Qt dialog and returns the answer directly, keeping no state
 * between calls.
 */
#include "studio/dialogs.h"

#include <QDialog>
#include <QFileDialog>

namespace quobel::studio {

QString Dialogs::open_file(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

// Qt itself asks before an existing file is chosen, so a returned path may name a file the user
// agreed to replace.
QString Dialogs::save_file(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

// The default button is the one Enter presses, so it should be among `buttons`.
QMessageBox::StandardButton Dialogs::question(QWidget* parent, const QString& title,
                                              const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton default_button) {
    return QMessageBox::question(parent, title, text, buttons, default_button);
}

void Dialogs::about(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::about(parent, title, text);
}

void Dialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

// Blocks in a nested event loop: timers and signals still run while the caller waits. The dialog
// remains the caller's to destroy.
int Dialogs::run(QDialog& dialog) {
    return dialog.exec();
}

QString Dialogs::folder(QWidget* parent, const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

}  // namespace quobel::studio
