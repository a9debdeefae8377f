// preserve and restore: one snapshot of the dataset and its labels on the session.
#include <memory>
#include <string>

#include "core/errors.h"
#include "data/combine/combining_commands.h"
#include "data/combine/snapshot.h"
#include "data/qualifiers.h"
#include "lang/command.h"
#include "session/session.h"

namespace quobel::data {

namespace {

// Copies the session's data, labels, file name, save target and design into a Snapshot that the
// session owns, and later writes them back. Both commands refuse stray arguments before touching
// the session. A successful restore drops the snapshot unless the preserve option keeps it for
// another restore.
void refuse_arguments(const Command& command, const std::string& name) {
    refuse_unused(command, name);
    if (!command.body.empty()) throw StataError(name + " takes no variables or arguments");
}

}  // namespace

std::string do_preserve(Session& session, const Command& command) {
    refuse_arguments(command, "preserve");
    const Frame& df = session.require_data();
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->df = df;
    snapshot->variable_labels = session.variable_labels;
    snapshot->value_labels = session.value_labels;
    snapshot->filename = session.filename;
    snapshot->save_target = session.save_target;
    snapshot->design = session.design;
    // Assigned only once filled, so a failed copy leaves an earlier snapshot intact; a second
    // preserve replaces the first.
    session.snapshot = std::move(snapshot);
    session.note("preserved = df.copy()");
    return "";
}

std::string do_restore(Session& session, const Command& command) {
    refuse_arguments(command, "restore");
    const bool keep = command.has("preserve");
    const bool discard = command.has("not");
    if (keep && discard) throw StataError("restore takes preserve or not, not both");
    // Tested ahead of the discard branch, so restore with not is also refused when nothing is
    // preserved.
    if (!session.snapshot) throw StataError("nothing to restore; no preserve has been done");
    if (discard) {
        // Cancels the preserve: the data in memory stay as they are.
        session.snapshot.reset();
        session.note("del preserved");
        return "";
    }
    // The argument refers into session.snapshot, so the reset must come after this copy.
    restore_snapshot(session, *session.snapshot);
    if (!keep) session.snapshot.reset();
    // With keep, the noted script needs a copy, or later edits to df would also change preserved.
    session.note(keep ? "df = preserved.copy()" : "df = preserved");
    if (!keep) session.note("del preserved");
    return "";
}

}  // namespace quobel::data

namespace quobel {

// Copies from a const snapshot, which stays usable for another restore. The fields must match
// those do_preserve fills.
void restore_snapshot(Session& session, const Snapshot& snapshot) {
    session.df = snapshot.df;
    session.variable_labels = snapshot.variable_labels;
    session.value_labels = snapshot.value_labels;
    session.filename = snapshot.filename;
    session.save_target = snapshot.save_target;
    session.design = snapshot.design;
}

}  // namespace quobel
