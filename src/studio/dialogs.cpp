#include "studio/dialogs.h"

#include <QFileDialog>

#include "studio/command_dialog.h"

namespace quobel::studio {

QString Dialogs::open_file(QWidget* parent, const QString& title, const QString& folder,
                           const QString& filters) {
    return QFileDialog::getOpenFileName(parent, title, folder, filters);
}

QString Dialogs::save_file(QWidget* parent, const QString& title, const QString& folder,
                           const QString& filters) {
    return QFileDialog::getSaveFileName(parent, title, folder, filters);
}

QString Dialogs::folder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

QMessageBox::StandardButton Dialogs::question(QWidget* parent, const QString& title,
                                              const QString& text) {
    return QMessageBox::question(parent, title, text,
                                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
}

void Dialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

std::optional<QString> Dialogs::command(QWidget* parent, const QString& title,
                                        const QString& command,
                                        std::shared_ptr<const controller::FieldList> fields,
                                        const QStringList& variables) {
    CommandDialog dialog(parent, title, command, std::move(fields), variables);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.line();
}

}  // namespace quobel::studio
