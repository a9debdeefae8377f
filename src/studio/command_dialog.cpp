/*
 * Builds a form from a list of field models and keeps a command line in step with it. The
 * constructor makes the model, adds the rows field by field, then the preview and buttons, and
 * ends with a first refresh. From then on an edit takes one path: the widget's signal writes its
 * value into the field's model, and refresh asks the whole model for the missing part or the line.
 * After construction nothing flows back from the model into the input widgets.
 */
#include "studio/command_dialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "studio/theme.h"

namespace quobel::studio {

namespace {

QString from_std(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string to_std(const QString& text) {
    return text.toUtf8().toStdString();
}

QStringList to_list(const std::vector<std::string>& names) {
    QStringList list;
    for (const auto& name : names) list << from_std(name);
    return list;
}

std::vector<std::string> to_names(const QStringList& names) {
    std::vector<std::string> out;
    for (const auto& name : names) out.push_back(to_std(name));
    return out;
}

// The box has no parent until a form or row layout takes it. Adding entries to an empty box makes
// the first one current, which happens before the caller has connected anything.
QComboBox* picker(const QStringList& entries, bool editable = false) {
    auto* box = new QComboBox;
    box->setEditable(editable);
    box->addItems(entries);
    return box;
}

}  // namespace

CommandDialog::CommandDialog(QWidget* parent, const QString& title, const QString& command,
                             std::shared_ptr<const controller::FieldList> fields,
                             const QStringList& variables)
    : QDialog(parent),
      model_(std::make_unique<controller::CommandDialogModel>(
          to_std(title), to_std(command), std::move(fields), to_names(variables))) {
    setWindowTitle(from_std(model_->window_title()));
    setMinimumWidth(420);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Runs before `preview`, `buttons` and `copy_button` are set, and refresh uses all three.
    // Controls are therefore filled first and connected afterwards, so that none signals a change
    // in here.
    for (size_t index = 0; index < model_->size(); ++index) add_controls(form, index);

    preview = new QLabel;
    preview->setObjectName("commandPreview");
    preview->setFont(mono_font(11));
    preview->setWordWrap(true);
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    copy_button = buttons->addButton("Copy", QDialogButtonBox::ActionRole);
    connect(copy_button, &QPushButton::clicked, this, &CommandDialog::copy);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Installing the layout on the dialog makes the dialog the parent of the form's widgets, the
    // preview and the buttons, which were created without one.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addLayout(form);
    layout->addWidget(preview);
    layout->addWidget(buttons);
    // No control has signalled yet, so this call gives the preview its first text and OK and Copy
    // their first state.
    refresh();
}

CommandDialog::~CommandDialog() = default;

// Read from the model rather than the preview, so it never carries the "needs: " text put there
// while a part is missing.
QString CommandDialog::line() const {
    return from_std(model_->line());
}

// The preview and both buttons follow one answer from the model: if it reports "y" as missing, the
// label reads "needs: y" and OK and Copy are off; with nothing missing the label shows the line
// and both are on.
void CommandDialog::refresh() {
    const auto missing = model_->missing();
    preview->setText(missing ? "needs: " + from_std(*missing) : line());
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!missing);
    copy_button->setEnabled(!missing);
}

// Reached through a button that is disabled while something is missing, so an incomplete line is
// not copied.
void CommandDialog::copy() {
    QGuiApplication::clipboard()->setText(line());
}

// The widgets of one field, each change written into its model and followed by a refresh.
void CommandDialog::add_controls(QFormLayout* form, size_t index) {
    // The lambdas below keep raw pointers to this field, so the model must hold its fields in
    // place for as long as the controls can signal.
    controller::FieldModel& field = model_->field(index);
    auto changed = [this] { refresh(); };
    // The field's dynamic type picks its controls. A kind with no branch here gets no row and no
    // error, so a new field type needs its own branch.
    if (auto* vars = dynamic_cast<controller::VarsModel*>(&field)) {
        if (vars->spec.single) {
            auto* box = picker(to_list(vars->entries()));
            connect(box, &QComboBox::currentIndexChanged, this, [vars, changed](int at) {
                // A combo box reports -1 when it has no current entry; the model then keeps its
                // last index.
                if (at >= 0) vars->set_current(at);
                changed();
            });
            form->addRow(from_std(vars->spec.label), box);
        } else {
            auto* list = new QListWidget;
            list->addItems(to_list(vars->entries()));
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            list->setMaximumHeight(130);
            // Each change rebuilds the whole selection, so deselected names drop out without
            // separate handling.
            connect(list, &QListWidget::itemSelectionChanged, this, [list, vars, changed] {
                std::vector<std::string> names;
                for (const auto* item : list->selectedItems())
                    names.push_back(to_std(item->text()));
                vars->set_selection(std::move(names));
                changed();
            });
            form->addRow(from_std(vars->spec.label), list);
        }
    } else if (auto* assign = dynamic_cast<controller::AssignModel*>(&field)) {
        auto* name = new QLineEdit;
        auto* expression = new QLineEdit;
        expression->setPlaceholderText(from_std(controller::AssignModel::EXPRESSION_PLACEHOLDER));
        if (!assign->completions().empty()) {
            // Owned by the expression field. With case ignored, typing "pr" also offers a
            // completion "Price".
            auto* completer = new QCompleter(to_list(assign->completions()), expression);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            expression->setCompleter(completer);
        }
        connect(name, &QLineEdit::textChanged, this, [assign, changed](const QString& text) {
            assign->new_name = to_std(text);
            changed();
        });
        connect(expression, &QLineEdit::textChanged, this, [assign, changed](const QString& text) {
            assign->expression = to_std(text);
            changed();
        });
        form->addRow(from_std(assign->spec.new_label), name);
        form->addRow(from_std(assign->spec.expression_label), expression);
    } else if (auto* flag = dynamic_cast<controller::FlagModel*>(&field)) {
        auto* box = new QCheckBox(from_std(flag->spec.label));
        connect(box, &QCheckBox::toggled, this, [flag, changed](bool on) {
            flag->ticked = on;
            changed();
        });
        form->addRow(QString(), box);
    } else if (auto* choice = dynamic_cast<controller::ChoiceModel*>(&field)) {
        // The box opens on its first entry without telling the model, whose own starting choice
        // has to match.
        auto* box = picker(to_list(choice->shown()));
        connect(box, &QComboBox::currentIndexChanged, this, [choice, changed](int at) {
            if (at >= 0) choice->set_current(at);
            changed();
        });
        form->addRow(from_std(choice->spec.label), box);
    } else if (auto* text = dynamic_cast<controller::TextModel*>(&field)) {
        QWidget* widget = nullptr;
        // One slot serves both widgets below, since either signal carries the full new text.
        auto store = [text, changed](const QString& value) {
            text->set_text(to_std(value));
            changed();
        };
        if (text->spec.variable) {
            // Editable, so the model's starting text appears even when it is not among the
            // entries, and other text can be typed.
            auto* box = picker(to_list(text->entries()), true);
            box->setCurrentText(from_std(text->raw_text()));
            connect(box, &QComboBox::currentTextChanged, this, store);
            widget = box;
        } else {
            auto* edit = new QLineEdit(from_std(text->raw_text()));
            edit->setPlaceholderText(from_std(text->spec.placeholder));
            connect(edit, &QLineEdit::textChanged, this, store);
            widget = edit;
        }
        form->addRow(from_std(text->spec.label), widget);
    } else if (auto* ifin = dynamic_cast<controller::IfInModel*>(&field)) {
        auto* if_edit = new QLineEdit;
        if_edit->setPlaceholderText(from_std(controller::IfInModel::IF_PLACEHOLDER));
        auto* in_edit = new QLineEdit;
        in_edit->setPlaceholderText(from_std(controller::IfInModel::IN_PLACEHOLDER));
        connect(if_edit, &QLineEdit::textChanged, this, [ifin, changed](const QString& value) {
            ifin->if_text = to_std(value);
            changed();
        });
        connect(in_edit, &QLineEdit::textChanged, this, [ifin, changed](const QString& value) {
            ifin->in_text = to_std(value);
            changed();
        });
        form->addRow("If", if_edit);
        form->addRow("In range", in_edit);
    } else if (auto* weight = dynamic_cast<controller::WeightModel*>(&field)) {
        auto* kind = new QComboBox;
        // Entries keep the order of KINDS because the position, not the word, goes to the model;
        // that is why the empty word can be shown as "(none)".
        for (auto word : controller::WeightModel::KINDS)
            kind->addItem(word.empty() ? QString("(none)") : from_std(word));
        // Set before the connection below, so the model's own kind is not written back to it.
        kind->setCurrentIndex(weight->kind());
        auto* variable = picker(to_list(weight->variables()));
        connect(kind, &QComboBox::currentIndexChanged, this, [weight, changed](int at) {
            if (at >= 0) weight->set_kind(at);
            changed();
        });
        connect(variable, &QComboBox::currentTextChanged, this,
                [weight, changed](const QString& value) {
                    weight->variable = to_std(value);
                    changed();
                });
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(kind);
        layout->addWidget(variable, 1);
        form->addRow("Weight", row);
    } else if (auto* saving = dynamic_cast<controller::SavingModel*>(&field)) {
        auto* edit = new QLineEdit;
        edit->setPlaceholderText(from_std(controller::SavingModel::PLACEHOLDER));
        auto* button = new QPushButton("Browse...");
        auto* row = new QWidget;
        connect(edit, &QLineEdit::textChanged, this, [saving, changed](const QString& value) {
            saving->path = to_std(value);
            changed();
        });
        // The chosen path goes into the edit field, whose textChanged stores it, so browsing and
        // typing share one route. Cancelling gives an empty path and leaves the field alone.
        connect(button, &QPushButton::clicked, this, [row, edit] {
            const QString path = QFileDialog::getSaveFileName(
                row, "Save chart", QDir::currentPath(), "Web page (*.html)");
            if (!path.isEmpty()) edit->setText(path);
        });
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        form->addRow("Save to", row);
    }
}

}  // namespace quobel::studio
