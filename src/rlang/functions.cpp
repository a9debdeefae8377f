/*
 * Holds the table that ties each R function name to the code that runs it and to the arguments it
 * accepts, together with the entries of is.na(), length() and c(). The evaluator finds an entry by
 * name, has check_arguments compare the call with its arity, and only then evaluates the arguments
 * and calls the entry. The entries can therefore count on the positional arguments their arity
 * requires. The table is built once and only read afterwards.
 */
#include "rlang/functions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "rlang/rerror.h"

#include "rlang/arguments.h"
#include "rlang/choice.h"
#include "rlang/dates.h"
#include "rlang/logic.h"
#include "rlang/numeric_functions.h"
#include "rlang/summaries.h"
#include "rlang/text_functions.h"

namespace quobel::rlang {

namespace {

Value missing_test(const std::vector<Value>& args, const NamedValues&, size_t) {
    const Value& argument = positional(args, 0);
    // A c() list is made a vector first, since is_na() answers a single FALSE for a list and not
    // one answer per element.
    if (const List* l = argument.list()) return logical(is_na(Value(list_as_vector(*l))));
    return logical(is_na(argument));
}

Value length_of(const std::vector<Value>& args, const NamedValues&, size_t) {
    const Value& argument = positional(args, 0);
    if (const Vector* v = argument.vector()) return static_cast<double>(v->size());
    if (const List* l = argument.list()) return static_cast<double>(l->items.size());
    // A data frame is a list of its columns.
    if (const FramePtr* frame = argument.frame()) return static_cast<double>((*frame)->ncols());
    if (const Grouped* grouped = argument.grouped())
        return static_cast<double>(grouped->frame->ncols());
    // What is left is a single value, NA included.
    return 1.0;
}

// Each arity reads as fewest, most and the allowed names. SIZE_MAX sets no upper limit, and an
// empty list of names refuses every named argument. A summary has a fewest of 0, so a call such as
// sum() passes check_arguments and is left to the entry itself.
std::vector<FunctionTableEntry> build_functions() {
    const Arity one{1, 1, {}};
    const Arity summary{0, 1, {"na.rm"}};
    const Arity maths = one;
    return {
        {"mean", summary_entry("mean"), summary},
        {"sum", summary_entry("sum"), summary},
        {"sd", summary_entry("std"), summary},
        {"var", summary_entry("var"), summary},
        {"median", summary_entry("median"), summary},
        {"min", summary_entry("min"), summary},
        {"max", summary_entry("max"), summary},
        {"n", row_count, {0, SIZE_MAX, {}}},
        {"n_distinct", distinct_count, {1, 1, {"na.rm"}}},
        {"ifelse", choose, {3, 3, {}}},
        {"if_else", choose, {3, 3, {}}},
        {"c", combine, {0, SIZE_MAX, {}}},
        {"paste", paste_entry(" "), {1, SIZE_MAX, {"sep"}}},
        {"paste0", paste_entry(""), {1, SIZE_MAX, {"sep"}}},
        {"round", round_values, {1, 2, {"digits"}}},
        {"log", maths_entry("log"), {1, 2, {"base"}}},
        {"log10", maths_entry("log10"), maths},
        {"exp", maths_entry("exp"), maths},
        {"sqrt", maths_entry("sqrt"), maths},
        {"abs", maths_entry("abs"), maths},
        {"floor", maths_entry("floor"), maths},
        {"ceiling", maths_entry("ceiling"), maths},
        {"is.na", missing_test, one},
        {"length", length_of, one},
        {"toupper", upper_case, one},
        {"tolower", lower_case, one},
        {"nchar", character_count, one},
        {"as.numeric", as_numeric, one},
        {"as.character", as_character, one},
    };
}

// The bound of 4 is the length of the word list and must change with it; larger counts are written
// in digits.
std::string count_word(size_t count) {
    static const char* const words[] = {"no", "one", "two", "three"};
    return count < 4 ? words[count] : std::to_string(count);
}

}  // namespace

const std::vector<FunctionTableEntry>& FUNCTIONS() {
    // Built on the first call and unchanged after it, so the pointers that function_named and
    // find_function return stay valid while the program runs.
    static const std::vector<FunctionTableEntry> table = build_functions();
    return table;
}

const FunctionTableEntry* function_named(std::string_view name) {
    for (const FunctionTableEntry& entry : FUNCTIONS()) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

const FunctionEntry* find_function(std::string_view name) {
    const FunctionTableEntry* entry = function_named(name);
    return entry ? &entry->entry : nullptr;
}

void check_arguments(std::string_view name, const Arity& arity, size_t positional,
                     const std::vector<std::string_view>& named) {
    // Named arguments are checked before the positional count, so a call with both mistakes
    // reports the name.
    const std::string call(name);
    for (size_t i = 0; i < named.size(); ++i) {
        const std::string argument(named[i]);
        if (std::find(arity.names.begin(), arity.names.end(), named[i]) == arity.names.end())
            throw RError(call + "(" + argument + " = ) is not in the subset R mode understands");
        // Looks only at the names before this one, so for paste("a", sep = "", sep = "-") the
        // first sep passes and the second raises the error.
        if (std::find(named.begin(), named.begin() + i, named[i]) != named.begin() + i)
            throw RError(call + "() is given " + argument + " = twice");
    }
    if (positional > arity.most) {
        throw RError(call + "() with more than " + count_word(arity.most) + " positional argument" +
                     (arity.most == 1 ? "" : "s") + " is not in the subset R mode understands");
    }
    // Named arguments do not count towards the fewest: round(digits = 1) still needs an argument.
    if (positional < arity.fewest) {
        throw RError(
            call + "() needs " +
            (arity.fewest == 1 ? "an argument" : std::to_string(arity.fewest) + " arguments"));
    }
}

bool is_verb(std::string_view name) {
    for (const std::string_view verb : VERBS) {
        if (verb == name) return true;
    }
    return false;
}

namespace {

// c() whose first argument is dates: dates, as R's c() of a Date; NA and numbers (R's numbers
// of dates) join them.
Value combine_dates(const std::vector<Value>& args) {
    // The caller has to have found the first argument to be dates. Its unit and display format are
    // used for the whole result.
    const Vector& first = *args.front().vector();
    const DateUnit unit = unit_of(first);
    std::vector<int64_t> ns;
    for (const Value& arg : args) {
        if (is_dates(arg)) {
            const Vector& dates = *arg.vector();
            for (size_t i = 0; i < dates.size(); ++i) {
                const int64_t value = dates.column().datetime_values().values[i];
                // A value already in the result's unit is copied as stored nanoseconds, with no
                // trip through a double. kNaT is copied too, because it marks a missing value and
                // is no time to convert.
                ns.push_back(unit_of(dates) == unit || value == kNaT
                                 ? value
                                 : r_date_nanos(r_date_number(value, unit), unit).value_or(kNaT));
            }
            continue;
        }
        const Vector numbers_given = as_vector(numbers(arg));
        if (!numbers_given.column().is_numeric())
            throw RError("c() of a " + class_of(first) +
                         " and a text is not in the subset R "
                         "mode understands");
        // Numbers are read in the first argument's unit: after a Date, 1 is 1970-01-02; after a
        // POSIXct, 60 is one minute past midnight on 1970-01-01. NaN becomes a missing date.
        for (double number : doubles_of(numbers_given))
            ns.push_back(std::isnan(number) ? kNaT : r_date_nanos(number, unit).value_or(kNaT));
    }
    return Vector(Column::datetimes(std::move(ns), date_format(first.column().datetime_values())));
}

}  // namespace

Value combine(const std::vector<Value>& args, const NamedValues&, size_t) {
    // Only the first argument decides whether the result is dates; a date further on does not. The
    // test for no arguments must come first, as front() needs an element.
    if (!args.empty() && is_dates(args.front())) return combine_dates(args);
    List list;
    for (const Value& arg : args) {
        if (const Vector* v = arg.vector()) {
            // Vectors are spread into their elements, while a list given as an argument goes in
            // whole as one item. The items keep their own kinds here, and whoever reads the list
            // as a vector settles a common one.
            for (size_t i = 0; i < v->size(); ++i) list.items.emplace_back(v->element(i));
        } else {
            list.items.push_back(arg);
        }
    }
    // c() with no arguments comes out as an empty list.
    return list;
}

}  // namespace quobel::rlang
