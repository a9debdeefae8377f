// sort and gsort: a stable reordering of the observations, missing values last.
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/variables/variable_commands.h"
#include "frame/gather.h"
#include "frame/sort.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

// Moves the texts into `out` (already sized) in the given order. The reads jump about, so
// each one is asked for well ahead of its use.
void gather_texts(std::vector<std::string>& texts, const std::vector<int64_t>& order,
                  std::vector<std::string>& out) {
    constexpr size_t kAhead = 16;
    const size_t n = order.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(&texts[static_cast<size_t>(order[i + kAhead])], 1);
        out[i] = std::move(texts[static_cast<size_t>(order[i])]);
    }
}

bool plain_texts(const Column& column) {
    return column.kind() == Kind::Object && column.objects().all_text();
}

// The frame's rows in sorted order. Columns are read without taking them from a snapshot
// that shares them. The frame is used up: its plain text columns that it holds alone give up
// their texts instead of copying them, once every other column is gathered and every buffer is
// allocated, so a failure before that leaves the frame whole.
// Key columns the sort rebuilt in sorted order are used as they come.
Frame sorted_frame(Frame& frame, const std::vector<SortKey>& keys) {
    const Frame& source = frame;
    SortedColumns sorted = sort_order_and_keys(source, keys);
    const std::vector<int64_t>& order = sorted.order;
    std::vector<Column> columns(source.ncols());
    std::vector<std::vector<std::string>> texts(source.ncols());
    std::vector<uint8_t> moved(source.ncols(), 0);
    for (size_t c = 0; c < source.ncols(); ++c) {
        std::optional<Column>* rebuilt = nullptr;
        for (size_t k = 0; k < keys.size() && !rebuilt; ++k)
            if (keys[k].name == source.name(c) && sorted.keys[k]) rebuilt = &sorted.keys[k];
        if (rebuilt) {
            columns[c] = std::move(**rebuilt);
        } else if (plain_texts(source.column(c)) && !source.shares(c)) {
            texts[c].resize(order.size());
            moved[c] = 1;
        } else {
            columns[c] = take(source.column(c), order);
        }
    }
    Frame out(order.size());
    out.attrs = source.attrs;
    for (size_t c = 0; c < source.ncols(); ++c) {
        if (moved[c]) {
            gather_texts(frame.column(c).objects().texts(), order, texts[c]);
            columns[c] = Column(std::move(texts[c]));
        }
        out.set(source.name(c), std::move(columns[c]));
    }
    return out;
}

}  // namespace

std::string do_sort(Session& session, const Command& command) {
    refuse_unused(command, "sort");
    Frame& df = session.require_data();
    const std::vector<std::string> names = expand_varlist(command.body, df.names());
    if (names.empty()) throw StataError("sort what?");
    std::vector<SortKey> keys;
    for (const std::string& name : names) keys.push_back({name, true});
    session.df = sorted_frame(df, keys);
    // The stable kind is spelled out: pandas' default sort of one key does not keep ties in
    // their order, and this line must give the rows this command gave.
    session.note("df = df.sort_values(" + name_list(names) +
                 ", kind=\"stable\").reset_index(drop=True)");
    return "";
}

std::string do_gsort(Session& session, const Command& command) {
    refuse_unused(command, "gsort");
    Frame& df = session.require_data();
    std::vector<SortKey> keys;
    std::vector<std::string> names;
    std::vector<bool> ascending;
    for (std::string_view word : text::py_split(command.body)) {
        const bool descending = word.front() == '-';
        if (descending || word.front() == '+') word.remove_prefix(1);
        keys.push_back({std::string(word), !descending});
        names.emplace_back(word);
        ascending.push_back(!descending);
    }
    // A name that is not a column fails as the data frame's sort does.
    for (const std::string& name : names)
        if (!df.has(name)) throw UnexpectedError("KeyError", text::python_str_repr(name));
    if (!keys.empty()) session.df = sorted_frame(df, keys);
    session.note("df = df.sort_values(" + name_list(names) + ", ascending=" +
                 truth_list(ascending) + ", kind=\"stable\").reset_index(drop=True)");
    return "";
}

}  // namespace quobel::data
