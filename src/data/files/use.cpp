// use: the dataset in memory replaced by a data file.
#include "core/resource_folder.h"
#include "data/files/file_commands.h"
#include "data/files/file_paths.h"
#include "data/files/read_any.h"
#include "data/qualifiers.h"
#include "equivalents/file_formats.h"
#include "lang/command.h"
#include "lang/scanning.h"
#include "text/number_text.h"

namespace quobel::data {

// Frame, file name and both label maps are swapped together, and design, st, ts and label_uses are
// emptied so that nothing set up for the old frame is applied to the new one. save_target is
// emptied too, so a caller that wants a save target must set it after this call, as do_use does.
void replace_dataset(Session& session, Frame frame, std::string filename,
                     std::map<std::string, std::string> variable_labels,
                     std::map<std::string, ValueLabels> value_labels) {
    session.df = std::move(frame);
    session.filename = filename;
    session.save_target.reset();
    session.variable_labels = std::move(variable_labels);
    session.value_labels = std::move(value_labels);
    session.design = nullptr;
    session.st = nullptr;
    session.ts.reset();
    session.label_uses.clear();
}

std::string do_use(Session& session, const Command& command) {
    refuse_unused(command, "use", {.using_files = true});
    refuse_qualifier_in_file_name(command);
    if (command.using_file) refuse_varlist("use", command.body);
    std::string path = command.using_file && !strip_quotes(*command.using_file).empty()
                           ? strip_quotes(*command.using_file)
                           : strip_quotes(command.body);
    if (path.empty()) throw StataError("use what? give a filename");
    // The session's dataset is not touched until replace_dataset below, so a file that is not
    // found, a refusal for want of `clear`, or a reader that throws leaves the old data in place.
    const std::optional<std::string> found = existing_data_path(path);
    if (!found) throw StataError("file " + path + " not found");
    path = *found;
    if (session.df && !command.has("clear"))
        throw StataError("no; dataset in memory has changed since last saved (add , clear)");

    // Lower-cased for the extension tests alone, so SURVEY.JSON is read as JSON while the path
    // itself keeps its case.
    const std::string lower = lower_ascii(path);
    DataFileRead read;
    std::string note;
    if (ends_with(lower, ".json") || ends_with(lower, ".jsonl") || ends_with(lower, ".ndjson")) {
        std::optional<std::string> group;
        // A bare `expand` names no group and is passed on just like no option at all.
        if (const auto expand = command.option("expand"); expand && !expand->is_bare())
            group = expand->text();
        JsonFileRead json = read_json_file(path, group);
        read.frame = std::move(json.frame);
        note = std::move(json.note);
    } else {
        read = read_any(path);
    }
    // The row count and the notes are taken out here because the frame is moved into the session
    // next, and the report at the end still needs both.
    const size_t rows = read.frame.nrows();
    const std::vector<std::string> reader_notes = std::move(read.notes);
    replace_dataset(session, std::move(read.frame), path, std::move(read.variable_labels),
                    std::move(read.value_labels));
    // Only a Stata file of the user's own is written back by a save that names no file.
    if (ends_with(lower, ".dta") && !in_resource_folders(expand_home(path)))
        session.save_target = path;
    session.last_file = path;
    const equivalents::Calls calls = equivalents::read_calls(path);
    // With no pandas call known for the file, the noted code falls back to pd.read_csv on the
    // quoted path.
    const std::string call =
        calls.pandas ? *calls.pandas : "pd.read_csv(" + equivalents::quoted(path) + ")";
    // The import is noted before the call that uses json.load, so the noted lines can run in
    // order.
    if (call.find("json.load(") != std::string::npos) session.note("import json");
    if (!note.empty())
        session.note(
            "# approximately: Quobel also expands one repeated group into one row per "
            "item and tidies the names");
    session.note("df = " + call);
    std::string out = "(" + text::thousands(static_cast<int64_t>(rows)) +
                      " observations read from " + base_name(path) + ")";
    for (const std::string& line : reader_notes) out += "\n" + line;
    if (!note.empty()) out += "\n" + note;
    return out;
}

}  // namespace quobel::data
