// encode and decode: a text variable becomes a numeric one that numbers its distinct texts in
// sorted order and carries them as value labels; a labelled numeric variable becomes the text
// of its labels.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/stata_names.h"
#include "data/variables/value_commands.h"
#include "frame/factorize.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "output/value.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

// The one variable of the body, and the new name of generate(); the checks both commands make,
// in their order.
struct Operands {
    std::string source;
    std::string name;
};

Operands operands_of(const Command& command, const Frame& df, const std::string& word) {
    const std::vector<std::string> variables = expand_varlist(command.body, df.names());
    if (variables.size() != 1) throw StataError(word + " takes one variable at a time");
    const std::optional<OptionValue> generate = command.option("generate");
    if (!generate || generate->text().empty())
        throw StataError(word + " requires generate(newvar)");
    refuse_invalid_new_name(generate->text());
    if (df.has(generate->text()))
        throw StataError("variable " + generate->text() + " already defined");
    return {variables.front(), generate->text()};
}

// The text each row is encoded by: its text (or the text form of a number it holds) without
// white space at either end; missing where the value is missing or that text is empty.
ObjectData text_forms(const Column& column) {
    ObjectData forms;
    forms.reserve(column.size());
    const bool plain_texts = column.kind() == Kind::Object && column.objects().all_text();
    for (size_t i = 0; i < column.size(); ++i) {
        std::string form;
        if (plain_texts) {
            form = text::py_strip(column.objects().text(i));
        } else if (!column.is_missing(i)) {
            const Cell cell = column.cell(i);
            form = cell.tag == CellTag::Text ? std::string(text::py_strip(cell.text))
                                             : output::text_form(output::Value(cell));
        }
        if (form.empty())
            forms.push_missing();
        else
            forms.push_text(std::move(form));
    }
    return forms;
}

// A label map as a Python dict literal: {1.0: 'Male', 2.0: 'Female'}.
std::string dict_literal(const ValueLabels& labels) {
    std::string out = "{";
    for (const auto& [code, label] : labels) {
        if (out.size() > 1) out += ", ";
        if (const double* number = std::get_if<double>(&code))
            out += text::python_repr(*number);
        else
            out += text::python_str_repr(std::get<std::string>(code));
        out += ": " + text::python_str_repr(label);
    }
    return out + "}";
}

// The label of one cell, looked up by numeric value (or by text for a text cell).
const std::string* label_of_cell(const ValueLabels& labels, const Cell& cell) {
    if (cell.is_missing()) return nullptr;
    LabelValue key = 0.0;
    switch (cell.tag) {
        case CellTag::Text:
            key = cell.text;
            break;
        case CellTag::Int:
            key = static_cast<double>(cell.int_value);
            break;
        case CellTag::Float:
            key = cell.float_value + 0.0;
            break;
        case CellTag::Bool:
            key = cell.bool_value ? 1.0 : 0.0;
            break;
        case CellTag::Missing:
            return nullptr;
    }
    auto found = labels.find(key);
    return found == labels.end() ? nullptr : &found->second;
}

}  // namespace

std::string do_encode(Session& session, const Command& command) {
    refuse_unused(command, "encode");
    Frame& df = session.require_data();
    const Operands operands = operands_of(command, df, "encode");
    const Column& source = std::as_const(df).column(operands.source);
    if (source.is_numeric()) throw StataError(operands.source + " is already numeric");

    // Levels in code-point order; the missing form, when there is one, sorts after them all.
    const Column forms(text_forms(source));
    const Codes codes = factorize(forms, GroupOrder::Sorted);
    ValueLabels labels;
    int64_t levels = 0;
    for (int64_t code = 0; code < codes.count; ++code) {
        const size_t row = static_cast<size_t>(codes.first_row[static_cast<size_t>(code)]);
        if (forms.is_missing(row)) continue;
        labels[static_cast<double>(code + 1)] = forms.objects().text(row);
        ++levels;
    }
    std::vector<double> numbers(codes.codes.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = codes.codes[i] < levels ? static_cast<double>(codes.codes[i] + 1) : kNaN;

    const std::string label = session.label_of(operands.source);
    df.set(operands.name, Column(std::move(numbers)));
    session.value_labels[operands.name] = std::move(labels);
    session.variable_labels[operands.name] = label;

    // The text forms are trimmed; missing and empty ones get no code.
    session.note("forms = df[" + double_quoted(operands.source) +
                 "].dropna().astype(str).str.strip()");
    session.note("codes = {level: i + 1 for i, level in enumerate(sorted(set(forms) - {\"\"}))}");
    session.note("df[" + double_quoted(operands.name) + "] = forms.map(codes)");
    return operands.source + ": " + text::thousands(levels) + " categories numbered 1 to " +
           text::thousands(levels);
}

std::string do_decode(Session& session, const Command& command) {
    refuse_unused(command, "decode");
    Frame& df = session.require_data();
    const Operands operands = operands_of(command, df, "decode");
    auto entry = session.value_labels.find(operands.source);
    if (entry == session.value_labels.end() || entry->second.empty())
        throw StataError(operands.source + " has no value label; nothing to decode");
    const ValueLabels& labels = entry->second;

    const Column& source = std::as_const(df).column(operands.source);
    ObjectData texts;
    texts.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const std::string* label = label_of_cell(labels, source.cell(i));
        if (label)
            texts.push_text(*label);
        else
            texts.push_missing();
    }
    const std::string mapping = dict_literal(labels);
    df.set(operands.name, Column(std::move(texts)));

    session.note("labels = " + mapping);
    session.note("df[" + double_quoted(operands.name) + "] = df[" + double_quoted(operands.source) +
                 "].map(labels)");
    return "";
}

}  // namespace quobel::data
