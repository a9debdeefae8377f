// save: the dataset written to a Stata, CSV or Parquet file.
#include "core/resource_folder.h"
#include "data/files/file_commands.h"
#include "data/files/file_paths.h"
#include "data/qualifiers.h"
#include "data/stata_names.h"
#include "equivalents/file_formats.h"
#include "io/csv/csv_write.h"
#include "io/parquet/parquet.h"
#include "io/stata_spss/stata_spss.h"
#include "lang/command.h"
#include "lang/scanning.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

// The session's labels in the form the Stata writer takes.
std::vector<std::string> write_stata(const Session& session, const Frame& frame,
                                     const std::string& file) {
    io::VariableLabels variable_labels;
    io::ValueLabels value_labels;
    io::stata_spss::LabelSetNames set_names;
    // Goes by the frame's columns rather than the session's maps, so labels kept for a name that
    // is not in this frame are not written.
    for (const std::string& name : frame.names()) {
        if (std::string label = session.label_of(name); !label.empty())
            variable_labels[name] = label;
        const auto labels = session.value_labels.find(name);
        if (labels == session.value_labels.end()) continue;
        // Passes on the name of the label set the column uses, if the session has one. Columns
        // without value labels never get this far.
        if (const auto use = session.label_uses.find(name); use != session.label_uses.end())
            set_names[name] = use->second;
        auto& entries = value_labels[name];
        for (const auto& [value, label] : labels->second) {
            // A label's value is either a double or a text, so the else branch can take the string
            // without a check. Whole numbers also go out as float cells.
            if (const double* number = std::get_if<double>(&value))
                entries.push_back({Cell::of_float(*number), label});
            else
                entries.push_back({Cell::of_text(std::get<std::string>(value)), label});
        }
    }
    return io::stata_spss::write_dta(frame, file, variable_labels, value_labels, set_names);
}

// The file a save that names none writes: only the .dta file the dataset was used from.
std::string default_target(const Session& session) {
    // A recorded save target settles the matter; everything below it ends in an error that differs
    // only in its advice, depending on whether a file was loaded and whether it lies in a resource
    // folder.
    if (session.save_target) return *session.save_target;
    if (!session.filename) throw StataError("save where? give a filename");
    if (in_resource_folders(expand_home(*session.filename)))
        throw StataError("the example dataset is read-only; save it under a name of your own");
    throw StataError("give a file name: save NAME.dta");
}

}  // namespace

// Runs its checks before anything is written, so a refused command leaves an existing file as it
// was.
std::string do_save(Session& session, const Command& command) {
    refuse_unused(command, "save", {.using_files = true});
    refuse_qualifier_in_file_name(command);
    if (command.using_file) refuse_varlist("save", command.body);
    const Frame& frame = session.require_data();
    // The name after using takes precedence; without one, or when it is empty once unquoted, the
    // command's body is the path.
    std::string path = command.using_file && !strip_quotes(*command.using_file).empty()
                           ? strip_quotes(*command.using_file)
                           : strip_quotes(command.body);
    // An empty quoted name ("" after save or after using) names no file.
    if (path.empty() && (command.using_file || !text::py_strip(command.body).empty()))
        throw StataError("give a file name: save NAME.dta");
    if (path.empty()) path = default_target(session);
    // A path that ends in a separator has no last part. This must come before the extension is
    // added, or "out/" would turn into "out/.dta".
    if (base_name(path).empty())
        throw StataError(path + " is a folder; give a file name: save " + path + "NAME.dta");
    // The extension is settled before the existence check, so "results" is tested as
    // "results.dta", the file that would really be overwritten.
    if (equivalents::file_extension(path).empty()) path += ".dta";
    // Comes ahead of the replace test, so the option cannot lift this refusal.
    refuse_writing_resources(expand_home(path));
    if (exists_at(path) && !command.has("replace"))
        throw StataError("file " + path + " already exists (add , replace)");
    // Applies to Stata output alone; the same frame may still be saved as CSV or Parquet.
    if (ends_with(lower_ascii(path), ".dta")) refuse_names_stata_cannot_hold(frame);

    const std::string lower = lower_ascii(path);
    const std::string file = expand_home(path);
    std::vector<std::string> notes;
    if (ends_with(lower, ".dta"))
        notes = write_stata(session, frame, file);
    else if (ends_with(lower, ".csv"))
        io::csv::write_csv(frame, file);
    else if (ends_with(lower, ".parquet"))
        write_parquet(frame, file);
    else
        throw StataError("do not know how to write " + base_name(path));
    // Reached only after the writer has returned, so a failed save does not change the last file.
    session.last_file = path;
    if (const auto calls = equivalents::write_calls(path); calls.pandas)
        session.note(*calls.pandas);
    // Notes from the writer come first, one per line, and the confirmation closes the output. The
    // CSV and Parquet branches leave the list empty.
    std::string out;
    for (const std::string& line : notes) out += line + "\n";
    return out + "file " + path + " saved";
}

}  // namespace quobel::data
