#pragma once
// Comparison cases for commands whose result is a set of numbers (estimates and their errors,
// tests, survivor tables, decompositions) rather than a changed dataset. A case runs its
// commands in a fresh Session; their printed R runs in a real R on the same data, one after
// the other (the design line first, so its R is compared too); then named lists of numbers
// from both sides are set side by side. A number Quobel printed is compared to the digits it
// printed; a number Quobel keeps is compared closely.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_cases.h"
#include "r_harness.h"

namespace quobel::rtest {

// The commands whose R these cases compare; the dataset cases compare the others.
inline const std::set<std::string> SURVEY_SURVIVAL_NAMES = {
    "svyset",    "svy_mean", "svy_total", "svy_proportion", "svy_regress", "svy_tabulate",
    "svy_ratio", "stset",    "sts",       "stcox",          "tsdecomp",
};

// One of Quobel's numbers with how far R's may lie from it.
struct Number {
    double value = 0.0;
    double tolerance = 0.0;
};
using Numbers = std::map<std::string, std::vector<Number>>;

// A number Quobel keeps at full precision.
inline Number kept(double value) {
    return {value, 1e-6 * std::max(1.0, std::fabs(value))};
}

// A number read from Quobel's printed text: commas dropped, within half a unit of its last
// digit. "." is a missing number.
inline Number printed(std::string token) {
    std::string digits;
    for (const char c : token)
        if (c != ',') digits += c;
    if (digits == ".") return {NAN, 0.0};
    size_t used = 0;
    const double value = std::stod(digits, &used);
    if (used != digits.size()) throw std::runtime_error("not a number: " + token);
    const size_t exponent_at = digits.find_first_of("eE");
    const std::string mantissa = digits.substr(0, exponent_at);
    const int exponent =
        exponent_at == std::string::npos ? 0 : std::stoi(digits.substr(exponent_at + 1));
    const size_t point = mantissa.find('.');
    const int decimals = point == std::string::npos ? 0 : int(mantissa.size() - point - 1);
    const double unit = std::pow(10.0, exponent - decimals);
    return {value, 0.5 * unit * (1 + 1e-9) + 1e-12 * std::fabs(value)};
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> tokens_of(const std::string& text) {
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string token; in >> token;) tokens.push_back(token);
    return tokens;
}

inline bool is_number_text(const std::string& token) {
    if (token == ".") return true;
    try {
        printed(token);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The rows of an estimate table ("label | estimate  error  low  high"): estimates and errors.
inline Numbers estimate_rows(const std::string& output) {
    Numbers numbers;
    for (const std::string& line : lines_of(output)) {
        const size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        const std::vector<std::string> tokens = tokens_of(line.substr(bar + 1));
        if (tokens.size() < 2 || !is_number_text(tokens[0]) || !is_number_text(tokens[1])) continue;
        numbers["estimate"].push_back(printed(tokens[0]));
        numbers["se"].push_back(printed(tokens[1]));
    }
    return numbers;
}

// The cells of the first block of a two-way table, row by row, margins left out.
inline std::vector<Number> table_cells(const std::string& output) {
    std::vector<Number> cells;
    int rules = 0;
    for (const std::string& line : lines_of(output)) {
        if (line.find("-+-") != std::string::npos) {
            if (++rules == 2) break;
            continue;
        }
        if (rules != 1) continue;
        const size_t first = line.find('|');
        const size_t second = line.find('|', first + 1);
        for (const std::string& token : tokens_of(line.substr(first + 1, second - first - 1)))
            cells.push_back(printed(token));
    }
    return cells;
}

// The two numbers of "F(a, b)" in the design-based test line.
inline std::vector<Number> test_degrees(const std::string& output) {
    const size_t at = output.find("Design-based  F(");
    if (at == std::string::npos) return {};
    const size_t open = output.find('(', at), comma = output.find(',', at),
                 close = output.find(')', at);
    return {printed(output.substr(open + 1, comma - open - 1)),
            printed(output.substr(comma + 1, close - comma - 1))};
}

// The event rows of an sts list table: time, survivor, error and interval.
inline Numbers survivor_rows(const std::string& output) {
    Numbers numbers;
    for (const std::string& line : lines_of(output)) {
        const std::vector<std::string> tokens = tokens_of(line);
        if (tokens.size() != 8 || !is_number_text(tokens[0]) || !is_number_text(tokens[7]))
            continue;
        if (printed(tokens[2]).value == 0) continue;  // R lists the times with an event
        numbers["time"].push_back(printed(tokens[0]));
        numbers["surv"].push_back(printed(tokens[4]));
        numbers["se"].push_back(printed(tokens[5]));
        numbers["lower"].push_back(printed(tokens[6]));
        numbers["upper"].push_back(printed(tokens[7]));
    }
    return numbers;
}

// sts list with at(): every row of the table, with the number at risk at the start of its
// interval and the failures and losses in it.
inline Numbers survivor_at_rows(const std::string& output) {
    Numbers numbers;
    for (const std::string& line : lines_of(output)) {
        const std::vector<std::string> tokens = tokens_of(line);
        if (tokens.size() != 8 || !is_number_text(tokens[0]) || !is_number_text(tokens[7]))
            continue;
        numbers["time"].push_back(printed(tokens[0]));
        numbers["total"].push_back(printed(tokens[1]));
        numbers["fail"].push_back(printed(tokens[2]));
        numbers["lost"].push_back(printed(tokens[3]));
        numbers["surv"].push_back(printed(tokens[4]));
        numbers["se"].push_back(printed(tokens[5]));
        numbers["lower"].push_back(printed(tokens[6]));
        numbers["upper"].push_back(printed(tokens[7]));
    }
    return numbers;
}

// What the numbers of a case are, on both sides.
struct Reading {
    // R: a function of the list of the statements' values giving a named list of numbers.
    std::string r_function;
    // Quobel: the numbers under the same names, from the session and the printed result.
    std::function<Numbers(const Session&, const std::string&)> quobel;
};

struct EstimateCase {
    std::vector<std::string> setup;  // Quobel lines run before the data are saved for R
    std::vector<std::string> lines;  // the commands whose R is compared, in order
    Reading reading;                 // read after the last line
    // Quobel lines run once the data are read back, before the lines above (reading a file
    // resets the time-series settings, and survival commands need stset's columns); their R
    // is not run.
    std::vector<std::string> settings = {};
};

// R's numbers: a named list whose members are vectors of numbers as text of 17 digits.
inline std::string batch_of_numbers(const std::vector<RCase>& cases,
                                    const std::vector<std::string>& readers) {
    std::string script = R"R(options(warn = 1, width = 200)
.emit <- function(id, value) {
  cat("@@", id, " ", jsonlite::toJSON(value, digits = NA, na = "null"), "\n", sep = "")
}
.number <- function(x) {
  x <- as.numeric(unname(unlist(x)))
  ifelse(is.na(x), NA, sprintf("%.17g", x))
}
.run <- function(id, fixture, preamble, body, wrapped, reader) {
  tryCatch({
    options(survey.lonely.psu = "fail")
    env <- new.env(parent = globalenv())
    env$df <- haven::read_dta(fixture)
    for (expr in parse(text = paste(preamble, collapse = "\n"), keep.source = FALSE))
      suppressPackageStartupMessages(eval(expr, envir = env))
    values <- list()
    for (i in seq_along(body)) {
      whole <- parse(text = body[i], keep.source = FALSE)
      if (length(whole) != 1) stop("statement ", i, " is not one R statement")
      if (!identical(whole, parse(text = wrapped[i], keep.source = FALSE)))
        stop("statement ", i, " reads differently once wrapped")
      values[i] <- list(withVisible(eval(whole[[1]], envir = env))$value)
    }
    read <- eval(parse(text = reader, keep.source = FALSE)[[1]], envir = globalenv())
    .emit(id, lapply(read(values), .number))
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
                  r_vector(wrapped_statements(c.body)) + ", " + equivalents::quoted(readers[i]) +
                  ")\n";
    }
    return script;
}

struct PreparedEstimate {
    std::vector<std::string> names;  // the registry names whose R this case runs
    std::string failure;
    Numbers quobel;
    std::set<std::string> shapes;  // the shapes of its lines (r_shapes.h)
    RCase in_r;
};

inline PreparedEstimate prepare_estimate(const EstimateCase& c, const ScratchFolder& folder,
                                         size_t index) {
    PreparedEstimate ready;
    try {
        Session session;
        for (const std::string& setup : c.setup) session.run(setup);
        const std::string fixture = folder.file("estimate" + std::to_string(index) + ".dta");
        session.run("save " + equivalents::quoted(fixture) + ", replace");
        session.run("use " + equivalents::quoted(fixture) + ", clear");
        for (const std::string& line : c.settings) session.run(line);
        std::vector<std::string> preamble, body;
        std::string output;
        for (const std::string& line : c.lines) {
            const Command command = *parse_command(line);
            const std::string name = resolved_name(session, command);
            ready.names.push_back(name);
            output = session.run(line);
            const equivalents::RParts parts = equivalents::r_parts(name, command, session);
            if (!parts.preamble) {
                ready.failure = "no R for " + line + ": " + parts.body.front();
                return ready;
            }
            for (const std::string& statement : *parts.preamble)
                if (std::find(preamble.begin(), preamble.end(), statement) == preamble.end())
                    preamble.push_back(statement);
            body.insert(body.end(), parts.body.begin(), parts.body.end());
            ready.shapes.merge(equivalents::r_shapes(name, command, session, parts.body));
        }
        ready.quobel = c.reading.quobel(session, output);
        ready.in_r = {fixture, preamble, body, Want::Value};
    } catch (const std::exception& failure) {
        ready.failure = std::string("Quobel failed: ") + failure.what();
    }
    return ready;
}

inline std::string numbers_difference(const Numbers& quobel, const io::json::Value& r) {
    if (!r.is_object()) return "R sent no list of numbers";
    std::set<std::string> r_names;
    for (const auto& entry : r.object()) r_names.insert(entry.key);
    std::set<std::string> quobel_names;
    for (const auto& [name, values] : quobel) quobel_names.insert(name);
    if (r_names != quobel_names) return "the names of the numbers differ";
    for (const auto& entry : r.object()) {
        const std::vector<Number>& ours = quobel.at(entry.key);
        const io::json::Array r_values =
            entry.value.is_array() ? entry.value.array() : io::json::Array{entry.value};
        if (r_values.size() != ours.size())
            return entry.key + ": R has " + std::to_string(r_values.size()) + " numbers, Quobel " +
                   std::to_string(ours.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            const std::optional<double> theirs = r_number(r_values[i]);
            const bool r_missing = !theirs || std::isnan(*theirs);
            if (std::isnan(ours[i].value) && r_missing) continue;
            if (!r_missing && std::fabs(*theirs - ours[i].value) <= ours[i].tolerance) continue;
            std::ostringstream text;
            text.precision(12);
            text << entry.key << "[" << i + 1 << "]: Quobel has " << ours[i].value << ", R "
                 << shown(r_values[i]);
            return text.str();
        }
    }
    return "";
}

// Runs every case in one R process, reports each one that differs, and returns the names
// whose every case passed; `seen` gets every name a case ran, `forms` and `shapes` the pieces
// of R and the shapes of the cases that passed.
inline std::set<std::string> run_estimate_cases(const std::vector<EstimateCase>& cases,
                                                std::set<std::string>& seen, std::string& r_version,
                                                std::set<std::string>* forms = nullptr,
                                                std::set<std::string>* shapes = nullptr) {
    const ScratchFolder folder;
    std::vector<PreparedEstimate> prepared;
    std::vector<RCase> in_r;
    std::vector<std::string> readers;
    for (size_t i = 0; i < cases.size(); ++i) {
        prepared.push_back(prepare_estimate(cases[i], folder, i));
        const bool runs = prepared.back().failure.empty();
        in_r.push_back(runs ? prepared.back().in_r : RCase{"", {}, {"NULL"}, Want::Value});
        readers.push_back(runs ? cases[i].reading.r_function : "function(values) list()");
    }
    std::string out, err;
    const int status = run_rscript(folder, batch_of_numbers(in_r, readers), out, err);
    if (status != 0) throw std::runtime_error("Rscript stopped: " + err);
    std::map<size_t, ROutcome> outcomes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("@@")) continue;
        const size_t space = line.find(' ');
        const std::string id = line.substr(2, space - 2);
        const std::string rest = line.substr(space + 1);
        if (id == "version") {
            r_version = rest;
            continue;
        }
        ROutcome& outcome = outcomes[std::stoul(id)];
        if (rest.starts_with("ERROR "))
            outcome.error = rest.substr(6);
        else
            outcome.value = io::json::parse(rest);
    }
    PassedNames passed;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string differs = prepared[i].failure;
        if (differs.empty()) {
            const auto found = outcomes.find(i);
            if (found == outcomes.end())
                differs = "R sent nothing back";
            else if (found->second.error)
                differs = "R failed: " + *found->second.error;
            else
                differs = numbers_difference(prepared[i].quobel, found->second.value);
        }
        EXPECT_EQ(differs, "") << cases[i].lines.back();
        if (forms && differs.empty()) forms->merge(forms_of(prepared[i].in_r));
        if (shapes && differs.empty())
            shapes->insert(prepared[i].shapes.begin(), prepared[i].shapes.end());
        for (const std::string& name : prepared[i].names) {
            seen.insert(name);
            passed.note(name, differs.empty());
        }
    }
    return passed.names();
}

}  // namespace quobel::rtest
