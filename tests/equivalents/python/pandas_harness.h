#pragma once
// The pandas-equivalent harness: a case is a few command lines on a small data file. They run
// in a Session with `set show python on`, after `use` of the file; the printed pandas blocks,
// the one `use` printed first, then run in Debian's Python with pandas (run_blocks.py), and
// the DataFrame they leave must be Quobel's dataset: the same columns, numbers equal to 1e-12,
// the same missing cells, text where Quobel has text. A printed line marked "# approximately:"
// is allowed to differ, and the case names exactly the lines it expects to be marked. A case
// about a statistic also names a Python expression over what the blocks left (`_` is the value
// the last block ends with) and the same numbers as Quobel gives them.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "estimation/coef_table.h"
#include "frame/frame.h"
#include "io/json/json_parse.h"
#include "session/session.h"

namespace quobel::testing::pandas {

namespace fs = std::filesystem;

inline constexpr const char* kPython = "/usr/bin/python3";
inline constexpr const char* kHeader = "--- equivalent pandas ---";
inline constexpr const char* kApproximate = "# approximately:";

struct Case {
    std::string name;                           // the test's name
    std::string data;                           // a file of tests/equivalents/python/fixtures
    std::vector<std::string> lines;             // the command lines, run in that folder's copy
    std::vector<std::string> approximate = {};  // beginnings of the lines marked approximate
    std::vector<std::string> unchecked = {};    // columns those lines leave different ("*": all)
    std::vector<std::string> before = {};       // settings made before the lines, unshown
    // A Python expression whose value, flattened, is the numbers the lines give in pandas, and
    // the same numbers from the session after the lines (its stored results, say).
    std::string numbers = "";
    std::function<std::vector<double>(Session&, const std::string& printed)> quobel = {};
    double relative = 1e-9;  // how closely the numbers must agree
};

inline void PrintTo(const Case& test, std::ostream* out) {
    *out << test.name;
}

inline std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

inline fs::path harness_folder() {
    return fs::path(QUOBEL_TEST_DATA) / "equivalents" / "python";
}

// A shell word for one of our own paths (never user text).
inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Ran {
    int status = -1;
    std::string output;  // stdout and stderr together
};

inline Ran run_shell(const std::string& command) {
    Ran ran;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return ran;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) ran.output.append(buffer, got);
    const int status = ::pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// Why the harness cannot run, or nothing when /usr/bin/python3 has pandas 1.5.
inline std::optional<std::string> python_unavailable() {
    const std::string fix = "; run scripts/setup to install Debian's python3-pandas";
    if (::access(kPython, X_OK) != 0) return std::string(kPython) + " is missing" + fix;
    const Ran ran =
        run_shell(std::string(kPython) + " -c 'import pandas; print(pandas.__version__)'");
    if (ran.status != 0) return std::string(kPython) + " cannot import pandas" + fix;
    if (!ran.output.starts_with("1.5.")) return "pandas " + ran.output + " is not 1.5" + fix;
    return std::nullopt;
}

// A copy of the fixtures in a fresh folder that the session works in; the working directory
// goes back when the case ends.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& name) {
        path_ = fs::temp_directory_path() /
                ("quobel-pandas-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(path_);
        fs::create_directories(path_);
        fs::copy(harness_folder() / "fixtures", path_, fs::copy_options::recursive);
        previous_ = fs::current_path();
        fs::current_path(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
    fs::path previous_;
};

// The lines of the "equivalent pandas" block of a command's output (empty when there is none).
inline std::vector<std::string> pandas_block(const std::string& output) {
    std::vector<std::string> lines;
    const size_t header = output.find(std::string("\n") + kHeader + "\n");
    if (header == std::string::npos) return lines;
    std::istringstream rest(output.substr(header + std::string(kHeader).size() + 2));
    std::string line;
    while (std::getline(rest, line)) {
        if (line.starts_with("--- ")) break;
        lines.push_back(line.starts_with("    ") ? line.substr(4) : line);
    }
    return lines;
}

// The lines that follow a "# approximately:" comment.
inline std::vector<std::string> marked_lines(const std::vector<std::string>& block) {
    std::vector<std::string> marked;
    for (size_t i = 0; i + 1 < block.size(); ++i) {
        const std::string& line = block[i];
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos &&
            line.compare(start, std::string(kApproximate).size(), kApproximate) == 0)
            marked.push_back(block[i + 1].substr(block[i + 1].find_first_not_of(' ')));
    }
    return marked;
}

inline std::string kind_family(std::string_view kind) {
    if (kind == "object" || kind == "string") return "text";
    if (kind.starts_with("datetime")) return "date-time";
    if (kind == "category") return "category";
    return "number";
}

inline std::string cell_text(const io::json::Value& value) {
    if (value.is_null()) return "missing";
    if (value.is_string()) return "\"" + value.string() + "\"";
    if (value.is_bool()) return std::get<bool>(value.data) ? "True" : "False";
    if (value.is_int()) return std::to_string(std::get<int64_t>(value.data));
    if (value.is_float()) {
        std::ostringstream out;
        out.precision(17);
        out << std::get<double>(value.data);
        return out.str();
    }
    return "?";
}

inline std::string cell_text(const Cell& cell) {
    switch (cell.tag) {
        case CellTag::Missing:
            return "missing";
        case CellTag::Text:
            return "\"" + cell.text + "\"";
        case CellTag::Bool:
            return cell.bool_value ? "True" : "False";
        case CellTag::Int:
            return std::to_string(cell.int_value);
        case CellTag::Float: {
            if (std::isnan(cell.float_value)) return "missing";
            std::ostringstream out;
            out.precision(17);
            out << cell.float_value;
            return out.str();
        }
    }
    return "?";
}

inline std::optional<double> number_of(const io::json::Value& value) {
    if (value.is_int()) return static_cast<double>(std::get<int64_t>(value.data));
    if (value.is_float()) return std::get<double>(value.data);
    if (value.is_bool()) return std::get<bool>(value.data) ? 1.0 : 0.0;
    return std::nullopt;
}

inline std::optional<double> number_of(const Cell& cell) {
    if (cell.tag == CellTag::Int) return static_cast<double>(cell.int_value);
    if (cell.tag == CellTag::Float) return cell.float_value;
    if (cell.tag == CellTag::Bool) return cell.bool_value ? 1.0 : 0.0;
    return std::nullopt;
}

// Whether a pandas cell and a Quobel cell hold the same value: both missing, the same text,
// or numbers that agree to 1e-12 (relative above 1). A float32 column is compared with the
// pandas number rounded to float32, since that is only a difference of storage.
inline bool same_cell(const io::json::Value& theirs, const Cell& ours, bool ours_float32) {
    if (theirs.is_null() || ours.is_missing()) return theirs.is_null() && ours.is_missing();
    if (theirs.is_string() || ours.tag == CellTag::Text)
        return theirs.is_string() && ours.tag == CellTag::Text && theirs.string() == ours.text;
    const std::optional<double> a = number_of(theirs), b = number_of(ours);
    if (!a || !b) return false;
    double expected = *a;
    if (ours_float32) expected = static_cast<float>(expected);
    if (std::isinf(expected) || std::isinf(*b)) return expected == *b;
    return std::fabs(expected - *b) <= 1e-12 * std::max(1.0, std::fabs(expected));
}

// Every way the DataFrame pandas left differs from Quobel's dataset, one line each.
inline std::vector<std::string> differences(const io::json::Value& theirs, const Frame& ours,
                                            const std::vector<std::string>& unchecked) {
    std::vector<std::string> found;
    std::vector<std::string> their_names;
    for (const io::json::Value& column : theirs.object().at(1).value.array())
        their_names.push_back(column.object().at(0).value.string());
    if (their_names != ours.names()) {
        std::string a, b;
        for (const std::string& name : their_names) a += " " + name;
        for (const std::string& name : ours.names()) b += " " + name;
        found.push_back("columns: pandas has" + a + "; Quobel has" + b);
        return found;
    }
    const size_t their_rows =
        static_cast<size_t>(std::get<int64_t>(theirs.object().at(0).value.data));
    if (their_rows != ours.nrows()) {
        found.push_back("rows: pandas has " + std::to_string(their_rows) + ", Quobel has " +
                        std::to_string(ours.nrows()));
        return found;
    }
    for (const io::json::Value& column : theirs.object().at(1).value.array()) {
        const io::json::Object& fields = column.object();
        const std::string& name = fields.at(0).value.string();
        if (std::find(unchecked.begin(), unchecked.end(), name) != unchecked.end()) continue;
        const std::string& dtype = fields.at(1).value.string();
        const Column& mine = ours.column(name);
        const std::string my_kind(kind_name(mine.kind()));
        if (kind_family(dtype) != kind_family(my_kind)) {
            found.push_back(name + ": pandas kind " + dtype + ", Quobel kind " + my_kind);
            continue;
        }
        const io::json::Array& cells = fields.at(2).value.array();
        for (size_t row = 0; row < cells.size(); ++row) {
            const Cell cell = mine.cell(row);
            if (!same_cell(cells[row], cell, mine.kind() == Kind::Float32))
                found.push_back(name + "[" + std::to_string(row) + "]: pandas " +
                                cell_text(cells[row]) + ", Quobel " + cell_text(cell));
        }
    }
    return found;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A stored result of the session, NaN when there is none or it is text.
inline double stored_number(const Session& session, std::string_view kind, std::string_view name) {
    const ResultMap* results = session.results.member(kind);
    if (!results) return NAN;
    const auto found = results->find(name);
    if (found == results->end() || !std::holds_alternative<double>(found->second)) return NAN;
    return std::get<double>(found->second);
}

// The same for several names.
inline std::vector<double> stored_numbers(const Session& session, std::string_view kind,
                                          const std::vector<std::string>& names) {
    std::vector<double> numbers;
    for (const std::string& name : names) numbers.push_back(stored_number(session, kind, name));
    return numbers;
}

// The last model's coefficients and their confidence limits, in its printed order (the
// constant last): every b, then every pair of limits.
inline std::vector<double> coefficients(const Session& session) {
    std::vector<double> numbers;
    if (!session.coef_table) return numbers;
    for (const CoefTerm& term : session.coef_table->terms) numbers.push_back(term.b);
    for (const CoefTerm& term : session.coef_table->terms) {
        numbers.push_back(term.lo);
        numbers.push_back(term.hi);
    }
    return numbers;
}

// The numbers of a printed table's rows, right of its " | " rule, the first `take` of each;
// the rows labelled Total are left out.
inline std::vector<double> printed_counts(const std::string& printed, size_t take) {
    std::vector<double> numbers;
    std::istringstream lines(printed.substr(0, printed.find("\n--- ")));
    for (std::string line; std::getline(lines, line);) {
        const size_t rule = line.find('|');
        if (rule == std::string::npos || line.starts_with("---")) continue;
        const std::string label = line.substr(0, rule);
        if (label.find("Total") != std::string::npos) continue;
        std::istringstream words(line.substr(rule + 1));
        size_t taken = 0;
        for (std::string word; taken < take && words >> word;) {
            if (word == "|") continue;
            std::erase(word, ',');
            char* end = nullptr;
            const double value = std::strtod(word.c_str(), &end);
            if (end == word.c_str() || *end != '\0') break;
            numbers.push_back(value);
            ++taken;
        }
    }
    return numbers;
}

// "" when pandas' numbers are Quobel's, else the first difference.
inline std::string numbers_difference(const io::json::Value& theirs,
                                      const std::vector<double>& ours, double relative) {
    const io::json::Value* found = nullptr;
    for (const auto& member : theirs.object())
        if (member.key == "numbers") found = &member.value;
    if (!found || !found->is_array()) return "pandas sent no numbers";
    const io::json::Array& numbers = found->array();
    if (numbers.size() != ours.size())
        return "pandas gives " + std::to_string(numbers.size()) + " numbers, Quobel " +
               std::to_string(ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        const std::optional<double> pandas =
            numbers[i].is_null() ? std::optional<double>(NAN) : number_of(numbers[i]);
        if (!pandas) return "number " + std::to_string(i + 1) + " is no number in pandas";
        const bool same = (std::isnan(*pandas) && std::isnan(ours[i])) || *pandas == ours[i] ||
                          std::fabs(*pandas - ours[i]) <=
                              relative * std::max(std::fabs(*pandas), std::fabs(ours[i]));
        if (!same) {
            std::ostringstream text;
            text.precision(15);
            text << "number " << i + 1 << ": pandas " << *pandas << ", Quobel " << ours[i];
            return text.str();
        }
    }
    return "";
}

// Runs one case and reports every fault as a test failure.
inline void check_case(const Case& test) {
    if (const std::optional<std::string> reason = python_unavailable()) FAIL() << *reason;
    ScratchFolder folder(test.name);

    Session session;
    session.run("set show python on");
    const std::string use_line = "use \"" + test.data + "\"";
    const std::vector<std::string> reading = pandas_block(session.run(use_line));
    ASSERT_FALSE(reading.empty()) << "`" << use_line << "` printed no pandas";
    std::string blocks = "#### block: " + use_line + "\n" + joined(reading);
    session.run("set show python off");
    for (const std::string& line : test.before) session.run(line);
    session.run("set show python on");
    std::vector<std::string> marked;
    std::string output;  // what the last line printed
    for (const std::string& line : test.lines) {
        try {
            output = session.run(line);
        } catch (const std::exception& failure) {
            FAIL() << "Quobel failed on `" << line << "`: " << failure.what();
        }
        const std::vector<std::string> block = pandas_block(output);
        EXPECT_FALSE(block.empty()) << "`" << line << "` printed no pandas:\n" << output;
        const std::vector<std::string> these = marked_lines(block);
        marked.insert(marked.end(), these.begin(), these.end());
        blocks += "#### block: " + line + "\n" + joined(block);
    }

    // Exactly the expected lines are marked approximate.
    std::vector<std::string> unexpected = marked;
    for (const std::string& beginning : test.approximate) {
        auto hit = std::find_if(unexpected.begin(), unexpected.end(),
                                [&](const std::string& l) { return l.starts_with(beginning); });
        if (hit == unexpected.end())
            ADD_FAILURE() << "no line beginning `" << beginning << "` is marked " << kApproximate
                          << "\n"
                          << blocks;
        else
            unexpected.erase(hit);
    }
    for (const std::string& line : unexpected)
        ADD_FAILURE() << "marked " << kApproximate << " but not expected to be: " << line;

    {
        std::ofstream out(folder.path() / "blocks.py");
        out << blocks;
    }
    std::string numbers_argument;
    if (!test.numbers.empty()) {
        std::ofstream(folder.path() / "numbers.py") << test.numbers;
        numbers_argument = " numbers.py";
    }
    const Ran ran = run_shell("cd " + quoted(folder.path().string()) + " && " + kPython + " " +
                              quoted((harness_folder() / "run_blocks.py").string()) +
                              " - blocks.py result.json" + numbers_argument);
    ASSERT_EQ(ran.status, 0) << ran.output << "\nthe blocks:\n" << blocks;

    std::ifstream in(folder.path() / "result.json");
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const io::json::Value theirs = io::json::parse(json);
    ASSERT_TRUE(session.df.has_value()) << "Quobel has no data after the case";
    if (test.quobel) {
        const std::string difference =
            numbers_difference(theirs, test.quobel(session, output), test.relative);
        EXPECT_TRUE(difference.empty()) << difference << "\nthe blocks:\n" << blocks;
    }
    if (test.unchecked == std::vector<std::string>{"*"}) return;  // the blocks ran; that is all
    const std::vector<std::string> found = differences(theirs, *session.df, test.unchecked);
    EXPECT_TRUE(found.empty()) << "pandas and Quobel differ:\n"
                               << joined(found) << "the blocks:\n"
                               << blocks;
}

}  // namespace quobel::testing::pandas
