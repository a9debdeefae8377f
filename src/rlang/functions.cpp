#include "rlang/functions.h"

#include "rlang/arguments.h"
#include "rlang/choice.h"
#include "rlang/logic.h"
#include "rlang/numeric_functions.h"
#include "rlang/summaries.h"
#include "rlang/text_functions.h"

namespace quobel::rlang {

namespace {

Value missing_test(const std::vector<Value>& args, const NamedValues&, size_t) {
    const Value& argument = positional(args, 0);
    if (const List* l = argument.list()) return logical(is_na(Value(list_as_vector(*l))));
    return logical(is_na(argument));
}

Value length_of(const std::vector<Value>& args, const NamedValues&, size_t) {
    const Value& argument = positional(args, 0);
    if (const Vector* v = argument.vector()) return static_cast<double>(v->size());
    if (const List* l = argument.list()) return static_cast<double>(l->items.size());
    return 1.0;
}

std::vector<FunctionTableEntry> build_functions() {
    return {
        {"mean", summary_entry("mean")},
        {"sum", summary_entry("sum")},
        {"sd", summary_entry("std")},
        {"var", summary_entry("var")},
        {"median", summary_entry("median")},
        {"min", summary_entry("min")},
        {"max", summary_entry("max")},
        {"n", row_count},
        {"n_distinct", distinct_count},
        {"ifelse", choose},
        {"if_else", choose},
        {"c", combine},
        {"paste", paste_entry("paste", " ")},
        {"paste0", paste_entry("paste0", "")},
        {"round", round_values},
        {"log", maths_entry("log")},
        {"log10", maths_entry("log10")},
        {"exp", maths_entry("exp")},
        {"sqrt", maths_entry("sqrt")},
        {"abs", maths_entry("abs")},
        {"floor", maths_entry("floor")},
        {"ceiling", maths_entry("ceiling")},
        {"is.na", missing_test},
        {"length", length_of},
        {"toupper", upper_case},
        {"tolower", lower_case},
        {"nchar", character_count},
        {"as.numeric", as_numeric},
        {"as.character", as_character},
    };
}

}  // namespace

const std::vector<FunctionTableEntry>& FUNCTIONS() {
    static const std::vector<FunctionTableEntry> table = build_functions();
    return table;
}

const FunctionEntry* find_function(std::string_view name) {
    for (const FunctionTableEntry& entry : FUNCTIONS()) {
        if (entry.name == name) return &entry.entry;
    }
    return nullptr;
}

bool is_verb(std::string_view name) {
    for (const std::string_view verb : VERBS) {
        if (verb == name) return true;
    }
    return false;
}

Value combine(const std::vector<Value>& args, const NamedValues&, size_t) {
    List list;
    for (const Value& arg : args) {
        if (const Vector* v = arg.vector()) {
            for (size_t i = 0; i < v->size(); ++i) list.items.emplace_back(v->element(i));
        } else {
            list.items.push_back(arg);
        }
    }
    return list;
}

}  // namespace quobel::rlang
