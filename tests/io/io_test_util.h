#pragma once
// Helpers of the file-format tests: a scratch folder, a compact text of a frame and of the
// labels a file carries.

#include <filesystem>
#include <fstream>
#include <string>

#include "frame/frame.h"
#include "io/cell_text.h"
#include "io/data_file.h"

namespace quobel::io::testing {

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quobel-io-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out << bytes;
        return file(name);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// "a:int64=1,2 b:object=x,NA": each column's name, kind and cells; missing cells are NA,
// object cells that are not texts carry a mark (#1 an integer, #2.5 a float, #True a bool).
inline std::string frame_text(const Frame& frame) {
    std::string out;
    for (size_t c = 0; c < frame.ncols(); ++c) {
        const Column& column = frame.column(c);
        if (c > 0) out += ' ';
        out += frame.name(c) + ":" + std::string(kind_name(column.kind())) + "=";
        CellText text(column);
        for (size_t r = 0; r < frame.nrows(); ++r) {
            if (r > 0) out += ',';
            if (column.is_missing(r)) {
                out += "NA";
                continue;
            }
            if (column.kind() == Kind::Object && !column.objects().is_text(r)) out += '#';
            out += text.text(r);
        }
    }
    return out;
}

// "a=Age; g{1:one;'.a':refused;}": the variable labels, then each column's value labels
// (integer values bare, float values after #, texts quoted).
inline std::string labels_text(const DataFile& file) {
    std::string out;
    for (const auto& [name, label] : file.variable_labels) out += name + "=" + label + ";";
    for (const auto& [name, labels] : file.value_labels) {
        out += " " + name + "{";
        for (const ValueLabel& entry : labels) {
            const Cell& v = entry.value;
            out += v.tag == CellTag::Text  ? "'" + v.text + "'"
                   : v.tag == CellTag::Int ? std::to_string(v.int_value)
                                           : "#" + std::to_string(v.float_value);
            out += ":" + entry.label + ";";
        }
        out += "}";
    }
    return out;
}

}  // namespace quobel::io::testing
