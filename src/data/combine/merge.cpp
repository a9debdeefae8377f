// merge: the dataset joined with one data file on key variables, the indicator of where each
// row came from, the result table and the plain-word notes on keys that did not match.
#include "data/combine/merge.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/errors.h"
#include "data/combine/merge_rows.h"
#include "data/combine/mergecheck.h"
#include "data/combine/using_data.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/stata_names.h"
#include "frame/concat.h"
#include "frame/factorize.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "frame/join.h"
#include "frame/large_vector.h"
#include "frame/parallel.h"
#include "lang/command.h"
#include "lang/scanning.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

// Cuts out each match and puts nothing in its place, resuming the search at the cut. The text in
// from must not be empty, or the loop would never end.
std::string replace_all(std::string text, std::string_view from) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.erase(at, from.size());
    return text;
}

// The words of a keep() or assert() text: commas count as blanks.
std::vector<std::string> kind_words(std::string text) {
    std::replace(text.begin(), text.end(), ',', ' ');
    std::vector<std::string> words;
    for (std::string_view word : text::py_split(text)) words.push_back(merge_word(word));
    return words;
}

// Callers pass words that merge_word has already accepted, so the 0 for an unknown word is a
// fallback; no joined row carries that code.
int64_t code_of(std::string_view word) {
    for (const MergeCode& kind : MERGE_CODES)
        if (kind.word == word) return kind.code;
    return 0;
}

// The text an option that needs one was given; refuses the option written bare or empty.
std::optional<std::string> option_text(const Command& command, std::string_view name,
                                       const std::string& refusal) {
    // An absent option gives nothing and is no error. Text that is present comes back with its
    // outer blanks, so a caller that needs a bare name strips it.
    const std::optional<OptionValue> value = command.option(name);
    if (!value) return std::nullopt;
    if (value->is_bare() || text::py_strip(value->text()).empty()) throw StataError(refusal);
    return value->text();
}

// The counterpart of option_text for plain flags: update is accepted, update(x) is refused.
void refuse_value(const Command& command, std::string_view name) {
    const std::optional<OptionValue> value = command.option(name);
    if (value && !value->is_bare())
        throw StataError("option " + std::string(name) + " takes no value");
}

// What the options ask for, read and checked before any file is opened.
struct MergeOptions {
    std::optional<std::string> keepusing, keep, assert_text;
    // Holds the name of the variable for the row codes; no value means that the codes are not
    // stored in the result.
    std::optional<std::string> indicator = "_merge";
    bool update = false, replace = false, diagnose = false;
};

MergeOptions read_options(const Command& command) {
    MergeOptions options;
    for (const char* flag : {"update", "replace", "diagnose", "nogenerate", "nogen"})
        refuse_value(command, flag);
    options.keepusing =
        option_text(command, "keepusing", "keepusing() needs variable names in parentheses");
    options.keep =
        option_text(command, "keep", "keep() needs master, using or match in parentheses");
    options.assert_text =
        option_text(command, "assert", "assert() needs master, using or match in parentheses");
    const std::optional<std::string> generate =
        option_text(command, "generate", "generate() needs a new variable name");
    // Both spellings clear the indicator, and either one conflicts with generate().
    const bool nogenerate = command.has("nogenerate") || command.has("nogen");
    if (generate && nogenerate) throw StataError("generate() and nogenerate cannot be combined");
    if (nogenerate)
        options.indicator.reset();
    else if (generate)
        options.indicator = std::string(text::py_strip(*generate));
    options.update = command.has("update");
    options.replace = command.has("replace");
    if (options.replace && !options.update)
        throw StataError("option replace needs update: merge ..., update replace");
    options.diagnose = command.has("diagnose");
    return options;
}

// The column whose rows come from the master column (positions below the master's row count)
// or the using column (the positions after them); -1 gives a missing value.
Column pick(const Column& master, const Column& using_column, const std::vector<int64_t>& rows) {
    const Column both = concat_columns(std::vector<const Column*>{&master, &using_column});
    return take(both, rows);
}

// Picks out the storage types that coalesced_key can copy element by element. Any other storage
// goes the slower way through pick.
template <class T>
struct is_number_vector : std::false_type {};
template <class V>
struct is_number_vector<std::vector<V>> : std::is_arithmetic<V> {};

// A key of the result: the master's value where the row has a master side, else the using
// value. Keys of one plain kind on both sides are copied straight across. Matched integer keys
// are equal on both sides, so those rows read the using side, which is usually far smaller
// than the master and stays in the cache, instead of jumping about the master.
Column coalesced_key(const Column& master, const Column& other, const JoinRows& rows) {
    const size_t n = rows.left.size();
    // Equal kinds are required because the using storage is fetched below by the master's storage
    // type, and std::get throws on a different one.
    if (master.kind() == other.kind()) {
        std::optional<Column> direct = master.visit([&](const auto& m) -> std::optional<Column> {
            using T = std::decay_t<decltype(m)>;
            if constexpr (is_number_vector<T>::value) {
                using V = typename T::value_type;
                const T& u = std::get<T>(other.storage());
                T out = large_vector<V>(n);
                parallel_chunks(n, chunk_count(n), [&](size_t, size_t begin, size_t end) {
                    // Each row of the outer join has at least one side, so when the side tested is
                    // -1 the other is a valid position. Floating-point keys read the master first,
                    // since values that compare equal may still differ, as 0.0 and -0.0 do.
                    if constexpr (std::is_integral_v<V>) {
                        for (size_t i = begin; i < end; ++i)
                            out[i] = rows.right[i] >= 0 ? u[rows.right[i]] : m[rows.left[i]];
                    } else {
                        for (size_t i = begin; i < end; ++i)
                            out[i] = rows.left[i] >= 0 ? m[rows.left[i]] : u[rows.right[i]];
                    }
                });
                return Column(std::move(out));
            } else {
                // No direct copy for this storage, which sends the key to the general path below.
                return std::nullopt;
            }
        });
        if (direct) return std::move(*direct);
    }
    // The general path addresses both columns as one, with the using rows after the master's. With
    // 5 master rows, using row 2 is position 7.
    const auto n_master = static_cast<int64_t>(master.size());
    std::vector<int64_t> from = large_vector<int64_t>(n);
    parallel_chunks(n, chunk_count(n), [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            from[i] = rows.left[i] >= 0 ? rows.left[i] : n_master + rows.right[i];
    });
    return pick(master, other, from);
}

// A variable both sides hold: the master value, the using value in rows only the using data
// hold, and with update (and replace) the using values where they fill (or replace) it.
Column combined(const Column& column, const Column& incoming, const JoinRows& rows,
                const MergeOptions& options) {
    const size_t n = rows.left.size();
    const auto n_master = static_cast<int64_t>(column.size());
    // The masks are made once before the threads start and are only read inside them.
    const std::vector<uint8_t> master_missing = column.missing_mask();
    const std::vector<uint8_t> incoming_missing = incoming.missing_mask();
    std::vector<int64_t> from = large_vector<int64_t>(n);
    parallel_chunks(n, chunk_count(n), [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const int64_t l = rows.left[i], r = rows.right[i];
            const int64_t using_row = r >= 0 ? n_master + r : -1;
            // The order of these cases decides the value. With master 4 and using 9, plain merge
            // and update keep 4, while update replace gives 9. With the master missing, update
            // gives 9 and plain merge leaves it missing. With the using value missing, the
            // master's stays in each mode. A row found only in the using data takes the using
            // value whatever the options.
            if (l < 0) {
                from[i] = using_row;
            } else if (r >= 0 && options.update && options.replace) {
                from[i] = incoming_missing[static_cast<size_t>(r)] ? l : using_row;
            } else if (r >= 0 && options.update) {
                from[i] = master_missing[static_cast<size_t>(l)] ? using_row : l;
            } else {
                from[i] = l;
            }
        }
    });
    return pick(column, incoming, from);
}

// Runs job(i) for i in [0, count), on several threads when the rows are many.
template <class Job>
void for_each_job(size_t count, size_t rows, Job job) {
    // Below 200000 rows a single thread does the work, and above that at most eight. Jobs can run
    // at the same time, so each must write only to its own place.
    parallel_jobs(
        count, rows < 200000 ? 1 : std::min<size_t>(std::thread::hardware_concurrency(), 8), job);
}

// Entry i of codes belongs to row i of frame, so whatever drops rows from one must drop the same
// rows from the other.
struct Joined {
    Frame frame;
    std::vector<int64_t> codes;
};

// The outer join ordered by key, with the overlapping variables combined as update and
// replace ask. Columns: the master's in their order, then the using data's other variables.
Joined join(const Frame& master, const Frame& other, const std::vector<std::string>& keys,
            const MergeOptions& options) {
    // Rows are matched once, as two parallel lists of positions with -1 where a side has no row.
    // The columns are then built from these lists, which keeps them aligned with one another.
    const JoinRows rows = merge_rows(key_columns(master, keys), key_columns(other, keys));
    const size_t n = rows.left.size();
    Joined joined;
    joined.codes = large_vector<int64_t>(n);
    parallel_chunks(n, chunk_count(n), [&](size_t, size_t begin, size_t end) {
        // A row without a master side is 2, one without a using side is 1, and one with both is 3.
        for (size_t i = begin; i < end; ++i)
            joined.codes[i] = rows.left[i] < 0 ? 2 : rows.right[i] < 0 ? 1 : 3;
    });

    const std::set<std::string> key_set(keys.begin(), keys.end());
    std::vector<std::string> names = master.names();
    for (const std::string& name : other.names())
        if (!master.has(name)) names.push_back(name);
    // Every column of a side is taken at the same positions: they are checked once.
    const CheckedRows master_rows = check_rows(rows.left, master.nrows());
    const CheckedRows other_rows = check_rows(rows.right, other.nrows());
    std::vector<Column> columns(names.size());
    // The order of the tests matters. Names absent from the master must go first, because the
    // later branches read a master column, and keys must come before other overlapping names,
    // because update and replace do not apply to them. Each job fills only its own slot of
    // columns, so no lock is needed.
    for_each_job(names.size(), n, [&](size_t c) {
        const std::string& name = names[c];
        if (!master.has(name))
            columns[c] = take_checked_rows(other.column(name), other_rows);
        else if (key_set.count(name))
            columns[c] = coalesced_key(master.column(name), other.column(name), rows);
        else if (other.has(name))
            columns[c] = combined(master.column(name), other.column(name), rows, options);
        else
            columns[c] = take_checked_rows(master.column(name), master_rows);
    });
    Frame& result = joined.frame;
    // The frame is filled by one thread after the jobs are done, so the column order follows names
    // and not the order in which jobs finished.
    for (size_t c = 0; c < names.size(); ++c) result.set(names[c], std::move(columns[c]));
    result.attrs = master.attrs;
    return joined;
}

// How many rows have each code (0 to 3).
std::array<int64_t, 4> code_counts(const std::vector<int64_t>& codes) {
    // Each chunk counts into its own array, so threads do not share a counter, and the arrays are
    // added up afterwards. A code serves as an index here and must lie between 0 and 3.
    const size_t chunks = chunk_count(codes.size());
    std::vector<std::array<int64_t, 4>> partial(chunks, {0, 0, 0, 0});
    parallel_chunks(codes.size(), chunks, [&](size_t c, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) ++partial[c][static_cast<size_t>(codes[i])];
    });
    std::array<int64_t, 4> total = {0, 0, 0, 0};
    for (const auto& part : partial)
        for (size_t code = 0; code < 4; ++code) total[code] += part[code];
    return total;
}

// The key columns of the rows with the given code; `count` rows have it.
Frame rows_with_code(const Frame& frame, const std::vector<std::string>& keys,
                     const std::vector<int64_t>& codes, int64_t code, int64_t count) {
    Frame keys_only;
    // The count is used only for this shortcut. With no such rows the key columns are still set,
    // empty, so that callers find them by name.
    if (count == 0) {
        for (const std::string& key : keys)
            keys_only.set(key, take(frame.column(key), std::span<const int64_t>()));
        return keys_only;
    }
    std::vector<uint8_t> mask(codes.size());
    parallel_chunks(codes.size(), chunk_count(codes.size()), [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) mask[i] = codes[i] == code;
    });
    for (const std::string& key : keys) keys_only.set(key, filter(frame.column(key), mask));
    return keys_only;
}

// Pads on the left to align numbers at their last digit. A count longer than width is written in
// full and pushes its line wider.
std::string count_field(int64_t count, size_t width) {
    std::string digits = text::thousands(count);
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    return digits;
}

std::vector<std::string> result_table(const std::array<int64_t, 4>& count,
                                      const std::optional<std::string>& indicator) {
    auto note = [&](int code) {
        return indicator ? "  (" + *indicator + "==" + std::to_string(code) + ")" : "";
    };
    const std::string rule = "    " + std::string(42, '-');
    // The widths differ to make up for the labels, so that the counts all end in column 43: 15
    // characters and 28 for the unmatched total, 19 and 24, 18 and 25, then 11 and 32 for the
    // matched rows.
    return {"",
            "    Result                      Number of obs",
            rule,
            "    not matched" + count_field(count[1] + count[2], 28),
            "        from master" + count_field(count[1], 24) + note(1),
            "        from using" + count_field(count[2], 25) + note(2),
            "",
            "    matched" + count_field(count[3], 32) + note(3),
            rule};
}

template <class Map>
void add_missing_entries(Map& store, const Map& incoming, const Frame& result) {
    // emplace leaves an existing entry alone, so the master's labels win. Entries for variables
    // that did not reach the result, such as those left out by keepusing(), are passed over.
    for (const auto& [name, value] : incoming)
        if (result.has(name)) store.emplace(name, value);
}

}  // namespace

std::string merge_word(std::string_view word) {
    std::string cleaned = text::py_lower(text::py_strip(word));
    // Reduces the accepted spellings to one word: "_merge==3" loses its underscore, then
    // "merge==", and the remaining "3" is looked up by code. Text made only of underscores becomes
    // empty.
    cleaned.erase(0, cleaned.find_first_not_of('_') == std::string::npos
                         ? cleaned.size()
                         : cleaned.find_first_not_of('_'));
    // The longer prefix must go first; otherwise "merge==3" would be left as "=3" and match
    // nothing.
    cleaned = replace_all(replace_all(std::move(cleaned), "merge=="), "merge=");
    for (const MergeCode& kind : MERGE_CODES)
        if (cleaned == kind.word) return std::string(kind.word);
    for (const MergeCode& kind : MERGE_CODES)
        if (cleaned == std::to_string(kind.code)) return std::string(kind.word);
    throw StataError(cleaned + " is not one of master, using, match");
}

void require_unique(const Frame& frame, const std::vector<std::string>& keys,
                    std::string_view which) {
    // One row or none cannot repeat a key, so the count is skipped.
    if (frame.nrows() < 2) return;
    std::vector<const Column*> columns;
    for (const std::string& key : keys) columns.push_back(&frame.column(key));
    // Keys are judged as a combination: a value may recur in one key column as long as the whole
    // set of key values does not. The wording of the refusal is worked out only once a repeat is
    // known.
    if (distinct_count(columns) == static_cast<int64_t>(frame.nrows())) return;
    throw StataError(describe_repeats(frame, keys, which));
}

// The using variables that the master also has, keys apart, in the using data's order.
std::vector<std::string> overlapping(const Frame& master, const Frame& other,
                                     const std::vector<std::string>& keys) {
    std::vector<std::string> names;
    for (const std::string& name : other.names())
        if (master.has(name) && std::find(keys.begin(), keys.end(), name) == keys.end())
            names.push_back(name);
    return names;
}

// The pandas of the whole merge: the outer join sorted by the keys, the codes 1, 2 and 3, the
// overlapping variables as update and replace decide, keep() and the indicator.
std::vector<std::string> merge_lines(const std::string& file, const std::vector<std::string>& keys,
                                     const std::vector<std::string>& kept_using,
                                     const std::vector<std::string>& overlap,
                                     const MergeOptions& options) {
    // These lines describe the steps that join and merge_using carry out in C++, so a change to
    // the rules there needs the same change here.
    std::vector<std::string> lines{"other = " + pandas_reader(file)};
    if (!kept_using.empty()) lines.push_back("other = other[" + name_list(kept_using) + "]");
    lines.push_back("df = df.merge(other, on=" + name_list(keys) +
                    ", how=\"outer\", sort=True, suffixes=(\"\", \"__using\"), "
                    "indicator=\"__side__\")");
    lines.push_back(
        "codes = df.pop(\"__side__\").map({\"left_only\": 1, \"right_only\": 2, \"both\": "
        "3}).astype(\"int64\")");
    for (const std::string& name : overlap) {
        const std::string mine = "df[" + double_quoted(name) + "]";
        const std::string theirs = "df[" + double_quoted(name + "__using") + "]";
        // The same three cases as in combined: the using value with gaps filled by the master's,
        // the master's with gaps filled by the using value, or the master's except in rows with
        // code 2.
        if (options.update && options.replace)
            lines.push_back(mine + " = " + theirs + ".fillna(" + mine + ")");
        else if (options.update)
            lines.push_back(mine + " = " + mine + ".fillna(" + theirs + ")");
        else
            lines.push_back(mine + " = " + mine + ".where(codes != 2, " + theirs + ")");
    }
    if (!overlap.empty()) {
        std::vector<std::string> copies;
        for (const std::string& name : overlap) copies.push_back(name + "__using");
        lines.push_back("df = df.drop(columns=" + name_list(copies) + ")");
    }
    // The frame and the codes are cut by the same mask and both renumbered, because pandas matches
    // rows by index when the codes are assigned as a column afterwards.
    if (options.keep) {
        std::string wanted;
        for (const std::string& word : kind_words(*options.keep))
            wanted += (wanted.empty() ? "" : ", ") + std::to_string(code_of(word));
        lines.push_back("kept = codes.isin([" + wanted + "])");
        lines.push_back("df = df[kept].reset_index(drop=True)");
        lines.push_back("codes = codes[kept].reset_index(drop=True)");
    }
    if (options.indicator) lines.push_back("df[" + double_quoted(*options.indicator) + "] = codes");
    return lines;
}

// Works in stages: the command is checked, the file read, the keys checked, the rows joined, then
// assert() and keep() applied. Only after that is the session updated, so a refusal on the way
// leaves the data in memory as they were.
std::string merge_using(Session& session, const Command& command, const UsingReader& read) {
    refuse_unused(command, "merge", {.using_files = true});
    const Frame& master = session.require_data();
    if (command.using_files.size() > 1)
        throw StataError("merge takes one using file; append takes several");
    const std::string file = command.using_file ? strip_quotes(*command.using_file) : "";
    if (file.empty()) throw StataError("merge 1:1 id using \"file.dta\"");

    const std::vector<std::string_view> words = text::py_split(command.body);
    if (words.empty()) throw StataError("say what kind of merge: 1:1, m:1 or 1:m");
    const std::string kind(words.front());
    // Refused on its own, ahead of the general check, so that the message can explain why and
    // point elsewhere.
    if (kind == "m:m")
        throw StataError(
            "m:m merge is not supported (and Stata advises against it); use joinby-style logic "
            "or reshape the data first");
    if (kind != "1:1" && kind != "m:1" && kind != "1:m")
        throw StataError("merge takes 1:1, m:1 or 1:m and then the key variables");
    std::string key_text;
    for (size_t i = 1; i < words.size(); ++i)
        key_text += (i > 1 ? " " : "") + std::string(words[i]);
    // Key names are expanded against the master's variables only; whether the using data have them
    // is checked after the file is read.
    const std::vector<std::string> keys = expand_varlist(key_text, master.names());
    if (keys.empty()) throw StataError("merge needs the key variable(s)");
    const MergeOptions options = read_options(command);

    UsingData incoming = read(file);
    // A reference, so that cutting the frame for keepusing() also changes incoming.frame.
    Frame& other = incoming.frame;
    std::string absent;
    for (const std::string& key : keys)
        if (!other.has(key)) absent += (absent.empty() ? "" : " ") + key;
    if (!absent.empty()) throw StataError("key variable(s) " + absent + " not in the using file");
    if (const std::optional<std::string> refusal = check_key_types(master, other, keys))
        throw StataError(*refusal);
    // The first character of the kind stands for the master and the third for the using data. For
    // m:1 only the using keys must be unique, and for 1:1 both sides are checked.
    if (kind[0] == '1') require_unique(master, keys, "master");
    if (kind[2] == '1') require_unique(other, keys, "using");

    if (options.keepusing) {
        // The keys are kept whether or not keepusing() names them, as the join needs them. Names
        // already in the list are skipped, since the loop below moves each column out of other and
        // a second visit would find it emptied.
        std::vector<std::string> kept = keys;
        for (const std::string& name : expand_varlist(*options.keepusing, other.names()))
            if (std::find(kept.begin(), kept.end(), name) == kept.end()) kept.push_back(name);
        Frame cut;
        for (const std::string& name : kept) cut.set(name, std::move(other.column(name)));
        other = std::move(cut);
    }
    if (options.indicator) refuse_invalid_new_name(*options.indicator);
    // Tested after the cut above, so a using variable of this name that keepusing() leaves out
    // does not clash.
    if (options.indicator && (master.has(*options.indicator) || other.has(*options.indicator)))
        throw StataError("variable " + *options.indicator + " already defined");

    // Written before the join, so a word in keep() that merge_word does not know is refused before
    // the rows are matched.
    const std::vector<std::string> pandas =
        merge_lines(file, keys, options.keepusing ? other.names() : std::vector<std::string>{},
                    overlapping(master, other, keys), options);
    Joined joined = join(master, other, keys, options);
    const std::array<int64_t, 4> counts = code_counts(joined.codes);
    // The unmatched keys are copied now, because keep() may drop those rows below and the notes at
    // the end still need them.
    const Frame master_only = rows_with_code(joined.frame, keys, joined.codes, 1, counts[1]);
    const Frame using_only = rows_with_code(joined.frame, keys, joined.codes, 2, counts[2]);
    const int64_t matched = counts[3];

    if (options.assert_text) {
        const std::vector<std::string> allowed = kind_words(*options.assert_text);
        std::vector<std::string> refused;
        // assert() lists what may occur, not what must. With assert(match), a single unmatched row
        // is refused, while a listed kind that has no rows is no error.
        for (const MergeCode& code : MERGE_CODES) {
            const bool present = counts[static_cast<size_t>(code.code)] > 0;
            if (present && std::find(allowed.begin(), allowed.end(), code.word) == allowed.end())
                refused.emplace_back(code.word);
        }
        std::sort(refused.begin(), refused.end());
        if (!refused.empty()) {
            std::string listed;
            for (const std::string& word : refused) listed += (listed.empty() ? "" : ", ") + word;
            throw StataError("merge produced " + listed + " observations, which assert(" +
                             *options.assert_text + ") does not allow");
        }
    }
    Frame result = std::move(joined.frame);
    std::vector<int64_t> codes = std::move(joined.codes);
    if (options.keep) {
        std::set<int64_t> wanted;
        // A set, so a kind given twice in keep() counts once.
        for (const std::string& word : kind_words(*options.keep)) wanted.insert(code_of(word));
        std::vector<uint8_t> mask(codes.size());
        std::vector<int64_t> kept_codes;
        for (size_t i = 0; i < codes.size(); ++i) {
            // Codes are kept in row order under the same mask that filters the frame, which keeps
            // entry i with row i.
            mask[i] = wanted.count(codes[i]) > 0;
            if (mask[i]) kept_codes.push_back(codes[i]);
        }
        result = filter_rows(result, mask);
        codes = std::move(kept_codes);
    }
    // The table shows the rows left after keep(), so they are counted again only when it was
    // given. This must come before the codes are moved into the indicator column.
    std::vector<std::string> lines =
        result_table(options.keep ? code_counts(codes) : counts, options.indicator);
    if (options.indicator) result.set(*options.indicator, Column(std::move(codes)));

    // Nothing has changed in the session before this point.
    session.df = std::move(result);
    // Labels are added once the new data are in place, since the result's variables decide which
    // of the file's labels apply.
    add_missing_entries(session.variable_labels, incoming.variable_labels, *session.df);
    add_missing_entries(session.value_labels, incoming.value_labels, *session.df);
    for (const std::string& line : pandas) session.note(line);

    if (options.diagnose)
        for (std::string& line : list_unmatched(master_only, using_only, keys))
            lines.push_back(std::move(line));
    // Gets the unmatched keys from before keep(), along with the matched count, and its notes
    // follow the diagnose listing when there is one.
    for (std::string& line : explain_unmatched(master_only, using_only, keys, matched))
        lines.push_back(std::move(line));
    std::string out;
    // Line breaks go between lines and not after the last. The table's first line is empty, so the
    // text opens with a line break.
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

}  // namespace quobel::data
