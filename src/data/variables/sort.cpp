// sort and gsort: a stable reordering of the observations, missing values last.
#include <string>
#include <vector>

#include "core/errors.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/variables/variable_commands.h"
#include "frame/sort.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::data {

std::string do_sort(Session& session, const Command& command) {
    refuse_unused(command, "sort");
    Frame& df = session.require_data();
    const std::vector<std::string> names = expand_varlist(command.body, df.names());
    if (names.empty()) throw StataError("sort what?");
    std::vector<SortKey> keys;
    for (const std::string& name : names) keys.push_back({name, true});
    sort_frame(df, keys);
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
    sort_frame(df, keys);
    session.note("df = df.sort_values(" + name_list(names) + ", ascending=" +
                 truth_list(ascending) + ", kind=\"stable\").reset_index(drop=True)");
    return "";
}

}  // namespace quobel::data
