// append: the observations of one or more data files stacked under the dataset, variables
// matched by name, with an optional marker of where each observation came from.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "data/combine/using_data.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/stata_names.h"
#include "frame/concat.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/data_tables.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

// The text of an option that needs one; refuses it written bare or empty.
std::optional<std::string> option_text(const Command& command, std::string_view name,
                                       const std::string& refusal) {
    const std::optional<OptionValue> value = command.option(name);
    if (!value) return std::nullopt;
    if (value->is_bare() || text::py_strip(value->text()).empty()) throw StataError(refusal);
    return std::string(text::py_strip(value->text()));
}

// A text column with no value in it: it takes any kind of its variable.
bool all_missing_text(const Column& column) {
    if (column.kind() != Kind::Object) return false;
    const ObjectData& cells = column.objects();
    for (size_t i = 0; i < cells.size(); ++i)
        if (!cells.is_missing(i)) return false;
    return true;
}

// A variable that holds numbers in one piece and text in another is refused instead of
// becoming a mixed column; a piece whose text column of that name holds nothing but missing
// values gets missing numbers there instead.
void match_kinds(std::vector<Frame>& pieces, const std::vector<std::string>& where) {
    struct Seen {
        size_t piece;
        Kind kind;
    };
    std::map<std::string, Seen> numbers, texts;
    for (size_t p = 0; p < pieces.size(); ++p) {
        for (size_t c = 0; c < pieces[p].ncols(); ++c) {
            const Column& column = std::as_const(pieces[p]).column(c);
            if (all_missing_text(column)) continue;
            auto& side = column.is_numeric() ? numbers : texts;
            side.emplace(pieces[p].name(c), Seen{p, column.kind()});
        }
    }
    for (const auto& [name, number] : numbers) {
        const auto text = texts.find(name);
        if (text == texts.end()) continue;
        const Seen& first = number.piece < text->second.piece ? number : text->second;
        const Seen& later = number.piece < text->second.piece ? text->second : number;
        throw StataError("variable " + name + " is " + storage_name(kind_name(first.kind)) +
                         " in " + where[first.piece] + " but " +
                         storage_name(kind_name(later.kind)) + " in " + where[later.piece] +
                         "; make them the same kind first with destring or tostring");
    }
    for (Frame& piece : pieces)
        for (size_t c = 0; c < piece.ncols(); ++c)
            if (numbers.count(piece.name(c)) && all_missing_text(std::as_const(piece).column(c)))
                piece.set(piece.name(c), Column::of_kind(Kind::Float64, piece.nrows()));
}

template <class Map>
void add_missing_entries(Map& store, const Map& incoming) {
    for (const auto& [name, value] : incoming) store.emplace(name, value);
}

}  // namespace

std::string append_using(Session& session, const Command& command, const UsingReader& read) {
    refuse_unused(command, "append", {.using_files = true});
    const Frame& memory = session.require_data();
    if (command.using_files.empty())
        throw StataError("append using \"file.dta\" [ \"another.dta\" ... ]");
    if (!command.body.empty())
        throw StataError("append takes no variables before using; use keep() to choose them");
    const std::optional<std::string> marker =
        option_text(command, "generate", "generate() needs a new variable name");
    if (marker) refuse_invalid_new_name(*marker);
    if (marker && memory.has(*marker)) throw StataError("variable " + *marker + " already defined");
    const std::optional<std::string> keep =
        option_text(command, "keep", "keep() needs variable names in parentheses");

    std::vector<Frame> pieces;
    pieces.reserve(command.using_files.size() + 1);
    pieces.push_back(memory);
    if (marker) pieces.back().set(*marker, Column(std::vector<int64_t>(memory.nrows(), 0)));
    std::vector<std::string> where = {"the data in memory"};

    int64_t appended = 0;
    for (size_t i = 0; i < command.using_files.size(); ++i) {
        const std::string& file = command.using_files[i];
        UsingData incoming = read(file);
        Frame& frame = incoming.frame;
        if (marker && frame.has(*marker))
            throw StataError("variable " + *marker + " already defined in " + file);
        appended += static_cast<int64_t>(frame.nrows());
        if (marker)
            frame.set(*marker,
                      Column(std::vector<int64_t>(frame.nrows(), static_cast<int64_t>(i + 1))));
        // Labels are taken file by file: they stay even when a later file fails.
        add_missing_entries(session.variable_labels, incoming.variable_labels);
        add_missing_entries(session.value_labels, incoming.value_labels);
        pieces.push_back(std::move(frame));
        where.push_back(file);
    }
    match_kinds(pieces, where);

    std::vector<const Frame*> stack;
    for (const Frame& piece : pieces) stack.push_back(&piece);
    Frame result = concat_rows(stack);
    result.attrs = memory.attrs;
    if (keep) {
        std::vector<std::string> names = expand_varlist(*keep, result.names());
        if (marker && std::find(names.begin(), names.end(), *marker) == names.end())
            names.push_back(*marker);
        Frame kept;
        for (const std::string& name : names) kept.set(name, std::move(result.column(name)));
        kept.attrs = std::move(result.attrs);
        result = std::move(kept);
    }

    session.df = std::move(result);
    // The pieces in their order, each with its number in the marker, then keep()'s names.
    const auto piece = [&](std::string frame, size_t number) {
        if (!marker) return frame;
        return frame + ".assign(**{" + double_quoted(*marker) + ": " + std::to_string(number) +
               "})";
    };
    std::string pieces_text = piece("df", 0);
    for (size_t i = 0; i < command.using_files.size(); ++i)
        pieces_text += ", " + piece(pandas_reader(command.using_files[i]), i + 1);
    session.note("df = pd.concat([" + pieces_text + "], ignore_index=True)");
    if (keep) session.note("df = df[" + name_list(session.df->names()) + "]");
    const size_t files = command.using_files.size();
    return "(" + text::thousands(appended) + " observations appended from " +
           std::to_string(files) + " file" + (files == 1 ? "" : "s") + ")";
}

}  // namespace quobel::data
