// drop and keep: variables named by a varlist, or observations selected by `if` and `in`.
#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/variables/variable_commands.h"
#include "frame/gather.h"
#include "lang/command.h"
#include "lang/varlist.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

// Carries out drop and keep on the session's data frame, with one shared path for both commands
// and the action passed along to tell them apart. The entry points check the command, then an `if`
// or `in` leads to filtering rows and a bare varlist to removing columns. Both forms change the
// frame held by the session and note a matching line of pandas. The row form returns a count of
// deleted rows, the column form an empty string.
enum class Action { Drop, Keep };

std::string word_of(Action action) {
    return action == Action::Drop ? "drop" : "keep";
}

bool is_blank(const std::string& text) {
    return text::py_strip(text).empty();
}

// The observation form: the rows `if` and `in` select are removed (drop) or kept (keep).
std::string select_observations(Session& session, const Command& command, Action action) {
    const std::vector<uint8_t> selected = session.row_mask(command);
    std::vector<uint8_t> stays(selected.size());
    size_t removed = 0;
    for (size_t i = 0; i < selected.size(); ++i) {
        // A row stays when its selection agrees with the action. With selected = 1, 0, 1, keep
        // gives stays = 1, 0, 1 and removed = 1, while drop gives 0, 1, 0 and removed = 2.
        stays[i] = (action == Action::Keep) == (selected[i] != 0) ? 1 : 0;
        removed += stays[i] ? 0 : 1;
    }
    Frame& df = *session.df;
    // When no row goes, the frame is left as it is, yet the pandas line is still noted and the
    // message reports 0.
    if (removed > 0) session.df = filter_rows(df, stays);
    session.note(action == Action::Drop ? "df = df[~mask].reset_index(drop=True)"
                                        : "df = df[mask].reset_index(drop=True)");
    return "(" + text::thousands(static_cast<int64_t>(removed)) + " observations deleted)";
}

// The variable form: the listed columns are removed (drop), or only they stay, in the order
// of the list (keep).
std::string select_variables(Session& session, const Command& command, Action action) {
    Frame& df = *session.df;
    const std::vector<std::string> names = expand_varlist(command.body, df.names());
    // Thrown before any column is touched, so a failed command leaves the frame unchanged.
    if (names.empty())
        throw StataError(word_of(action) + " what? give variables or an if condition");
    if (action == Action::Drop) {
        df.drop(names);
    } else {
        // The columns to remove are collected first, so the frame is not altered while its names
        // are being walked. For columns a, b, c, `keep c a` drops b, leaving a, c, and the reorder
        // then gives c, a.
        std::vector<std::string> others;
        for (const std::string& name : df.names())
            if (std::find(names.begin(), names.end(), name) == names.end()) others.push_back(name);
        df.drop(others);
        df.reorder(names);
    }
    session.forget_missing_labels();
    session.note(action == Action::Drop ? "df = df.drop(columns=" + name_list(names) + ")"
                                        : "df = df[" + name_list(names) + "]");
    return "";
}

std::string drop_or_keep(Session& session, const Command& command, Action action) {
    refuse_unused(command, word_of(action), {.if_in = true});
    session.require_data();
    // With neither qualifier the variable form runs even on a blank body, and its empty-list check
    // reports the error.
    const bool observations = command.if_exp || command.in_range;
    if (observations && !is_blank(command.body))
        throw StataError(word_of(action) + " takes either a varlist or if/in, not both");
    return observations ? select_observations(session, command, action)
                        : select_variables(session, command, action);
}

}  // namespace

std::string do_drop(Session& session, const Command& command) {
    return drop_or_keep(session, command, Action::Drop);
}

std::string do_keep(Session& session, const Command& command) {
    return drop_or_keep(session, command, Action::Keep);
}

}  // namespace quobel::data
