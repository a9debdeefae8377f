/*
 * Works out what to tell the user about the keys of a merge: a key that is text on one side and
 * numeric on the other, keys that repeat, and keys left without a partner. A value takes two forms
 * here: Python's notation for the messages, and a compact code that is only compared. The
 * unmatched rows of both sides are paired through codes of their trimmed and lower-cased keys, and
 * the pairs become notes with a count and one example. Repeats are first gathered as figures and
 * row numbers, then worded as one sentence. No state is kept between calls.
 */
#include "data/combine/mergecheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>
#include <utility>

#include "frame/date_numbers.h"
#include "frame/distinct.h"
#include "frame/factorize.h"
#include "frame/group.h"
#include "io/calendar.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

// A key column holds text unless its kind is bool, an integer or a floating kind.
bool is_text_key(const Column& column) {
    // Date-times and categories therefore count as text too, even a category whose categories are
    // numbers.
    return !is_numeric_kind(column.kind());
}

// "2020-01-31 08:30:00": Python's str of a date-time.
std::string datetime_str(const Datetimes& dates, size_t row) {
    // The row must hold a value: both callers test for a missing one first. The date is printed
    // with a trailing space, so the time text can follow it directly.
    int64_t days = 0, nanos = 0, year = 0;
    unsigned month = 0, day = 0;
    split_moment(dates.values[row], dates.resolution, days, nanos);
    io::civil_from_days(days, year, month, day);
    char date[32];
    std::snprintf(date, sizeof date, "%04lld-%02u-%02u ", static_cast<long long>(year), month, day);
    return date + io::time_text(nanos);
}

// Bools take Python's capitalised words, and a cell with none of the three number tags reads as
// nan.
std::string number_repr(const Cell& cell) {
    switch (cell.tag) {
        case CellTag::Int:
            return text::python_repr(cell.int_value);
        case CellTag::Float:
            return text::python_repr(cell.float_value);
        case CellTag::Bool:
            return cell.bool_value ? "True" : "False";
        default:
            return "nan";
    }
}

// A value as Python's repr shows it inside a key text.
std::string value_repr(const Column& column, size_t row) {
    // Testing for a missing value first also means that a missing row's code is never used as an
    // index into the categories below. NaT depends on the column's own kind, so a missing row of a
    // category column reads nan even when its categories are dates.
    if (column.is_missing(row)) return column.kind() == Kind::Datetime ? "NaT" : "nan";
    switch (column.kind()) {
        case Kind::Datetime:
            return "Timestamp('" + datetime_str(column.datetime_values(), row) + "')";
        case Kind::Category: {
            const CategoryData& data = column.category_data();
            // The category's own value is shown, not its code, by the rules of the column that
            // holds the categories.
            return value_repr(*data.categories, static_cast<size_t>(data.codes[row]));
        }
        default: {
            const Cell cell = column.cell(row);
            // The quotes of the repr make stray spaces visible: 'A ' and 'A' can be told apart in
            // a message, and the text '3' from the number 3.
            if (cell.tag == CellTag::Text) return text::python_str_repr(cell.text);
            return number_repr(cell);
        }
    }
}

// A value as Python's str makes it a text; nothing for a missing value.
std::optional<std::string> value_str(const Column& column, size_t row) {
    if (column.is_missing(row)) return std::nullopt;
    switch (column.kind()) {
        case Kind::Datetime:
            return datetime_str(column.datetime_values(), row);
        case Kind::Category: {
            const CategoryData& data = column.category_data();
            return value_str(*data.categories, static_cast<size_t>(data.codes[row]));
        }
        default: {
            const Cell cell = column.cell(row);
            // The text comes back without quotes, because the caller trims it and quotes would
            // shield the spaces at its ends.
            if (cell.tag == CellTag::Text) return cell.text;
            return number_repr(cell);
        }
    }
}

// Writes a floating value so that it agrees with the code of an equal integer: 1.0 gives N1, as
// the integer 1 does, while 2.5 gives N2.5. The limit of 9.2e18 lies just under the largest
// int64_t, so the cast stays in range; larger values keep their Python form. The closing \x1f ends
// the number, so that the digits of the next key column cannot run into it.
void append_number_code(std::string& out, double value) {
    out += 'N';
    if (text::is_whole(value) && std::fabs(value) < 9.2e18)
        out += std::to_string(static_cast<int64_t>(value));
    else
        out += text::python_repr(value);
    out += '\x1f';
}

// The length in front marks where the text ends, whatever characters it holds, so no closing mark
// is needed. The keys (a, bc) and (ab, c) give T1:aT2:bc and T2:abT1:c, which differ although the
// letters run together alike.
void append_text_code(std::string& out, std::string_view text) {
    out += 'T';
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

// One value in a form that is equal exactly when merge takes the values as one key: 1, 1.0
// and true alike, missing values alike, texts only with equal texts.
void append_raw_code(std::string& out, const Column& column, size_t row) {
    // Each code opens with a letter for its sort of value, M, D, N or T, so the number 1 (N1) and
    // the text 1 (T1:1) stay apart. A missing value gives the same code in a column of whatever
    // kind.
    if (column.is_missing(row)) {
        out += "M\x1f";
        return;
    }
    switch (column.kind()) {
        case Kind::Datetime:
            // One moment alike in either resolution: its day and the nanoseconds into it.
            {
                int64_t days = 0, nanos = 0;
                const Datetimes& dates = column.datetime_values();
                split_moment(dates.values[row], dates.resolution, days, nanos);
                out += 'D' + std::to_string(days) + ':' + std::to_string(nanos) + '\x1f';
            }
            return;
        case Kind::Category: {
            const CategoryData& data = column.category_data();
            // Coding the category's value rather than its number lets a category column meet a
            // plain text column, and two category columns whose categories are numbered
            // differently.
            append_raw_code(out, *data.categories, static_cast<size_t>(data.codes[row]));
            return;
        }
        default: {
            const Cell cell = column.cell(row);
            switch (cell.tag) {
                case CellTag::Text:
                    append_text_code(out, cell.text);
                    return;
                case CellTag::Int:
                    // Integers are written straight from int64_t: a detour through double would
                    // merge neighbours above 2^53.
                    out += 'N' + std::to_string(cell.int_value) + '\x1f';
                    return;
                case CellTag::Bool:
                    out += cell.bool_value ? "N1\x1f" : "N0\x1f";
                    return;
                default:
                    append_number_code(out, cell.float_value);
                    return;
            }
        }
    }
}

// The pointers refer into the frame, which must outlive them. They follow the order of the key
// names, so codes built from two frames line up column by column.
std::vector<const Column*> columns_of(const Frame& frame, const std::vector<std::string>& keys) {
    std::vector<const Column*> columns;
    columns.reserve(keys.size());
    for (const std::string& key : keys) columns.push_back(&frame.column(key));
    return columns;
}

// Each value's code marks its own end, so the codes can be joined with nothing between them and
// still be equal only when every column agrees.
std::string raw_key(const std::vector<const Column*>& columns, size_t row) {
    std::string code;
    for (const Column* column : columns) append_raw_code(code, *column, row);
    return code;
}

// The key with its text columns tidied: every value made a text, then trimmed of Python's
// white space and lower-cased as asked. Other columns keep their values.
std::string tidy_key(const std::vector<const Column*>& columns, size_t row, bool trim, bool fold) {
    std::string code;
    for (const Column* column : columns) {
        if (!is_text_key(*column)) {
            append_raw_code(code, *column, row);
            continue;
        }
        const std::optional<std::string> value = value_str(*column, row);
        if (!value) {
            // The same code as in append_raw_code. A text of blanks alone does not become missing:
            // trimmed, it gives T0: instead.
            code += "M\x1f";
            continue;
        }
        std::string tidied = trim ? std::string(text::py_strip(*value)) : *value;
        if (fold) tidied = text::py_lower(tidied);
        append_text_code(code, tidied);
    }
    return code;
}

// An unmatched master row and the unmatched using row its tidied key meets.
struct MatchPair {
    size_t master_row;
    size_t using_row;
    std::string codes;  // both raw keys, which tell pairs apart
};

// Each master row is looked up among the using rows by tidied key, so the work grows with the sum
// of the two sides and not with their product. The result holds one pair for each distinct
// combination of raw keys, in master row order.
std::vector<MatchPair> would_match(const Frame& master_only, const Frame& using_only,
                                   const std::vector<std::string>& keys, bool trim, bool fold) {
    const std::vector<const Column*> master = columns_of(master_only, keys);
    const std::vector<const Column*> other = columns_of(using_only, keys);
    // Trimming and folding touch text columns only, so without one in the master keys there is
    // nothing to find.
    if (std::none_of(master.begin(), master.end(),
                     [](const Column* column) { return is_text_key(*column); }))
        return {};

    // Where several using rows share a tidied key, emplace keeps the first one, which then stands
    // for them all.
    std::unordered_map<std::string, size_t> first_using;
    first_using.reserve(using_only.nrows());
    for (size_t row = 0; row < using_only.nrows(); ++row)
        first_using.emplace(tidy_key(other, row, trim, fold), row);

    std::vector<MatchPair> pairs;
    std::set<std::string> seen;
    for (size_t row = 0; row < master_only.nrows(); ++row) {
        const auto found = first_using.find(tidy_key(master, row, trim, fold));
        if (found == first_using.end()) continue;
        const std::string master_raw = raw_key(master, row);
        const std::string using_raw = raw_key(other, found->second);
        // Keys that are equal as they stand owe nothing to the tidying, so they are no example of
        // it.
        if (master_raw == using_raw) continue;
        std::string codes = master_raw + '\x1e' + using_raw;
        // Rows that repeat a pair of keys count once: two master rows with 'A ' against a using
        // 'A' make one pair, so the notes count keys and not rows.
        if (!seen.insert(codes).second) continue;
        pairs.push_back({row, found->second, std::move(codes)});
    }
    return pairs;
}

std::string plural(int64_t count) {
    return count == 1 ? "" : "s";
}

// The first row of each distinct key combination, in row order.
std::vector<int64_t> distinct_key_rows(const Frame& frame, const std::vector<std::string>& keys) {
    if (frame.nrows() == 0) return {};
    return distinct_rows(frame, keys, GroupOrder::FirstAppearance);
}

// The count in brackets covers all distinct keys, while the limit only cuts the list: 12 keys with
// a limit of 5 show five and then ", and 7 more".
std::string unmatched_line(const Frame& frame, const std::vector<std::string>& keys,
                           std::string_view side, size_t limit) {
    const std::vector<int64_t> rows = distinct_key_rows(frame, keys);
    const std::string head = "    keys only in the " + std::string(side) + " data";
    if (rows.empty()) return head + ": none";
    std::string shown;
    for (size_t i = 0; i < rows.size() && i < limit; ++i)
        shown += (i == 0 ? "" : ", ") + key_text(frame, keys, static_cast<size_t>(rows[i]));
    std::string tail;
    if (rows.size() > limit)
        tail = ", and " + text::thousands(static_cast<int64_t>(rows.size() - limit)) + " more";
    return head + " (" + text::thousands(static_cast<int64_t>(rows.size())) + "): " + shown + tail;
}

}  // namespace

// Reports the first clash in the order of the keys, and nothing when every key agrees. Only text
// against numeric counts, so an integer key against a floating one passes.
std::optional<std::string> check_key_types(const Frame& master, const Frame& using_data,
                                           const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        const bool master_text = is_text_key(master.column(key));
        if (master_text == is_text_key(using_data.column(key))) continue;
        const std::string text_side = master_text ? "master" : "using";
        const std::string number_side = master_text ? "using" : "master";
        return "key variable " + key + " is text in the " + text_side +
               " data but numeric in the " + number_side +
               " data, so the two cannot be matched.\nMake them the same kind first: `destring " +
               key + ", replace` in the " + text_side + " data, or `tostring " + key +
               ", replace` in the " + number_side + " data. Then merge again";
    }
    return std::nullopt;
}

// Gives a row's key as name=value parts, such as id=3, name='A01'.
std::string key_text(const Frame& frame, const std::vector<std::string>& keys, size_t row) {
    std::string out;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (k > 0) out += ", ";
        out += keys[k] + "=" + value_repr(frame.column(keys[k]), row);
    }
    return out;
}

// Counts every key held by two or more rows; the limit shortens the examples only, not the totals.
// Groups of 1, 3 and 2 rows give 2 repeated keys and 5 rows involved.
RepeatSummary repeated_keys(const Frame& frame, const std::vector<std::string>& keys,
                            size_t limit) {
    RepeatSummary summary;
    if (frame.nrows() == 0) return summary;
    const Codes codes = factorize(columns_of(frame, keys), GroupOrder::Sorted);
    std::vector<int64_t> repeated;
    for (int64_t code = 0; code < codes.count; ++code) {
        const int64_t size = codes.sizes[static_cast<size_t>(code)];
        if (size < 2) continue;
        repeated.push_back(code);
        summary.rows_involved += size;
    }
    summary.repeated_keys = static_cast<int64_t>(repeated.size());
    // The largest groups come first. The codes enter in sorted key order and the sort is stable,
    // so groups of equal size stay in key order and the examples do not vary between runs.
    std::stable_sort(repeated.begin(), repeated.end(), [&](int64_t a, int64_t b) {
        return codes.sizes[static_cast<size_t>(a)] > codes.sizes[static_cast<size_t>(b)];
    });
    for (size_t i = 0; i < repeated.size() && i < limit; ++i) {
        const auto code = static_cast<size_t>(repeated[i]);
        summary.examples.push_back({static_cast<size_t>(codes.first_row[code]), codes.sizes[code]});
    }
    return summary;
}

std::string describe_repeats(const Frame& frame, const std::vector<std::string>& keys,
                             std::string_view which) {
    const RepeatSummary summary = repeated_keys(frame, keys);
    std::string examples;
    for (const RepeatedKey& example : summary.examples) {
        if (!examples.empty()) examples += ", ";
        examples +=
            key_text(frame, keys, example.row) + " (" + std::to_string(example.rows) + " rows)";
    }
    const auto shown = static_cast<int64_t>(summary.examples.size());
    std::string tail;
    // The tail counts repeated keys beyond the examples, not rows.
    if (summary.repeated_keys > shown)
        tail = ", and " + text::thousands(summary.repeated_keys - shown) + " more";
    std::string names;
    for (const std::string& key : keys) names += (names.empty() ? "" : " ") + key;
    return "variable(s) " + names + " do not uniquely identify observations in the " +
           std::string(which) + " data (" + text::thousands(summary.rows_involved) +
           " rows share " + text::thousands(summary.repeated_keys) + " repeated key" +
           plural(summary.repeated_keys) + "; e.g. " + examples + tail + ")";
}

std::vector<std::string> explain_unmatched(const Frame& master_only, const Frame& using_only,
                                           const std::vector<std::string>& keys, int64_t matched) {
    std::vector<std::string> lines;
    auto pair_text = [&](const MatchPair& pair) {
        return key_text(master_only, keys, pair.master_row) + " vs " +
               key_text(using_only, keys, pair.using_row);
    };

    // This pass trims without folding, so its pairs differ only in the white space around their
    // texts.
    const std::vector<MatchPair> spaces = would_match(master_only, using_only, keys, true, false);
    if (!spaces.empty()) {
        const auto count = static_cast<int64_t>(spaces.size());
        lines.push_back("    note: " + text::thousands(count) + " unmatched key" + plural(count) +
                        " would match if leading or trailing spaces were removed (e.g. " +
                        pair_text(spaces.front()) + ").");
    }

    // The second pass trims as well as folds, so it meets pairs of the first again. Dropping those
    // by their codes leaves the ones that need the folding, with or without the trimming, which is
    // why the note says "more".
    std::set<std::string> found;
    for (const MatchPair& pair : spaces) found.insert(pair.codes);
    std::vector<MatchPair> capitals;
    // The pairs belong to a temporary that lives until the loop ends, so they can be moved out of
    // it.
    for (MatchPair& pair : would_match(master_only, using_only, keys, true, true))
        if (!found.count(pair.codes)) capitals.push_back(std::move(pair));
    if (!capitals.empty()) {
        const auto count = static_cast<int64_t>(capitals.size());
        lines.push_back("    note: " + text::thousands(count) + " more unmatched key" +
                        plural(count) + " would match if capital letters were ignored (e.g. " +
                        pair_text(capitals.front()) + ").");
    }

    // Both sides must have unmatched rows, so an empty data set does not bring up this note. It
    // can follow the notes above.
    if (matched == 0 && master_only.nrows() > 0 && using_only.nrows() > 0)
        lines.push_back(
            "    note: nothing matched. Check that the key means the same thing in both files: "
            "compare a few values with `list` in each.");
    return lines;
}

// Gives two lines, master first, and a side with no unmatched keys still gets its line, ending in
// "none".
std::vector<std::string> list_unmatched(const Frame& master_only, const Frame& using_only,
                                        const std::vector<std::string>& keys, size_t limit) {
    return {unmatched_line(master_only, keys, "master", limit),
            unmatched_line(using_only, keys, "using", limit)};
}

}  // namespace quobel::data
