// cross: every observation of the data in memory paired with every observation of a file.
#include <string>
#include <vector>

#include "core/errors.h"
#include "data/combine/restructure_commands.h"
#include "data/combine/using_file.h"
#include "data/files/read_any.h"
#include "data/pandas_text.h"
#include "data/qualifiers.h"
#include "data/selection.h"
#include "frame/gather.h"
#include "lang/command.h"
#include "session/session.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::data {

// Builds the paired frame beside the old one and changes the session only after the name clash has
// been ruled out, so a refusal leaves the data in memory as they were.
std::string do_cross(Session& session, const Command& command) {
    refuse_unused(command, "cross", {.using_files = true});
    const Frame& df = session.require_data();
    const std::string path = using_path(command, "cross using \"file.dta\"");
    DataFileRead incoming = read_any(path);
    const Frame& other = incoming.frame;
    // The clashing names are gathered first, so that one message lists them together.
    std::vector<std::string> shared;
    for (const std::string& name : other.names())
        if (df.has(name)) shared.push_back(name);
    if (!shared.empty())
        throw StataError("both files have " + joined(shared) +
                         "; cross needs different variable names");

    // The master's first observation with every observation of the file, then the second...
    const size_t master_rows = df.nrows(), using_rows = other.nrows();
    // Entry i of left and right holds the master row and the file row that form result row i. With
    // 2 master rows and 3 file rows, left is 0 0 0 1 1 1 and right is 0 1 2 0 1 2. If either side
    // has no rows, both stay empty and the result keeps its variables without observations.
    std::vector<int64_t> left, right;
    left.reserve(master_rows * using_rows);
    right.reserve(master_rows * using_rows);
    for (size_t m = 0; m < master_rows; ++m)
        for (size_t u = 0; u < using_rows; ++u) {
            left.push_back(static_cast<int64_t>(m));
            right.push_back(static_cast<int64_t>(u));
        }
    Frame result(left.size());
    result.attrs = df.attrs;
    // No name is on both sides by now, so the second loop cannot overwrite a column set by the
    // first.
    for (const std::string& name : df.names()) result.set(name, take(df.column(name), left));
    for (const std::string& name : other.names()) result.set(name, take(other.column(name), right));

    add_missing_labels(session.variable_labels, incoming.variable_labels);
    session.df = std::move(result);
    session.note("other = " + pandas_reader(path));
    session.note("df = df.merge(other, how='cross')");
    // The counts come from locals taken before session.df was replaced.
    return "(" + text::thousands(static_cast<int64_t>(master_rows)) + " x " +
           text::thousands(static_cast<int64_t>(using_rows)) + " = " +
           text::thousands(static_cast<int64_t>(left.size())) + " observations)";
}

}  // namespace quobel::data
