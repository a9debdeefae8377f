#pragma once
// Every modal question the window asks goes through one object, so tests can answer in place
// of a person. The ordinary one opens the system's file dialogs and the command dialog.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "controller/menus.h"

class QWidget;

namespace quobel::studio {

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A file to open, a file to write, a folder: the chosen path, or empty when cancelled.
    virtual QString open_file(QWidget* parent, const QString& title, const QString& folder,
                              const QString& filters);
    virtual QString save_file(QWidget* parent, const QString& title, const QString& folder,
                              const QString& filters);
    virtual QString folder(QWidget* parent, const QString& title, const QString& folder);
    // A Save, Discard or Cancel question.
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title,
                                                 const QString& text);
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    // Runs a command dialog modally: the line it built when accepted, else none.
    virtual std::optional<QString> command(QWidget* parent, const QString& title,
                                           const QString& command,
                                           std::shared_ptr<const controller::FieldList> fields,
                                           const QStringList& variables);
};

}  // namespace quobel::studio
