// reshape: panel data between the wide layout (one observation per unit, a variable per
// measure and occasion) and the long layout (one observation per unit and occasion).
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "data/combine/collapse_statistics.h"
#include "data/combine/reshape_suffix.h"
#include "data/combine/restructure_commands.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/selection.h"
#include "data/stata_names.h"
#include "frame/concat.h"
#include "frame/distinct.h"
#include "frame/factorize.h"
#include "frame/gather.h"
#include "frame/group.h"
#include "frame/promote.h"
#include "frame/sort.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

struct ReshapeRequest {
    std::vector<std::string> stubs;
    std::vector<std::string> id_vars;
    std::string j_name;
};

std::string summary(std::string_view direction, size_t before, size_t after, size_t values,
                    const ReshapeRequest& request) {
    return "\nData  " + std::string(direction) + "\nNumber of observations   " +
           text::thousands(static_cast<int64_t>(before)) + "  ->  " +
           text::thousands(static_cast<int64_t>(after)) + "\nj variable (" +
           std::to_string(values) + " values)          " + request.j_name +
           "\nxij variables:  " + joined(request.stubs) + "\n";
}

// A result may not hold two columns of one name.
void refuse_repeated_names(const std::vector<std::string>& names) {
    std::set<std::string> seen;
    for (const std::string& name : names)
        if (!seen.insert(name).second) throw StataError("variable " + name + " already defined");
}

// j values in the order of the final sort: numbers by value before texts by code point.
bool j_before(const Cell& a, const Cell& b) {
    const bool a_text = a.tag == CellTag::Text, b_text = b.tag == CellTag::Text;
    if (a_text != b_text) return !a_text;
    if (a_text) return a.text < b.text;
    const auto number = [](const Cell& c) {
        return c.tag == CellTag::Int ? static_cast<double>(c.int_value) : c.float_value;
    };
    if (a.tag == CellTag::Int && b.tag == CellTag::Int) return a.int_value < b.int_value;
    return number(a) < number(b);
}

bool same_j(const Cell& a, const Cell& b) {
    return !j_before(a, b) && !j_before(b, a);
}

// The j column of the long result: integers, floating point when any value has a fraction,
// or mixed cells once any value is a text.
Column j_column(const std::vector<Cell>& j_of_suffix, const std::vector<uint32_t>& suffix_of_row) {
    bool any_text = false, any_float = false;
    for (const Cell& cell : j_of_suffix) {
        any_text = any_text || cell.tag == CellTag::Text;
        any_float = any_float || cell.tag == CellTag::Float;
    }
    const size_t n = suffix_of_row.size();
    if (any_text) {
        ObjectData cells;
        cells.reserve(n);
        for (size_t k : suffix_of_row) cells.push(j_of_suffix[k]);
        return Column(std::move(cells));
    }
    if (any_float) {
        std::vector<double> values(n);
        for (size_t i = 0; i < n; ++i) {
            const Cell& cell = j_of_suffix[suffix_of_row[i]];
            values[i] =
                cell.tag == CellTag::Int ? static_cast<double>(cell.int_value) : cell.float_value;
        }
        return Column(std::move(values));
    }
    std::vector<int64_t> values(n);
    for (size_t i = 0; i < n; ++i) values[i] = j_of_suffix[suffix_of_row[i]].int_value;
    return Column(std::move(values));
}

// The observations of each unit, units sorted by the i variables (missing last) and each unit's
// observations in their order. One whole-number i variable over a short range is counted into
// slots of its values; otherwise the rows are sorted and cut where the key changes.
GroupMembers sorted_units(const Frame& df, const std::vector<std::string>& id_vars) {
    if (id_vars.size() == 1)
        if (const std::optional<StatisticGroups> slots = key_slots(df.column(id_vars.front())))
            return slot_members(*slots);
    std::vector<SortKey> keys;
    std::vector<OrderKeys> order;
    for (const std::string& name : id_vars) {
        keys.push_back({name, true});
        order.push_back(order_keys(df.column(name)));
    }
    GroupMembers units;
    units.rows = sort_order(df, keys);
    units.offsets.push_back(0);
    for (size_t at = 1; at <= units.rows.size(); ++at) {
        bool same = at < units.rows.size();
        for (size_t k = 0; same && k < order.size(); ++k)
            same = order[k].keys[static_cast<size_t>(units.rows[at])] ==
                   order[k].keys[static_cast<size_t>(units.rows[at - 1])];
        if (!same) units.offsets.push_back(static_cast<int64_t>(at));
    }
    return units;
}

// One long column from the wide columns of a stub: row i takes the cell of row source_row[i]
// of the column of suffix suffix_of_row[i] (a missing value where the stub has no column for
// that suffix).
Column stacked_stub(const std::vector<const Column*>& by_suffix,
                    const std::vector<int64_t>& source_row,
                    const std::vector<uint32_t>& suffix_of_row, size_t rows) {
    const size_t n = source_row.size();
    const Column* first = by_suffix.front();
    const bool alike = std::all_of(by_suffix.begin(), by_suffix.end(), [&](const Column* c) {
        return c && c->kind() == first->kind();
    });
    if (alike && first->is_numeric() && first->kind() != Kind::Bool) {
        return first->visit([&](const auto& data) -> Column {
            using D = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<D, Bools> || std::is_same_v<D, ObjectData> ||
                          std::is_same_v<D, Datetimes> || std::is_same_v<D, CategoryData>) {
                return Column();  // not reached: numeric kinds only
            } else {
                std::vector<const typename D::value_type*> sources;
                for (const Column* c : by_suffix)
                    sources.push_back(std::get<D>(c->storage()).data());
                D out(n);
                for (size_t i = 0; i < n; ++i)
                    out[i] = sources[suffix_of_row[i]][static_cast<size_t>(source_row[i])];
                return Column(std::move(out));
            }
        });
    }
    std::vector<ColumnPiece> pieces;
    for (const Column* c : by_suffix) pieces.push_back({c, rows});
    std::vector<int64_t> stacked_row(n);
    for (size_t i = 0; i < n; ++i)
        stacked_row[i] = static_cast<int64_t>(suffix_of_row[i] * rows) + source_row[i];
    return take(concat_columns(pieces), stacked_row);
}

// A j value as a Python literal.
std::string python_value(const Cell& cell) {
    switch (cell.tag) {
        case CellTag::Text:
            return text::python_str_repr(cell.text);
        case CellTag::Int:
            return std::to_string(cell.int_value);
        case CellTag::Bool:
            return cell.bool_value ? "True" : "False";
        case CellTag::Float:
            if (std::isinf(cell.float_value)) return cell.float_value > 0 ? "np.inf" : "-np.inf";
            return text::python_repr(cell.float_value);
        case CellTag::Missing:
            break;
    }
    return "np.nan";
}

// StataError naming the variables whose suffixes are no numbers, when j is to hold numbers.
void refuse_text_suffixes(const Frame& df, const std::vector<std::string>& stubs,
                          const std::vector<std::vector<std::pair<std::string, size_t>>>& matched,
                          const std::vector<Cell>& j_of_suffix,
                          const std::vector<std::string>& suffixes) {
    std::vector<std::string> texts;
    for (size_t k = 0; k < suffixes.size(); ++k)
        if (j_of_suffix[k].tag == CellTag::Text) texts.push_back(suffixes[k]);
    if (texts.empty()) return;
    std::vector<std::string> names;
    for (size_t s = 0; s < stubs.size(); ++s)
        for (const auto& [suffix, column] : matched[s])
            if (std::find(texts.begin(), texts.end(), suffix) != texts.end())
                names.push_back(df.name(column));
    const bool one = names.size() == 1;
    throw StataError("the suffix" + std::string(one ? " of " : "es of ") + joined(names) +
                     (one ? " is not a number" : " are not numbers") +
                     ", and j holds numbers; add the option string for a text j, or name "
                     "other stubs");
}

std::vector<std::string> with_j(std::vector<std::string> names, const std::string& j) {
    names.push_back(j);
    return names;
}

std::string reshape_long(Session& session, const Frame& df, const ReshapeRequest& request,
                         bool as_string) {
    const std::vector<std::string>& stubs = request.stubs;
    const std::vector<std::string>& id_vars = request.id_vars;
    if (stubs.empty()) throw StataError("reshape long needs the stub name(s)");
    refuse_invalid_new_name(request.j_name);

    // Matching: per stub, the wide column of each suffix. An i variable is never wide data.
    std::vector<std::string> suffixes;
    std::vector<std::vector<std::pair<std::string, size_t>>> matched(stubs.size());
    std::vector<uint8_t> is_matched(df.ncols(), 0);
    for (size_t s = 0; s < stubs.size(); ++s) {
        for (size_t c = 0; c < df.ncols(); ++c) {
            const std::string& name = df.name(c);
            if (std::find(id_vars.begin(), id_vars.end(), name) != id_vars.end()) continue;
            if (name.size() <= stubs[s].size() || name.compare(0, stubs[s].size(), stubs[s]) != 0)
                continue;
            std::string suffix = name.substr(stubs[s].size());
            if (std::find(suffixes.begin(), suffixes.end(), suffix) == suffixes.end())
                suffixes.push_back(suffix);
            matched[s].emplace_back(std::move(suffix), c);
            is_matched[c] = 1;
        }
    }
    if (suffixes.empty()) throw StataError("no variables start with " + joined(stubs));
    std::stable_sort(
        suffixes.begin(), suffixes.end(),
        [](const std::string& a, const std::string& b) { return sort_key(a) < sort_key(b); });

    std::vector<Cell> j_of_suffix;
    for (const std::string& suffix : suffixes)
        j_of_suffix.push_back(as_string ? Cell::of_text(suffix) : as_number(suffix));
    // j holds numbers unless `string` says it is text: a suffix that is no number means the
    // stub also caught variables that are not its wide data (inc catching income).
    if (!as_string) refuse_text_suffixes(df, stubs, matched, j_of_suffix, suffixes);
    for (size_t a = 0; a < suffixes.size(); ++a)
        for (size_t b = a + 1; b < suffixes.size(); ++b)
            if (same_j(j_of_suffix[a], j_of_suffix[b]))
                throw StataError("suffixes " + suffixes[a] + " and " + suffixes[b] +
                                 " give the same j value " + suffix_text(j_of_suffix[a]));

    std::vector<std::string> carried;
    for (size_t c = 0; c < df.ncols(); ++c)
        if (!is_matched[c] &&
            std::find(id_vars.begin(), id_vars.end(), df.name(c)) == id_vars.end())
            carried.push_back(df.name(c));
    std::vector<std::string> names = id_vars;
    names.push_back(request.j_name);
    names.insert(names.end(), stubs.begin(), stubs.end());
    names.insert(names.end(), carried.begin(), carried.end());
    refuse_repeated_names(names);

    // The rows of the result, already in their final order: units sorted by the i variables
    // (missing last), within a unit the j values in order, and rows of one unit and j in the
    // order of the data.
    const size_t n = df.nrows(), k_count = suffixes.size();
    std::vector<size_t> j_order(k_count);
    for (size_t k = 0; k < k_count; ++k) j_order[k] = k;
    std::stable_sort(j_order.begin(), j_order.end(),
                     [&](size_t a, size_t b) { return j_before(j_of_suffix[a], j_of_suffix[b]); });
    const GroupMembers units = sorted_units(df, id_vars);
    // Each unit is one observation of the wide data; two would make their long rows
    // indistinguishable.
    for (size_t u = 0; u + 1 < units.offsets.size(); ++u)
        if (units.offsets[u + 1] - units.offsets[u] > 1) {
            const auto first = static_cast<size_t>(units.offsets[u]);
            throw StataError("i(" + joined(id_vars) + ") does not identify the observations: " +
                             "observations " + std::to_string(units.rows[first] + 1) + " and " +
                             std::to_string(units.rows[first + 1] + 1) + " have the same " +
                             joined(id_vars));
        }
    std::vector<int64_t> source_row;
    std::vector<uint32_t> suffix_of_row;
    source_row.reserve(n * k_count);
    suffix_of_row.reserve(n * k_count);
    for (size_t u = 0; u + 1 < units.offsets.size(); ++u)
        for (size_t k : j_order)
            for (int64_t at = units.offsets[u]; at < units.offsets[u + 1]; ++at) {
                source_row.push_back(units.rows[static_cast<size_t>(at)]);
                suffix_of_row.push_back(static_cast<uint32_t>(k));
            }

    Frame result;
    result.attrs = df.attrs;
    for (const std::string& name : id_vars) result.set(name, take(df.column(name), source_row));
    result.set(request.j_name, j_column(j_of_suffix, suffix_of_row));
    for (size_t s = 0; s < stubs.size(); ++s) {
        if (matched[s].empty()) {
            result.set(stubs[s], Column(std::vector<double>(source_row.size(), kNaN)));
            continue;
        }
        std::vector<const Column*> by_suffix(k_count, nullptr);
        for (size_t k = 0; k < k_count; ++k)
            for (const auto& [own, c] : matched[s])
                if (own == suffixes[k]) by_suffix[k] = &df.column(c);
        result.set(stubs[s], stacked_stub(by_suffix, source_row, suffix_of_row, n));
    }
    // One block per j value, in order: the i and carried variables, j, and each stub's column
    // of that suffix; then the units in order, each unit's blocks kept in j order.
    std::vector<std::string> kept = id_vars;
    kept.insert(kept.end(), carried.begin(), carried.end());
    std::vector<std::string> lines{"blocks = []"};
    for (size_t k : j_order) {
        std::string block = "blocks.append(df[" + name_list(kept) + "].assign(**{" +
                            double_quoted(request.j_name) + ": " + python_value(j_of_suffix[k]);
        for (size_t s = 0; s < stubs.size(); ++s) {
            std::string values = "np.nan";
            for (const auto& [own, c] : matched[s])
                if (own == suffixes[k]) values = "df[" + double_quoted(df.name(c)) + "]";
            block += ", " + double_quoted(stubs[s]) + ": " + values;
        }
        lines.push_back(block + "}))");
    }
    for (const std::string& name : carried) result.set(name, take(df.column(name), source_row));
    const size_t after = result.nrows();
    session.df = std::move(result);
    for (std::string& line : lines) session.note(std::move(line));

    session.note("df = pd.concat(blocks, ignore_index=True)");
    session.note("df = df.sort_values(" + name_list(id_vars) +
                 ", kind=\"stable\").reset_index(drop=True)[" + name_list(names) + "]");
    return summary("wide -> long", n, after, k_count, request);
}

// The units of the wide result: per row its unit, numbered in order of first appearance, and
// each unit's first row. One whole-number i variable over a short range is looked up in
// slots of its values; otherwise the rows are grouped by hashing.
struct UnitRows {
    std::vector<int64_t> ids, first_row;
};

UnitRows first_appearance(const std::vector<int64_t>& slots, size_t slot_count) {
    UnitRows units;
    units.ids.resize(slots.size());
    std::vector<int64_t> unit_of_slot(slot_count, -1);
    for (size_t row = 0; row < slots.size(); ++row) {
        int64_t& unit = unit_of_slot[static_cast<size_t>(slots[row])];
        if (unit < 0) {
            unit = static_cast<int64_t>(units.first_row.size());
            units.first_row.push_back(static_cast<int64_t>(row));
        }
        units.ids[row] = unit;
    }
    return units;
}

UnitRows units_in_order(const Frame& df, const std::vector<std::string>& id_vars) {
    if (id_vars.size() == 1)
        if (const std::optional<StatisticGroups> slots = key_slots(df.column(id_vars.front())))
            return first_appearance(row_slots(*slots), slots->count);
    Groups groups = group_rows(df, id_vars, GroupOrder::FirstAppearance);
    return {std::move(groups.ids), std::move(groups.first_row)};
}

// The j values as codes in ascending order of the values, with each code's first row.
struct JCodes {
    std::vector<int64_t> codes, first_row;
};

JCodes ascending_codes(const Column& j) {
    if (const std::optional<StatisticGroups> slots = key_slots(j)) {
        JCodes out;
        out.codes = row_slots(*slots);
        std::vector<int64_t> code_of_slot(slots->count, -1), first_of_slot(slots->count, -1);
        for (size_t row = 0; row < out.codes.size(); ++row) {
            int64_t& first = first_of_slot[static_cast<size_t>(out.codes[row])];
            if (first < 0) first = static_cast<int64_t>(row);
        }
        for (size_t slot = 0; slot < slots->count; ++slot)
            if (first_of_slot[slot] >= 0) {
                code_of_slot[slot] = static_cast<int64_t>(out.first_row.size());
                out.first_row.push_back(first_of_slot[slot]);
            }
        for (int64_t& code : out.codes) code = code_of_slot[static_cast<size_t>(code)];
        return out;
    }
    Codes codes = factorize(j, GroupOrder::Sorted);
    return {std::move(codes.codes), std::move(codes.first_row)};
}

bool has_infinity(const Column& column) {
    if (column.kind() == Kind::Object) {
        const ObjectData& cells = column.objects();
        for (size_t row = 0; row < cells.size(); ++row)
            if (cells.tag(row) == CellTag::Float && std::isinf(cells.float_value(row))) return true;
        return false;
    }
    if (!is_float_kind(column.kind())) return false;
    for (size_t row = 0; row < column.size(); ++row)
        if (std::isinf(column.number(row))) return true;
    return false;
}

std::string reshape_wide(Session& session, const Frame& df, const ReshapeRequest& request) {
    const std::vector<std::string>& stubs = request.stubs;
    const std::vector<std::string>& id_vars = request.id_vars;
    if (!df.has(request.j_name)) throw StataError("variable " + request.j_name + " not found");
    if (stubs.empty()) throw StataError("reshape wide needs the stub name(s)");
    // The j values become the suffixes, so j cannot also be one of the i variables.
    if (std::find(id_vars.begin(), id_vars.end(), request.j_name) != id_vars.end())
        throw StataError("j variable " + request.j_name + " is also among the i variables");
    const Column& j = df.column(request.j_name);
    const std::vector<uint8_t> j_missing = j.missing_mask();
    if (std::find(j_missing.begin(), j_missing.end(), 1) != j_missing.end())
        throw StataError("j variable " + request.j_name + " has missing values");
    if (has_infinity(j)) throw StataError("j variable " + request.j_name + " has infinite values");

    // Units in order of first appearance; the j values ascending. Each (unit, j) cell takes
    // its one observation; a cell found twice means the i and j values repeat.
    const UnitRows units = units_in_order(df, id_vars);
    const JCodes j_codes = ascending_codes(j);
    const size_t unit_count = units.first_row.size(), j_count = j_codes.first_row.size();
    // Every unit gets a cell for every j value: a j that takes a value in nearly every row (a
    // measurement rather than an occasion) would ask for more memory than there is.
    constexpr double kMostCells = double(1 << 28);
    if (static_cast<double>(unit_count) * static_cast<double>(j_count) > kMostCells)
        throw StataError("j variable " + request.j_name + " takes " +
                         text::thousands(static_cast<int64_t>(j_count)) + " values over " +
                         text::thousands(static_cast<int64_t>(unit_count)) +
                         " units: the wide layout would be too large");
    std::vector<std::vector<int64_t>> row_at(j_count, std::vector<int64_t>(unit_count, -1));
    for (size_t row = 0; row < df.nrows(); ++row) {
        int64_t& cell =
            row_at[static_cast<size_t>(j_codes.codes[row])][static_cast<size_t>(units.ids[row])];
        if (cell >= 0)
            throw StataError(joined(id_vars) + " and " + request.j_name +
                             " do not uniquely identify the observations");
        cell = static_cast<int64_t>(row);
    }
    for (const std::string& stub : stubs)
        if (!df.has(stub)) throw StataError("variable " + stub + " not found");
    const bool holes = unit_count * j_count != df.nrows();

    Frame result;
    result.attrs = df.attrs;
    std::vector<std::string> names = id_vars;
    std::vector<std::pair<std::string, Column>> wide;
    for (const std::string& stub : stubs) {
        for (size_t c = 0; c < j_count; ++c) {
            const std::string name =
                stub + suffix_text(j.cell(static_cast<size_t>(j_codes.first_row[c])));
            // A stub with a hole anywhere holds missing values in every one of its columns.
            Column values = take(df.column(stub), row_at[c]);
            wide.emplace_back(name, holes ? with_missing(values) : std::move(values));
            names.push_back(name);
        }
    }
    std::vector<std::string> carried;
    for (const std::string& name : df.names()) {
        if (name == request.j_name ||
            std::find(id_vars.begin(), id_vars.end(), name) != id_vars.end() ||
            std::find(stubs.begin(), stubs.end(), name) != stubs.end())
            continue;
        const Codes codes = factorize(df.column(name), GroupOrder::FirstAppearance);
        for (size_t row = 0; row < df.nrows(); ++row) {
            const int64_t first = units.first_row[static_cast<size_t>(units.ids[row])];
            if (codes.codes[row] != codes.codes[static_cast<size_t>(first)])
                throw StataError("variable " + name + " is not constant within " + joined(id_vars));
        }
        carried.push_back(name);
        names.push_back(name);
    }
    refuse_repeated_names(names);

    for (const std::string& name : id_vars)
        result.set(name, take(df.column(name), units.first_row));
    for (auto& [name, column] : wide) result.set(name, std::move(column));
    for (const std::string& name : carried)
        result.set(name, take(df.column(name), units.first_row));
    const size_t before = df.nrows();
    session.df = std::move(result);
    // The units in order of first appearance; each stub's values spread over one column per j
    // value, in ascending order; each carried variable's first value in the unit.
    const std::string on = name_list(id_vars);
    const std::string j_text = double_quoted(request.j_name);
    session.note("wide = df[" + on + "].drop_duplicates().reset_index(drop=True)");
    for (const std::string& stub : stubs) {
        session.note("spread = df.set_index(" + name_list(with_j(id_vars, request.j_name)) + ")[" +
                     double_quoted(stub) + "].unstack(" + j_text + ")");
        session.note("spread.columns = [" + double_quoted(stub) +
                     " + (str(int(v)) if isinstance(v, float) and v.is_integer() else str(v)) "
                     "for v in spread.columns]");
        session.note("wide = wide.merge(spread.reset_index(), on=" + on + ", how=\"left\")");
    }
    for (const std::string& name : carried)
        session.note("wide = wide.merge(df.groupby(" + on + ", dropna=False)[" +
                     double_quoted(name) + "].first().reset_index(), on=" + on + ", how=\"left\")");
    session.note("df = wide");
    return summary("long -> wide", before, unit_count, j_count, request);
}

// The text of an option given with parentheses; empty when it is absent or bare.
std::string option_text(const Command& command, std::string_view name) {
    const std::optional<OptionValue> value = command.option(name);
    return value && !value->is_bare() ? value->text() : "";
}

}  // namespace

std::string do_reshape(Session& session, const Command& command) {
    refuse_unused(command, "reshape");
    const Frame& df = session.require_data();
    const std::vector<std::string_view> words = text::py_split(command.body);
    if (words.empty()) throw StataError("reshape long or reshape wide");
    const std::string direction = text::py_lower(words.front());
    ReshapeRequest request;
    for (size_t w = 1; w < words.size(); ++w) request.stubs.emplace_back(words[w]);
    request.id_vars = expand_varlist(option_text(command, "i"), df.names());
    if (request.id_vars.empty()) throw StataError("reshape needs i(idvars)");
    const std::string j_text = option_text(command, "j");  // the words below are views into it
    const std::vector<std::string_view> j_words = text::py_split(j_text);
    if (j_words.empty()) throw StataError("reshape needs j(varname)");
    request.j_name = std::string(j_words.front());
    if (direction.starts_with("l"))
        return reshape_long(session, df, request, command.has("string"));
    if (direction.starts_with("w")) return reshape_wide(session, df, request);
    throw StataError("reshape long or reshape wide");
}

}  // namespace quobel::data
