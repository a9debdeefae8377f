#pragma once
// The logic of the command dialogs without widgets: one model per field kind holding what its
// widget shows, each adding its piece of the command line to a `Parts` record and naming a
// required entry left empty; and the dialog's model, which builds the line, the preview and
// the state of its OK and Copy buttons from them. The studio's widgets only mirror these.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controller/menus.h"

namespace quobel::controller {

// The pieces of one command line: "varlist", "if", "in", "weight" and "options".
using Parts = std::map<std::string, std::vector<std::string>>;
Parts make_parts();

class FieldModel {
  public:
    virtual ~FieldModel() = default;
    // Adds this field's pieces of the command to `parts`.
    virtual void contribute(Parts& parts) const;
    // The label of a required entry left empty, else none.
    virtual std::optional<std::string> missing() const;
};

// Vars: a drop-down of names (single) or a multi-select list.
class VarsModel : public FieldModel {
  public:
    VarsModel(Vars spec, const std::vector<std::string>& variables);
    // The picker's entries: for a single optional field an empty entry first.
    const std::vector<std::string>& entries() const { return entries_; }
    // Single form: the entry shown (-1 when the picker is empty). Multi form: always -1.
    int current() const { return current_; }
    void set_current(int index);
    // Multi form: the selected names in the order the list reports them.
    void set_selection(std::vector<std::string> names);
    std::vector<std::string> chosen() const;
    void contribute(Parts& parts) const override;
    std::optional<std::string> missing() const override;

    const Vars spec;

  private:
    std::vector<std::string> entries_;
    int current_ = -1;
    std::vector<std::string> selection_;
};

// Assign: the new variable's name and the expression.
class AssignModel : public FieldModel {
  public:
    AssignModel(Assign spec, const std::vector<std::string>& variables);
    static constexpr std::string_view EXPRESSION_PLACEHOLDER = "e.g. income / hhsize";
    // The names the expression box completes (none without data).
    const std::vector<std::string>& completions() const { return completions_; }
    std::string new_name;
    std::string expression;
    void contribute(Parts& parts) const override;
    std::optional<std::string> missing() const override;

    const Assign spec;

  private:
    std::vector<std::string> completions_;
};

// Flag: a check box, unticked at the start.
class FlagModel : public FieldModel {
  public:
    explicit FlagModel(Flag spec) : spec(std::move(spec)) {}
    bool ticked = false;
    void contribute(Parts& parts) const override;

    const Flag spec;
};

// Choice: one value out of several, the empty one shown as "(default)".
class ChoiceModel : public FieldModel {
  public:
    explicit ChoiceModel(Choice spec);
    // The shown text of each entry ("(default)" for the empty value).
    std::vector<std::string> shown() const;
    int current() const { return current_; }
    void set_current(int index);
    const std::string& value() const;
    void contribute(Parts& parts) const override;

    const Choice spec;

  private:
    int current_ = 0;
};

// Text: an option with a value, typed or (for a variable) picked.
class TextModel : public FieldModel {
  public:
    TextModel(Text spec, const std::vector<std::string>& variables);
    // The picker's entries in the variable form (an empty one first); empty in the typed form.
    const std::vector<std::string>& entries() const { return entries_; }
    void set_text(std::string value) { raw_ = std::move(value); }
    // The current text without surrounding white space.
    std::string text() const;
    // The text as it stands in the widget.
    const std::string& raw_text() const { return raw_; }
    void contribute(Parts& parts) const override;
    std::optional<std::string> missing() const override;

    const Text spec;

  private:
    std::vector<std::string> entries_;
    std::string raw_;
};

// IfIn: the condition and the range.
class IfInModel : public FieldModel {
  public:
    static constexpr std::string_view IF_PLACEHOLDER = "e.g. age >= 25 & sex == 1";
    static constexpr std::string_view IN_PLACEHOLDER = "e.g. 1/100";
    std::string if_text;
    std::string in_text;
    void contribute(Parts& parts) const override;
};

// Weight: the weight kind and the weight variable.
class WeightModel : public FieldModel {
  public:
    // The kinds offered, the empty one shown as "(none)".
    static const std::array<std::string_view, 5> KINDS;
    WeightModel(const Weight& spec, const std::vector<std::string>& variables);
    int kind() const { return kind_; }
    void set_kind(int index);
    const std::string_view kind_word() const { return KINDS.at(static_cast<size_t>(kind_)); }
    // The variable picker's entries: an empty one, then the names.
    const std::vector<std::string>& variables() const { return variables_; }
    std::string variable;
    void contribute(Parts& parts) const override;

  private:
    int kind_ = 0;
    std::vector<std::string> variables_;
};

// Saving: the path of the chart page; empty opens the chart in a browser.
class SavingModel : public FieldModel {
  public:
    static constexpr std::string_view PLACEHOLDER = "leave empty to open in a browser";
    std::string path;
    void contribute(Parts& parts) const override;
    // A path holding a double quote cannot be written inside "..." without changing the
    // command, so it is reported as missing until it is corrected.
    std::optional<std::string> missing() const override;
};

// The model for one field record (the table from field kind to control kind).
std::unique_ptr<FieldModel> make_field_model(const Field& field,
                                             const std::vector<std::string>& variables);

// Where Copy puts the line.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void set_text(const std::string& text) = 0;
};

class CommandDialogModel {
  public:
    CommandDialogModel(std::string_view title, std::string command,
                       std::shared_ptr<const FieldList> fields,
                       const std::vector<std::string>& variables);

    // The entry's title without its trailing full stops and spaces.
    const std::string& window_title() const { return window_title_; }
    const std::string& command() const { return command_; }
    const FieldList& fields() const { return *fields_; }
    // The command line: command, varlist, if, in, weight, options.
    std::string line() const;
    // The label of the first required field left empty, else none.
    std::optional<std::string> missing() const;
    // "needs: " and that label, or the line.
    std::string preview() const;
    bool ok_enabled() const { return !missing().has_value(); }
    bool copy_enabled() const { return ok_enabled(); }
    // Puts a freshly built line on the clipboard.
    void copy(Clipboard& clipboard) const;

    size_t size() const { return models_.size(); }
    FieldModel& field(size_t index) { return *models_.at(index); }
    template <class Model>
    Model& field_as(size_t index) {
        return dynamic_cast<Model&>(*models_.at(index));
    }

  private:
    std::string window_title_;
    std::string command_;
    std::shared_ptr<const FieldList> fields_;
    std::vector<std::unique_ptr<FieldModel>> models_;
};

}  // namespace quobel::controller
