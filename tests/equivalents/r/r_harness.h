#pragma once
// Running printed R in a real R. Cases are gathered into one batch and handed to
// /usr/bin/Rscript in a single run (starting R and its packages costs about a second, so one
// run per case would not do). Each case starts from a fresh data frame `df` read with haven
// from a fixture file, runs its preamble and then its statements one by one, each handed to R
// by itself, and sends back what the comparison needs as one line of JSON.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "equivalents/r_text.h"
#include "equivalents/r_wrap.h"
#include "frame/date_numbers.h"
#include "frame/frame.h"
#include "io/json/json_parse.h"

extern char** environ;

namespace quobel::rtest {

inline const char* const RSCRIPT = "/usr/bin/Rscript";

// What R is asked to send back after a case's statements.
enum class Want {
    Frame,    // the data frame df: its names and its columns
    Value,    // the value of the last statement, as a vector
    Parse,    // nothing run: only that each statement reads the same once wrapped
    Numbers,  // the groups of numbers an R expression over the case's objects gives
};

struct RCase {
    std::string fixture;                // a .dta file read into df before anything else
    std::vector<std::string> preamble;  // library lines and definitions, run as one text
    std::vector<std::string> body;      // statements, each run by itself
    Want want = Want::Frame;
    // For Want::Numbers: an R expression evaluated after the statements, where `.value` is the
    // last statement's value and `.values` the list of every statement's value. It gives a list of
    // groups (a vector or a matrix each; a single vector or matrix is one group), each row of a
    // group one row of numbers.
    std::string numbers;
};

struct ROutcome {
    std::optional<std::string> error;  // R's message when the case failed in R
    io::json::Value value;  // {"names": [...], "columns": [[...], ...]} or {"value": [...]}
};

struct RBatch {
    std::string version;  // "4.2.2", as R reports itself
    std::vector<ROutcome> outcomes;
    std::string messages;  // what R wrote to its error stream
};

// A folder of its own under the system's temporary folder, removed with the object.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quobel-r-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::string r_vector(const std::vector<std::string>& texts) {
    std::vector<std::string> literals;
    for (const std::string& text : texts) literals.push_back(equivalents::quoted(text));
    return "c(" + equivalents::joined(literals) + ")";
}

inline std::string want_word(Want want) {
    switch (want) {
        case Want::Frame:
            return "\"frame\"";
        case Want::Value:
            return "\"value\"";
        case Want::Numbers:
            return "\"numbers\"";
        case Want::Parse:
            break;
    }
    return "\"parse\"";
}

// Each statement as the R block lays it out, its wrapped lines joined by line breaks: the
// harness checks that R reads the laid-out form as the statement itself.
inline std::vector<std::string> wrapped_statements(const std::vector<std::string>& body) {
    std::vector<std::string> wrapped;
    for (const std::string& statement : body) {
        std::string lines;
        for (const std::string& line : equivalents::wrap(statement))
            lines += (lines.empty() ? "" : "\n") + line;
        wrapped.push_back(lines);
    }
    return wrapped;
}

// The R helpers every script sends its answers through: .emit(id, value) writes one line
// "@@id JSON"; .plain and .kind give a column's values and kind for the comparison.
inline std::string answer_helpers() {
    return R"R(options(warn = 1, width = 200)
.emit <- function(id, value) {
  cat("@@", id, " ", jsonlite::toJSON(value, digits = NA, na = "null"), "\n", sep = "")
}
.plain <- function(column) {
  if (is.factor(column)) return(as.character(column))
  # Dates as the command language's numbers: days (date-times milliseconds) since 1960.
  if (inherits(column, "Date")) column <- as.numeric(column - as.Date("1960-01-01"))
  if (inherits(column, "POSIXct"))
    column <- round(as.numeric(difftime(column, as.POSIXct("1960-01-01", tz = "UTC"),
                                        units = "secs")) * 1000, 3)
  column <- as.vector(haven::zap_labels(column))
  # Numbers go as text of 17 digits, so that Inf and -Inf stay apart from NA.
  if (is.numeric(column)) return(ifelse(is.na(column), NA, sprintf("%.17g", column)))
  column
}
.kind <- function(column) {
  if (is.logical(column)) "logical"
  else if (is.numeric(column) || inherits(column, c("Date", "POSIXct"))) "number"
  else "text"
}
)R";
}

// The script of a batch. Statements reach R as string literals, so nothing in them is read
// as part of the script itself.
inline std::string batch_script(const std::vector<RCase>& cases) {
    std::string script = answer_helpers() + R"R(.rows <- function(x) {
  x <- as.matrix(x)
  list(names = if (is.null(rownames(x))) character(0) else rownames(x),
       rows = lapply(seq_len(nrow(x)), function(i) sprintf("%.17g", as.numeric(x[i, ]))))
}
.run <- function(id, fixture, preamble, body, wrapped, want, numbers = "") {
  tryCatch({
    env <- new.env(parent = globalenv())
    if (want == "parse") {
      for (i in seq_along(body))
        if (!identical(parse(text = body[i], keep.source = FALSE),
                       parse(text = wrapped[i], keep.source = FALSE)))
          stop("statement ", i, " reads differently once wrapped")
      return(.emit(id, list(value = list())))
    }
    env$df <- haven::read_dta(fixture)
    for (expr in parse(text = paste(preamble, collapse = "\n"), keep.source = FALSE))
      suppressPackageStartupMessages(eval(expr, envir = env))
    value <- NULL
    values <- list()
    for (i in seq_along(body)) {
      whole <- parse(text = body[i], keep.source = FALSE)
      laid_out <- parse(text = wrapped[i], keep.source = FALSE)
      if (length(whole) != 1) stop("statement ", i, " is not one R statement")
      if (!identical(whole, laid_out))
        stop("statement ", i, " reads differently once wrapped")
      value <- withVisible(eval(whole[[1]], envir = env))$value
      values[i] <- list(value)
    }
    if (want == "numbers") {
      env$.value <- value
      env$.values <- values
      got <- eval(parse(text = numbers, keep.source = FALSE)[[1]], envir = env)
      if (!is.list(got) || is.data.frame(got)) got <- list(got)
      return(.emit(id, list(groups = lapply(got, .rows))))
    }
    if (want == "frame") {
      df <- as.data.frame(env$df)
      .emit(id, list(names = names(df), kinds = unname(vapply(df, .kind, "")),
                     columns = unname(lapply(df, .plain))))
    } else {
      .emit(id, list(kind = .kind(value), value = .plain(value)))
    }
  }, error = function(e) {
    cat("@@", id, " ERROR ", gsub("[\r\n]+", " ", conditionMessage(e)), "\n", sep = "")
  })
}
cat("@@version ", R.version$major, ".", R.version$minor, "\n", sep = "")
)R";
    for (size_t i = 0; i < cases.size(); ++i) {
        const RCase& c = cases[i];
        script += ".run(" + std::to_string(i) + ", " + equivalents::quoted(c.fixture) + ", " +
                  r_vector(c.preamble) + ", " + r_vector(c.body) + ", " +
                  r_vector(wrapped_statements(c.body)) + ", " + want_word(c.want) + ", " +
                  equivalents::quoted(c.numbers) + ")\n";
    }
    return script;
}

inline std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the script with Rscript under LC_ALL=C.UTF-8; its output and error streams go to files.
// Throws when R is not installed where the project's set-up puts it.
inline int run_rscript(const ScratchFolder& folder, const std::string& script, std::string& out,
                       std::string& err) {
    if (access(RSCRIPT, X_OK) != 0)
        throw std::runtime_error(std::string(RSCRIPT) + " is missing: run scripts/setup");
    const std::string script_path = folder.file("batch.R");
    std::ofstream(script_path, std::ios::binary) << script;
    const std::string out_path = folder.file("out.txt");
    const std::string err_path = folder.file("err.txt");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
    for (char** entry = environ; *entry; ++entry)
        if (!std::string_view(*entry).starts_with("LC_ALL=")) environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = RSCRIPT, vanilla = "--vanilla";
    std::vector<char*> argv = {program.data(), vanilla.data(),
                               const_cast<char*>(script_path.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, RSCRIPT, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("could not start Rscript: run scripts/setup");
    int status = 0;
    waitpid(child, &status, 0);
    out = read_whole(out_path);
    err = read_whole(err_path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs every case in one R process.
inline RBatch run_in_r(const std::vector<RCase>& cases) {
    const ScratchFolder folder;
    std::string out, err;
    const int status = run_rscript(folder, batch_script(cases), out, err);
    if (status != 0)
        throw std::runtime_error("Rscript stopped with status " + std::to_string(status) + ": " +
                                 err);
    RBatch batch;
    batch.messages = err;
    batch.outcomes.resize(cases.size());
    std::vector<bool> seen(cases.size(), false);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("@@")) continue;
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string id = line.substr(2, space - 2);
        const std::string rest = line.substr(space + 1);
        if (id == "version") {
            batch.version = rest;
            continue;
        }
        const size_t index = std::stoul(id);
        if (index >= cases.size()) continue;
        seen[index] = true;
        if (rest.starts_with("ERROR "))
            batch.outcomes[index].error = rest.substr(6);
        else
            batch.outcomes[index].value = io::json::parse(rest);
    }
    for (size_t i = 0; i < cases.size(); ++i)
        if (!seen[i]) batch.outcomes[i].error = "R sent nothing back";
    return batch;
}

// ---- comparison with Quobel's values

inline bool numbers_agree(double quobel, double r) {
    if (quobel == r) return true;
    return std::fabs(quobel - r) <= 1e-9 * std::max(std::fabs(quobel), std::fabs(r));
}

// One value R sent back as a number, if it is one: a number R wrote as text ("Inf" and "NaN"
// included), or true and false as 1 and 0.
inline std::optional<double> r_number(const io::json::Value& value) {
    if (value.is_int()) return static_cast<double>(std::get<int64_t>(value.data));
    if (value.is_float()) return std::get<double>(value.data);
    if (value.is_bool()) return std::get<bool>(value.data) ? 1.0 : 0.0;
    if (value.is_string() && !value.string().empty()) {
        char* end = nullptr;
        const double number = std::strtod(value.string().c_str(), &end);
        if (*end == '\0') return number;
    }
    return std::nullopt;
}

inline std::string shown(const io::json::Value& value) {
    if (value.is_null()) return "NA";
    if (value.is_string()) return "\"" + value.string() + "\"";
    if (const auto number = r_number(value)) {
        std::ostringstream text;
        text.precision(17);
        text << *number;
        return text.str();
    }
    return "(a nested value)";
}

// A cell of a column that reads as numbers, a date as the command language's number.
inline double quobel_number(const Column& column, size_t row) {
    if (column.kind() == Kind::Datetime) {
        const Datetimes& dates = column.datetime_values();
        return date_number(dates.values[row], date_unit(dates));
    }
    return column.number(row);
}

// "" when the cell agrees with R's value in a column of R's kind ("number", "logical" or
// "text"), else what differs. A missing text and the empty text are one value, as in a .dta
// file; R's NaN is a missing number, as R's is.na() says.
inline std::string cell_difference(const Column& column, size_t row, const std::string& r_kind,
                                   const io::json::Value& r) {
    const Cell cell = column.cell(row);
    const bool quobel_text =
        cell.tag == CellTag::Text ||
        (cell.is_missing() && column.kind() == Kind::Object && r_kind == "text");
    if (r_kind == "text") {
        if (!quobel_text) return "R has text " + shown(r) + " where Quobel has a number";
        const std::string text = cell.tag == CellTag::Text ? cell.text : "";
        if ((r.is_null() && text.empty()) || (r.is_string() && r.string() == text)) return "";
        return "Quobel has \"" + text + "\", R " + shown(r);
    }
    if (cell.tag == CellTag::Text) return "R has a number where Quobel has \"" + cell.text + "\"";
    const std::optional<double> number = r_number(r);
    const bool r_missing = r.is_null() || (number && std::isnan(*number));
    if (cell.is_missing()) {
        if (r_missing) return "";
        return "Quobel has a missing value, R " + shown(r);
    }
    const double quobel = column.kind() == Kind::Object
                              ? (cell.tag == CellTag::Int    ? static_cast<double>(cell.int_value)
                                 : cell.tag == CellTag::Bool ? cell.bool_value
                                                             : cell.float_value)
                              : quobel_number(column, row);
    if (number && !r_missing && numbers_agree(quobel, *number)) return "";
    std::ostringstream text;
    text.precision(17);
    text << "Quobel has " << quobel << ", R " << shown(r);
    return text.str();
}

inline const io::json::Value* member(const io::json::Value& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    for (const auto& entry : object.object())
        if (entry.key == key) return &entry.value;
    return nullptr;
}

inline std::vector<std::string> texts_of(const io::json::Value* array) {
    std::vector<std::string> texts;
    if (array && array->is_array())
        for (const auto& item : array->array())
            texts.push_back(item.is_string() ? item.string() : "?");
    return texts;
}

// "" when R's data frame holds Quobel's dataset (names, order, values), else the first
// difference. Columns named in `aside` are left out on Quobel's side.
inline std::string frame_difference(const io::json::Value& r, const Frame& frame,
                                    const std::vector<std::string>& aside = {}) {
    const io::json::Value* columns = member(r, "columns");
    if (!columns || !columns->is_array()) return "R sent no data frame";
    const std::vector<std::string> r_names = texts_of(member(r, "names"));
    const std::vector<std::string> kinds = texts_of(member(r, "kinds"));
    std::vector<std::string> names;
    for (const std::string& name : frame.names())
        if (std::find(aside.begin(), aside.end(), name) == aside.end()) names.push_back(name);
    if (r_names != names)
        return "columns differ: R has " + equivalents::joined(r_names) + "; Quobel has " +
               equivalents::joined(names);
    for (size_t c = 0; c < names.size(); ++c) {
        const io::json::Value& values = columns->array()[c];
        const Column& column = frame.column(names[c]);
        if (!values.is_array()) return "column " + names[c] + " is not a vector in R";
        if (values.array().size() != frame.nrows())
            return "R has " + std::to_string(values.array().size()) + " rows, Quobel " +
                   std::to_string(frame.nrows());
        for (size_t row = 0; row < frame.nrows(); ++row) {
            const std::string difference =
                cell_difference(column, row, kinds.at(c), values.array()[row]);
            if (!difference.empty())
                return "column " + names[c] + ", row " + std::to_string(row + 1) + ": " +
                       difference;
        }
    }
    return "";
}

// One cell as text for comparing rows as a multiset: numbers to 12 significant digits, a
// missing text as the empty text.
inline std::string cell_key(const Column& column, size_t row) {
    const Cell cell = column.cell(row);
    if (cell.tag == CellTag::Text) return "t:" + cell.text;
    if (cell.is_missing()) return column.kind() == Kind::Object ? "t:" : "NA";
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", quobel_number(column, row));
    return text;
}

inline std::string r_cell_key(const std::string& kind, const io::json::Value& value) {
    if (kind == "text") return "t:" + (value.is_string() ? value.string() : "");
    const std::optional<double> number = r_number(value);
    if (!number || std::isnan(*number)) return "NA";
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", *number);
    return text;
}

// "" when R's data frame and Quobel's dataset hold the same rows in any order over R's
// columns, Quobel's columns in `aside` left out, else what differs.
inline std::string rows_difference(const io::json::Value& r, const Frame& frame,
                                   const std::vector<std::string>& aside) {
    const io::json::Value* columns = member(r, "columns");
    if (!columns || !columns->is_array()) return "R sent no data frame";
    const std::vector<std::string> names = texts_of(member(r, "names"));
    const std::vector<std::string> kinds = texts_of(member(r, "kinds"));
    std::vector<std::string> quobel_names;
    for (const std::string& name : frame.names())
        if (std::find(aside.begin(), aside.end(), name) == aside.end())
            quobel_names.push_back(name);
    std::vector<std::string> sorted_r = names, sorted_quobel = quobel_names;
    std::sort(sorted_r.begin(), sorted_r.end());
    std::sort(sorted_quobel.begin(), sorted_quobel.end());
    if (sorted_r != sorted_quobel)
        return "columns differ: R has " + equivalents::joined(names) + "; Quobel has " +
               equivalents::joined(quobel_names);
    std::vector<std::string> r_rows, quobel_rows;
    const size_t r_count = names.empty() ? 0 : columns->array()[0].array().size();
    for (size_t row = 0; row < r_count; ++row) {
        std::string key;
        for (size_t c = 0; c < names.size(); ++c)
            key += r_cell_key(kinds.at(c), columns->array()[c].array().at(row)) + "|";
        r_rows.push_back(key);
    }
    for (size_t row = 0; row < frame.nrows(); ++row) {
        std::string key;
        for (const std::string& name : names) key += cell_key(frame.column(name), row) + "|";
        quobel_rows.push_back(key);
    }
    std::sort(r_rows.begin(), r_rows.end());
    std::sort(quobel_rows.begin(), quobel_rows.end());
    if (r_rows == quobel_rows) return "";
    for (size_t i = 0; i < std::min(r_rows.size(), quobel_rows.size()); ++i)
        if (r_rows[i] != quobel_rows[i])
            return "rows differ: R has " + r_rows[i] + " where Quobel has " + quobel_rows[i];
    return "R has " + std::to_string(r_rows.size()) + " rows, Quobel " +
           std::to_string(quobel_rows.size());
}

// The vector R sent back for a Want::Value case.
inline io::json::Array r_value(const io::json::Value& r) {
    if (r.is_object())
        for (const auto& member : r.object())
            if (member.key == "value" && member.value.is_array()) return member.value.array();
    return {};
}

}  // namespace quobel::rtest
