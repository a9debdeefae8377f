/*
 * Turns a path into a frame plus whatever labels and notes its format carries. The path is first
 * settled to something that exists, and its ending then picks one reader. Stata and SPSS files
 * come back with labels in the reader's form, which are reshaped into the session's form before
 * they are handed on, while the other formats leave both label maps empty.
 */
#include "data/files/read_any.h"

#include <cmath>

#include "data/files/file_paths.h"
#include "io/csv/csv_read.h"
#include "io/json/json_table.h"
#include "io/parquet/parquet.h"
#include "io/stata_spss/stata_spss.h"

namespace quobel::data {

namespace {

// Rekeys each column's labels by number or text. Int, Float and Bool cells all become a double, so
// 1, 1.0 and true share one key and the later entry wins.
std::map<std::string, ValueLabels> session_labels(const io::ValueLabels& labels) {
    std::map<std::string, ValueLabels> out;
    for (const auto& [column, entries] : labels) {
        ValueLabels& target = out[column];
        for (const io::ValueLabel& entry : entries) {
            const Cell& v = entry.value;
            switch (v.tag) {
                case CellTag::Text:
                    target[LabelValue(v.text)] = entry.label;
                    break;
                case CellTag::Int:
                    target[LabelValue(static_cast<double>(v.int_value))] = entry.label;
                    break;
                case CellTag::Float:
                    // NaN does not compare equal to itself, so a label stored under it could not
                    // be looked up again; it is dropped, as Missing is below.
                    if (!std::isnan(v.float_value)) target[LabelValue(v.float_value)] = entry.label;
                    break;
                case CellTag::Bool:
                    target[LabelValue(v.bool_value ? 1.0 : 0.0)] = entry.label;
                    break;
                case CellTag::Missing:
                    break;
            }
        }
    }
    return out;
}

DataFileRead with_labels(io::DataFile file) {
    DataFileRead out{
        std::move(file.frame), {}, session_labels(file.value_labels), std::move(file.notes)};
    // Columns with an empty label get no entry, which keeps the map to labelled columns.
    for (auto& [column, label] : file.variable_labels)
        if (!label.empty()) out.variable_labels[column] = std::move(label);
    return out;
}

}  // namespace

std::optional<std::string> existing_data_path(const std::string& path) {
    // An exact match wins: with both "survey" and "survey.dta" present, "survey" is returned, and
    // read_any then refuses it for lack of a known ending.
    if (exists_at(path)) return path;
    if (exists_at(path + ".dta")) return path + ".dta";
    return std::nullopt;
}

JsonFileRead read_json_file(const std::string& path, const std::optional<std::string>& group) {
    try {
        io::json::JsonRead read = io::json::read(expand_home(path), group);
        return {std::move(read.frame), std::move(read.note)};
    } catch (const io::json::JsonShapeError& shape) {
        throw StataError(shape.what());
    }
}

DataFileRead read_any(const std::string& typed) {
    const std::optional<std::string> found = existing_data_path(typed);
    if (!found) throw StataError("file " + typed + " not found");
    const std::string& path = *found;
    // Only the readers get the expanded path; messages keep the form the user typed. The
    // lower-case copy serves the ending tests alone, since a file system may tell cases apart.
    const std::string file = expand_home(path);
    const std::string lower = lower_ascii(path);
    if (ends_with(lower, ".dta")) return with_labels(io::stata_spss::read_dta(file));
    if (ends_with(lower, ".sav")) return with_labels(io::stata_spss::read_sav(file));
    if (ends_with(lower, ".parquet")) {
        DataFileRead read;
        read.frame = read_parquet(file, &read.notes);
        return read;
    }
    if (ends_with(lower, ".csv") || ends_with(lower, ".txt"))
        return {io::csv::read_csv(file, io::csv::Separator::literal(",")), {}, {}, {}};
    if (ends_with(lower, ".tsv"))
        return {io::csv::read_csv(file, io::csv::Separator::literal("\t")), {}, {}, {}};
    if (ends_with(lower, ".json") || ends_with(lower, ".jsonl") || ends_with(lower, ".ndjson"))
        return {read_json_file(path).frame, {}, {}, {}};
    throw StataError("do not know how to read " + base_name(path));
}

}  // namespace quobel::data
