// joinby: every observation of the data in memory paired with every observation of a file
// that has the same key values, keeping unmatched observations as unmatched() asks.
#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "data/combine/restructure_commands.h"
#include "data/combine/using_file.h"
#include "data/files/read_any.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/selection.h"
#include "frame/concat.h"
#include "frame/gather.h"
#include "frame/join.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

struct JoinChoice {
    JoinKind kind;
    JoinOrder order;
    const char* word;  // pandas' name of the kind
};

JoinChoice join_choice(const Command& command) {
    const std::optional<OptionValue> value = command.option("unmatched");
    const std::string word = !value             ? "none"
                             : value->is_bare() ? "?"
                                                : text::py_lower(value->text());
    if (word == "none" || word.empty()) return {JoinKind::Inner, JoinOrder::Left, "inner"};
    if (word == "both") return {JoinKind::Outer, JoinOrder::Keys, "outer"};
    if (word == "master") return {JoinKind::Left, JoinOrder::Left, "left"};
    if (word == "using") return {JoinKind::Right, JoinOrder::Right, "right"};
    throw StataError("unmatched() takes none, both, master or using");
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A key column of the result: the master's value where the row has a master observation, the
// using file's otherwise, in the kind both share.
Column joined_key(const Column& master, const Column& other, const JoinRows& rows) {
    const bool all_master = std::find(rows.left.begin(), rows.left.end(), -1) == rows.left.end();
    if (all_master) return take(master, rows.left);
    const Column both = concat_columns(std::vector<const Column*>{&master, &other});
    std::vector<int64_t> at(rows.left.size());
    for (size_t i = 0; i < at.size(); ++i)
        at[i] =
            rows.left[i] >= 0 ? rows.left[i] : static_cast<int64_t>(master.size()) + rows.right[i];
    return take(both, at);
}

}  // namespace

std::string do_joinby(Session& session, const Command& command) {
    refuse_unused(command, "joinby", {.using_files = true});
    const Frame& df = session.require_data();
    const std::string path = using_path(command, "joinby keyvars using \"file.dta\"");
    const std::vector<std::string> keys = expand_varlist(command.body, df.names());
    if (keys.empty()) throw StataError("joinby needs the key variable(s)");
    DataFileRead incoming = read_any(path);
    const Frame& other = incoming.frame;
    std::vector<std::string> absent;
    for (const std::string& key : keys)
        if (!other.has(key)) absent.push_back(key);
    if (!absent.empty())
        throw StataError("key variable(s) " + joined(absent) + " not in the using file");
    const JoinChoice choice = join_choice(command);

    // The using file's variables that are not keys, renamed where the master has the name.
    std::vector<std::string> names = df.names();
    std::vector<std::pair<std::string, std::string>> brought;  // (name in file, name in result)
    for (const std::string& name : other.names()) {
        if (contains(keys, name)) continue;
        const std::string result_name = df.has(name) ? name + "_using" : name;
        if (contains(names, result_name))
            throw StataError("variable " + result_name + " already defined");
        names.push_back(result_name);
        brought.emplace_back(name, result_name);
    }

    const JoinRows rows = join_rows(df, other, keys, keys, choice.kind, choice.order);
    Frame result;
    result.attrs = df.attrs;
    for (const std::string& name : df.names())
        result.set(name, contains(keys, name)
                             ? joined_key(df.column(name), other.column(name), rows)
                             : take(df.column(name), rows.left));
    for (const auto& [name, result_name] : brought)
        result.set(result_name, take(other.column(name), rows.right));
    const size_t before = df.nrows(), after = rows.left.size();

    // The file's labels go with its own variables, and with the keys the two files share,
    // where the data in memory have none; a variable whose values are the master's keeps to
    // the master's labels.
    const auto from_file = [&](const std::string& name) {
        return contains(keys, name) || !df.has(name);
    };
    for (const auto& [name, label] : incoming.variable_labels)
        if (from_file(name)) session.variable_labels.emplace(name, label);
    for (const auto& [name, labels] : incoming.value_labels)
        if (from_file(name)) session.value_labels.emplace(name, labels);
    session.df = std::move(result);
    session.note("other = " + pandas_reader(path));
    const std::string merge = ".merge(other, on=" + name_list(keys) + ", how=\"" + choice.word +
                              "\", suffixes=(\"\", \"_using\"))";
    // pandas gathers an inner join's rows key by key; the command keeps the master's order.
    if (choice.kind == JoinKind::Inner)
        session.note("df = df.assign(__row__=range(len(df)))" + merge +
                     ".sort_values(\"__row__\", kind=\"stable\").drop(columns=\"__row__\")"
                     ".reset_index(drop=True)");
    else
        session.note("df = df" + merge);
    return "(" + text::thousands(static_cast<int64_t>(before)) + " observations joined into " +
           text::thousands(static_cast<int64_t>(after)) + ")";
}

}  // namespace quobel::data
