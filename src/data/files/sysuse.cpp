/*
 * Lists the example datasets or loads one of them into the session. The names come from scanning
 * the resource folder, and a request must match one of those names before a path is built from it.
 * The matched file goes through the general reader, and its frame and labels then replace the
 * session's dataset. The built-in table of datasets supplies descriptions only, so a file missing
 * from it can still be listed and loaded.
 */
#include "data/files/sysuse.h"
#include "data/qualifiers.h"
#include "equivalents/file_formats.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/errors.h"
#include "core/resource_folder.h"
#include "data/files/file_commands.h"
#include "data/files/read_any.h"
#include "lang/command.h"
#include "lang/scanning.h"
#include "output/number_format.h"
#include "output/text_table.h"
#include "session/data_tables.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::data {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtension = ".dta";
constexpr int kNameWidth = 15;

// Compares the exact case, so a file ending in ".DTA" is not treated as an example.
bool ends_with_extension(std::string_view name) {
    return name.size() >= kExtension.size() &&
           name.substr(name.size() - kExtension.size()) == kExtension;
}

// A name without an entry gives an empty description, and listing then shows the bare name.
std::string description_of(std::string_view name) {
    for (const SampleDataset& dataset : DATASETS)
        if (dataset.name == name) return dataset.description;
    return "";
}

// The example datasets: the names of the .dta files in the folder, sorted.
std::vector<std::string> example_names(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return found;
    // The overloads that take an error code do not throw for file system errors: a folder that
    // cannot be opened gives an empty list, and a failure midway ends the loop with the names
    // found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Kept apart from the loop's error code, so an entry whose type cannot be read is skipped
        // without ending the scan.
        std::error_code kind;
        if (ends_with_extension(name) && it->is_regular_file(kind))
            found.push_back(name.substr(0, name.size() - kExtension.size()));
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string listing(const std::string& folder) {
    const std::string none = "(no example datasets are installed)";
    const std::vector<std::string> found = example_names(folder);
    if (found.empty()) return none;
    std::string out;
    for (const std::string& name : found) {
        const std::string line = output::left_align(name, kNameWidth) + description_of(name);
        if (!out.empty()) out += "\n";
        // Strips the padding left after a name that has no description.
        out += text::py_rstrip(line);
    }
    return out;
}

}  // namespace

std::string datasets_dir() {
    return resource_folder("datasets");
}

std::string do_sysuse(Session& session, const Command& command) {
    refuse_unused(command, "sysuse");
    const std::string folder = datasets_dir();
    const std::string name(text::py_strip(strip_quotes(command.body)));
    if (name.empty() || name == "dir") return listing(folder);

    // Only a dataset `sysuse dir` lists: never a path that leads out of the folder.
    const std::string stem =
        ends_with_extension(name) ? name.substr(0, name.size() - kExtension.size()) : name;
    // Both "quob.sample01" and "quob.sample01.dta" reach this point as the same stem. Since it
    // must equal a listed file name, text such as "../other" finds no match.
    const std::vector<std::string> examples = example_names(folder);
    if (std::find(examples.begin(), examples.end(), stem) == examples.end())
        throw StataError("example dataset " + name + " not found; try `sysuse dir`");
    // The extension is appended as text because the names contain a dot themselves; replacing the
    // extension of "quob.sample01" would give "quob.dta".
    const std::string path = (fs::path(folder) / (stem + std::string(kExtension))).string();
    if (session.df && !command.has("clear"))
        throw StataError("no; dataset in memory has changed since last saved (add , clear)");

    DataFileRead read = read_any(path);
    // Counted here because the next statement moves the frame away.
    const size_t rows = read.frame.nrows();
    replace_dataset(session, std::move(read.frame), path, std::move(read.variable_labels),
                    std::move(read.value_labels));
    if (const std::optional<std::string> call = equivalents::read_calls(path).pandas)
        session.note("df = " + *call);
    return "(" + output::counted(static_cast<long long>(rows)) + " observations read from " +
           fs::path(path).filename().string() + ")";
}

}  // namespace quobel::data
