#pragma once
// The dialog behind every dialog entry of the command menus: one control per field, a preview
// of the command line it builds, and OK, Cancel and Copy. The widgets only mirror the
// controller's CommandDialogModel, which builds the line and decides what is missing.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "controller/dialog_model.h"

class QFormLayout;
class QLabel;
class QPushButton;
class QDialogButtonBox;

namespace quobel::studio {

class CommandDialog : public QDialog {
    Q_OBJECT

  public:
    CommandDialog(QWidget* parent, const QString& title, const QString& command,
                  std::shared_ptr<const controller::FieldList> fields,
                  const QStringList& variables);
    ~CommandDialog() override;

    // The command line the controls describe, command word first.
    QString line() const;

    QLabel* preview = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* copy_button = nullptr;

  private:
    void refresh();
    void copy();
    void add_controls(QFormLayout* form, size_t index);

    std::unique_ptr<controller::CommandDialogModel> model_;
};

}  // namespace quobel::studio
