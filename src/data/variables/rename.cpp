// rename old new: the column keeps its place and its values; its labels follow it.
#include <string>
#include <vector>

#include "core/errors.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/stata_names.h"
#include "data/variables/variable_commands.h"
#include "lang/command.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

// Moves the entry of `from` (when there is one) to the key `to`.
template <class Map>
void move_entry(Map& map, const std::string& from, const std::string& to) {
    auto node = map.extract(from);
    if (node.empty()) return;
    node.key() = to;
    map.insert(std::move(node));
}

// The two names of the body. The old name may be quoted, so that a name with blanks (as
// spreadsheets bring them) can be repaired: rename "Member No" member.
std::pair<std::string, std::string> old_and_new(std::string_view body) {
    const std::string_view text = text::py_strip(body);
    std::vector<std::string> names;
    std::string_view rest = text;
    if (text.starts_with('"')) {
        const size_t closing = text.find('"', 1);
        if (closing == std::string_view::npos)
            throw StataError("unclosed quote in: " + std::string(text));
        names.emplace_back(text.substr(1, closing - 1));
        rest = text.substr(closing + 1);
    }
    for (std::string_view word : text::py_split(rest)) names.emplace_back(word);
    if (names.size() != 2) throw StataError("rename takes exactly two names: rename old new");
    return {names[0], names[1]};
}

}  // namespace

std::string do_rename(Session& session, const Command& command) {
    refuse_unused(command, "rename");
    Frame& df = session.require_data();
    const auto [old_name, new_name] = old_and_new(command.body);
    if (!df.has(old_name)) throw StataError("variable " + old_name + " not found");
    refuse_invalid_new_name(new_name);
    if (df.has(new_name)) throw StataError("variable " + new_name + " already defined");

    df.rename(old_name, new_name);
    move_entry(session.variable_labels, old_name, new_name);
    move_entry(session.value_labels, old_name, new_name);
    move_entry(session.label_uses, old_name, new_name);

    session.note("df = df.rename(columns={" + double_quoted(old_name) + ": " +
                 double_quoted(new_name) + "})");
    return "";
}

}  // namespace quobel::data
