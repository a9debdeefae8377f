// order: moves the listed variables to the front, to the end, or before or after another.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/variables/variable_commands.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

// A bare option: one written with a value is refused rather than read without it.
bool bare_option(const Command& command, std::string_view name) {
    const std::optional<OptionValue> value = command.option(name);
    if (!value) return false;
    if (!value->is_bare()) throw StataError("option " + std::string(name) + " takes no value");
    return true;
}

// The variable named by before() or after(); absent when the option is not given.
std::optional<std::string> anchor_option(const Command& command, std::string_view name) {
    const std::optional<OptionValue> value = command.option(name);
    if (!value) return std::nullopt;
    const std::string anchor(text::py_strip(value->text()));
    if (anchor.empty())
        throw StataError("option " + std::string(name) + "() needs a variable name");
    return anchor;
}

}  // namespace

// Splits the columns into the listed ones and the rest, then joins the two lists in one of three
// ways. The refusals all come before df.reorder, so a refused command leaves the column order as
// it was.
std::string do_order(Session& session, const Command& command) {
    refuse_unused(command, "order");
    Frame& df = session.require_data();
    std::vector<std::string> listed = expand_varlist(command.body, df.names());
    if (listed.empty()) throw StataError("order which variables?");

    const bool last = bare_option(command, "last");
    const std::optional<std::string> before = anchor_option(command, "before");
    const std::optional<std::string> after = anchor_option(command, "after");
    // The casts count how many placements were given; with none of them the listed variables go to
    // the front.
    if (int(last) + int(before.has_value()) + int(after.has_value()) > 1)
        throw StataError("order takes only one of last, before() and after()");
    // Sorts only the moved variables, by character code, so "Zip" comes before "age".
    if (bare_option(command, "alphabetic")) std::sort(listed.begin(), listed.end());

    // The unlisted columns keep their present order among themselves.
    std::vector<std::string> rest;
    for (const std::string& name : df.names())
        if (std::find(listed.begin(), listed.end(), name) == listed.end()) rest.push_back(name);

    std::vector<std::string> order;
    if (last) {
        order = rest;
        order.insert(order.end(), listed.begin(), listed.end());
    } else if (before || after) {
        const std::string& anchor = before ? *before : *after;
        // The search runs over the unlisted columns, so the anchor must be a variable that is not
        // itself being moved.
        auto at = std::find(rest.begin(), rest.end(), anchor);
        if (at == rest.end()) throw StataError("variable " + anchor + " not found");
        // The check above rules out the end, so this step is valid and may reach the end. With
        // columns a b c d, moving d after(a) splits the rest a b c at b and gives a d b c;
        // before(a) gives d a b c.
        if (after) ++at;
        order.assign(rest.begin(), at);
        order.insert(order.end(), listed.begin(), listed.end());
        order.insert(order.end(), at, rest.end());
    } else {
        order = listed;
        order.insert(order.end(), rest.begin(), rest.end());
    }

    df.reorder(order);
    session.note("df = df[" + name_list(order) + "]");
    return "";
}

}  // namespace quobel::data
