/*
 * Checks claims about the dataset in memory: that a condition holds, or that some variables
 * identify each row. A check that succeeds returns an empty text, and one that fails throws a
 * StataError with counts, so the outcome is carried by the exception. The frame is read and never
 * changed. Both work with one mark per row, and the key check groups the rows only after a plain
 * count of distinct keys has fallen short.
 */
#include "data/inspect/assert_isid.h"

#include "core/errors.h"
#include "data/cell_text.h"
#include "data/selection.h"
#include "expr/expression.h"
#include "frame/group.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "output/number_format.h"
#include "session/session.h"
#include "text/number_text.h"

namespace quobel::data {

namespace {

std::string with_separators(size_t count) {
    return output::counted(static_cast<long long>(count));
}

// The example of a repeated key: name=value for each key variable. When the key variables are
// all numbers and one of them is floating-point, every value is written as a floating-point
// number, as one row of a common type would hold it.
std::string key_example(const Frame& frame, const std::vector<std::string>& names, size_t row) {
    bool all_numbers = true, any_float = false;
    for (const std::string& name : names) {
        const Kind kind = frame.column(name).kind();
        all_numbers = all_numbers && (is_integer_kind(kind) || is_float_kind(kind));
        any_float = any_float || is_float_kind(kind);
    }
    // With keys id = 1 (integer) and t = 2.5 this gives id=1.0, t=2.5. A text key among them makes
    // each value keep its own form.
    const bool as_floats = all_numbers && any_float;
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        const Column& column = frame.column(names[i]);
        const std::string value =
            as_floats ? text::python_repr(column.number(row)) : cell_text_form(column, row);
        out += (i ? ", " : "") + names[i] + "=" + value;
    }
    return out;
}

}  // namespace

std::string do_assert(Session& session, const Command& command) {
    const Frame& frame = session.require_data();
    if (!command.if_exp && command.body.empty()) throw StataError("assert what? give a condition");
    // When the body is empty, the `if` condition is itself the assertion and not a filter. The
    // check above ensures that one of the two is there.
    const std::string& assertion = command.body.empty() ? *command.if_exp : command.body;
    const std::vector<uint8_t> holds = expr::make_mask(assertion, frame, &session.results);

    const size_t rows = frame.nrows();
    std::vector<uint8_t> tested(rows, 1);
    // The condition filters rows only beside a body; otherwise it is already the assertion, and
    // using it here would leave out the very rows that fail.
    if (!command.body.empty() && command.if_exp) {
        const std::vector<uint8_t> condition =
            expr::make_mask(*command.if_exp, frame, &session.results);
        for (size_t i = 0; i < rows; ++i) tested[i] = condition[i];
    }
    // Positions count from 1 and both ends belong to the range, so 2 to 4 keeps the indexes 1 to
    // 3. Rows are only ever taken out, which combines the range with the `if` condition.
    if (command.in_range) {
        const auto [first, last] = command.in_range->resolved(static_cast<long long>(rows));
        for (size_t i = 0; i < rows; ++i) {
            const long long position = static_cast<long long>(i) + 1;
            if (position < first || position > last) tested[i] = 0;
        }
    }

    size_t count = 0, failures = 0;
    for (size_t i = 0; i < rows; ++i) {
        if (!tested[i]) continue;
        ++count;
        failures += holds[i] == 0;
    }
    // This also covers the case where no row was tested: an assertion about no rows holds.
    if (failures == 0) return "";
    throw StataError("assertion is false in " + with_separators(failures) + " of " +
                     with_separators(count) + " observations");
}

std::string do_isid(Session& session, const Command& command) {
    const Frame& frame = session.require_data();
    const std::vector<std::string> names = expand_varlist(command.body, frame.names());
    if (names.empty()) throw StataError("isid which variables?");

    // One mark per row, so a row with two missing keys counts once.
    std::vector<uint8_t> missing(frame.nrows(), 0);
    for (const std::string& name : names) {
        const std::vector<uint8_t> column_missing = frame.column(name).missing_mask();
        for (size_t i = 0; i < missing.size(); ++i) missing[i] |= column_missing[i];
    }
    if (const size_t count = marked_count(missing); count > 0)
        throw StataError(joined(names) + " has " + with_separators(count) +
                         " missing values, so it cannot be an identifier");

    // As many distinct keys as rows means that none repeats. An empty dataset passes too, with 0
    // on both sides.
    if (distinct_count(key_columns(frame, names)) == static_cast<int64_t>(frame.nrows())) return "";
    const Groups groups = group_rows(frame, names, GroupOrder::FirstAppearance);
    size_t repeated = 0;
    std::optional<size_t> first;
    for (size_t row = 0; row < frame.nrows(); ++row) {
        // All rows of a repeated key count, the first included: keys 1, 1, 1, 2 give 3 rows. The
        // example in the message is the earliest of them in the dataset.
        if (groups.sizes[static_cast<size_t>(groups.ids[row])] < 2) continue;
        ++repeated;
        if (!first) first = row;
    }
    // Past this point `first` is set, which the message below relies on.
    if (repeated == 0) return "";
    throw StataError("variable(s) " + joined(names) + " should never be repeated; " +
                     with_separators(repeated) + " rows repeat, e.g. " +
                     key_example(frame, names, *first));
}

}  // namespace quobel::data
