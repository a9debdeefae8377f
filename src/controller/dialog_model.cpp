/*
 * Turns the entries of a command dialog into one command line. make_field_model picks a model for
 * each field record, and the dialog keeps these models in field order. To build a line, each model
 * in turn appends strings to a fresh Parts map, and CommandDialogModel::line joins the slots in a
 * fixed order, so field order matters only within a slot. Required entries are checked in a
 * separate pass through missing(), which line() does not consult; a caller that needs a complete
 * command must ask first.
 */
#include "controller/dialog_model.h"

#include <stdexcept>
#include <type_traits>

#include "text/pystring.h"

namespace quobel::controller {

namespace {

std::string stripped(std::string_view text) {
    return std::string(text::py_strip(text));
}

// Throws std::out_of_range unless 0 <= index < size. The sign is tested before the cast, which
// would turn -1 into a huge size_t.
void check_index(int index, size_t size) {
    if (index < 0 || static_cast<size_t>(index) >= size)
        throw std::out_of_range("no entry " + std::to_string(index));
}

}  // namespace

// Creates all five slots up front, so ChoiceModel::contribute can use at(), and a mistyped slot
// name throws instead of being silently lost.
Parts make_parts() {
    return {{"varlist", {}}, {"if", {}}, {"in", {}}, {"weight", {}}, {"options", {}}};
}

void FieldModel::contribute(Parts&) const {}

// Inherited by the models that never hold back the dialog: flags, choices, if/in and weights.
std::optional<std::string> FieldModel::missing() const {
    return std::nullopt;
}

// An optional picker starts on its empty entry and so chooses nothing; a required one starts on
// the first variable. Without variables the required picker has no entries and current_ stays -1.
VarsModel::VarsModel(Vars spec_, const std::vector<std::string>& variables)
    : spec(std::move(spec_)) {
    if (spec.single && spec.optional) entries_.push_back("");
    entries_.insert(entries_.end(), variables.begin(), variables.end());
    if (spec.single && !entries_.empty()) current_ = 0;
}

void VarsModel::set_current(int index) {
    if (!spec.single) throw std::logic_error("a variable list has no current entry");
    check_index(index, entries_.size());
    current_ = index;
}

void VarsModel::set_selection(std::vector<std::string> names) {
    if (spec.single) throw std::logic_error("a variable picker has no selection");
    selection_ = std::move(names);
}

// The single form yields at most one name. Both -1 and the empty entry count as no choice, so
// contribute and missing can share this one test.
std::vector<std::string> VarsModel::chosen() const {
    if (!spec.single) return selection_;
    if (current_ < 0 || entries_[static_cast<size_t>(current_)].empty()) return {};
    return {entries_[static_cast<size_t>(current_)]};
}

void VarsModel::contribute(Parts& parts) const {
    for (auto& name : chosen()) parts["varlist"].push_back(name);
}

std::optional<std::string> VarsModel::missing() const {
    if (!spec.optional && chosen().empty()) return spec.label;
    return std::nullopt;
}

AssignModel::AssignModel(Assign spec_, const std::vector<std::string>& variables)
    : spec(std::move(spec_)), completions_(variables) {}

// Pushes one string, such as "lninc = ln(income)", and only when both halves are filled, so a
// half-typed assignment leaves no dangling equals sign in the line.
void AssignModel::contribute(Parts& parts) const {
    const std::string name = stripped(new_name);
    const std::string value = stripped(expression);
    if (!name.empty() && !value.empty()) parts["varlist"].push_back(name + " = " + value);
}

std::optional<std::string> AssignModel::missing() const {
    if (stripped(new_name).empty()) return spec.new_label;
    if (stripped(expression).empty()) return spec.expression_label;
    return std::nullopt;
}

void FlagModel::contribute(Parts& parts) const {
    if (ticked) parts["options"].push_back(spec.option);
}

// current_ starts at 0, which would index past the end of an empty value list, so that case uses
// -1.
ChoiceModel::ChoiceModel(Choice spec_) : spec(std::move(spec_)) {
    if (spec.values.empty()) current_ = -1;
}

std::vector<std::string> ChoiceModel::shown() const {
    std::vector<std::string> texts;
    for (const auto& value : spec.values) texts.push_back(value.empty() ? "(default)" : value);
    return texts;
}

void ChoiceModel::set_current(int index) {
    check_index(index, spec.values.size());
    current_ = index;
}

// Returns a reference, so the case without a choice needs a static empty string that outlives the
// call.
const std::string& ChoiceModel::value() const {
    static const std::string none;
    return current_ < 0 ? none : spec.values[static_cast<size_t>(current_)];
}

// The value goes bare into the slot the spec names: "(mean)" with slot "varlist" lands among the
// variables, "breslow" with the default slot among the options.
void ChoiceModel::contribute(Parts& parts) const {
    if (!value().empty()) parts.at(spec.slot).push_back(value());
}

TextModel::TextModel(Text spec_, const std::vector<std::string>& variables)
    : spec(std::move(spec_)) {
    if (spec.variable) {
        entries_.push_back("");
        entries_.insert(entries_.end(), variables.begin(), variables.end());
    }
    // The default is real text, not a hint: left untouched, option "window" with default "1 1 1"
    // contributes window(1 1 1).
    set_text(spec.default_value);
}

std::string TextModel::text() const {
    return stripped(raw_);
}

void TextModel::contribute(Parts& parts) const {
    const std::string value = text();
    if (!value.empty()) parts["options"].push_back(spec.option + "(" + value + ")");
}

std::optional<std::string> TextModel::missing() const {
    if (spec.required && text().empty()) return spec.label;
    return std::nullopt;
}

void IfInModel::contribute(Parts& parts) const {
    const std::string condition = stripped(if_text);
    if (!condition.empty()) parts["if"].push_back(condition);
    const std::string range = stripped(in_text);
    if (!range.empty()) parts["in"].push_back(range);
}

const std::array<std::string_view, 5> WeightModel::KINDS = {"", "aw", "fw", "pw", "iw"};

// A default that matches no kind leaves kind_ at 0, the empty kind; "pw" sets it to 3.
WeightModel::WeightModel(const Weight& spec, const std::vector<std::string>& variables) {
    for (size_t index = 0; index < KINDS.size(); ++index)
        if (KINDS[index] == spec.default_value) kind_ = static_cast<int>(index);
    variables_.push_back("");
    variables_.insert(variables_.end(), variables.begin(), variables.end());
}

void WeightModel::set_kind(int index) {
    check_index(index, KINDS.size());
    kind_ = index;
}

// Needs both a kind and a variable: kind 3 with variable "wt" gives "[pw=wt]", while a preset kind
// alone adds nothing.
void WeightModel::contribute(Parts& parts) const {
    const std::string name = stripped(variable);
    if (!kind_word().empty() && !name.empty())
        parts["weight"].push_back("[" + std::string(kind_word()) + "=" + name + "]");
}

// Leaves out a path with a double quote even though missing() reports it, because line() can be
// called regardless of missing().
void SavingModel::contribute(Parts& parts) const {
    const std::string target = stripped(path);
    if (!target.empty() && target.find('"') == std::string::npos)
        parts["options"].push_back("saving(\"" + target + "\")");
}

std::optional<std::string> SavingModel::missing() const {
    if (path.find('"') != std::string::npos) return std::string("Save to");
    return std::nullopt;
}

std::unique_ptr<FieldModel> make_field_model(const Field& field,
                                             const std::vector<std::string>& variables) {
    // Each field kind has its own branch. A kind added to Field needs one too, since nothing after
    // the chain returns a model.
    return std::visit(
        [&variables](const auto& spec) -> std::unique_ptr<FieldModel> {
            using Kind = std::decay_t<decltype(spec)>;
            if constexpr (std::is_same_v<Kind, Vars>)
                return std::make_unique<VarsModel>(spec, variables);
            if constexpr (std::is_same_v<Kind, Assign>)
                return std::make_unique<AssignModel>(spec, variables);
            if constexpr (std::is_same_v<Kind, Flag>) return std::make_unique<FlagModel>(spec);
            if constexpr (std::is_same_v<Kind, Choice>) return std::make_unique<ChoiceModel>(spec);
            if constexpr (std::is_same_v<Kind, Text>)
                return std::make_unique<TextModel>(spec, variables);
            if constexpr (std::is_same_v<Kind, IfIn>) return std::make_unique<IfInModel>();
            if constexpr (std::is_same_v<Kind, Weight>)
                return std::make_unique<WeightModel>(spec, variables);
            if constexpr (std::is_same_v<Kind, Saving>) return std::make_unique<SavingModel>();
        },
        field);
}

// A null field list becomes an empty one, so fields() can dereference the pointer unconditionally.
// The models are built from fields_, as the parameter has been moved from by then.
CommandDialogModel::CommandDialogModel(std::string_view title, std::string command,
                                       std::shared_ptr<const FieldList> fields,
                                       const std::vector<std::string>& variables)
    : command_(std::move(command)),
      fields_(fields ? std::move(fields) : std::make_shared<const FieldList>()) {
    while (!title.empty() && (title.back() == '.' || title.back() == ' ')) title.remove_suffix(1);
    window_title_ = std::string(title);
    for (const Field& field : *fields_) models_.push_back(make_field_model(field, variables));
}

// For "summarize" with income and age selected, the condition "age >= 25" and detail ticked, this
// gives "summarize income age if age >= 25, detail". The map is rebuilt on each call, so the line
// follows the models' present state.
std::string CommandDialogModel::line() const {
    Parts parts = make_parts();
    for (const auto& model : models_) model->contribute(parts);
    std::string text = command_;
    const auto joined = [](const std::vector<std::string>& items) {
        std::string out;
        for (const auto& item : items) out += (out.empty() ? "" : " ") + item;
        return out;
    };
    if (!parts["varlist"].empty()) text += " " + joined(parts["varlist"]);
    // The if, in and weight slots give only their first string, so a second field filling the same
    // slot would be dropped.
    if (!parts["if"].empty()) text += " if " + parts["if"].front();
    if (!parts["in"].empty()) text += " in " + parts["in"].front();
    if (!parts["weight"].empty()) text += " " + parts["weight"].front();
    if (!parts["options"].empty()) text += ", " + joined(parts["options"]);
    return text;
}

std::optional<std::string> CommandDialogModel::missing() const {
    for (const auto& model : models_) {
        auto label = model->missing();
        // An empty label is passed over, so a required field needs a non-empty label to hold back
        // OK.
        if (label && !label->empty()) return label;
    }
    return std::nullopt;
}

std::string CommandDialogModel::preview() const {
    const auto label = missing();
    return label ? "needs: " + *label : line();
}

// Does not check missing() itself; copy_enabled() carries that condition for the caller.
void CommandDialogModel::copy(Clipboard& clipboard) const {
    clipboard.set_text(line());
}

}  // namespace quobel::controller
