#pragma once
// A comparison case: a command run in a fresh Session and its printed R run in a real R on
// the same data, then Quobel's result set beside R's. The data R starts from is the dataset
// just before the command, written by Quobel's own .dta writer and read with haven.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "equivalents/r_block.h"
#include "equivalents/r_forms.h"
#include "equivalents/r_shapes.h"
#include "lang/command.h"
#include "r_harness.h"
#include "session/registry.h"
#include "session/session.h"

namespace quobel::rtest {

// What is set beside R's answer.
enum class Compare {
    Dataset,  // the dataset after the command against R's df
    Count,    // r(N) against the value of the last statement
    Rows,     // the dataset's rows as a multiset over R's columns (merge)
    Numbers,  // Quobel's results (statistics, tests, estimates) against R's
};

// One number of Quobel's, with how closely R's must agree: within `tolerance` when that is
// positive (a printed number, to half a unit of its last digit), else to the case's relative
// tolerance.
struct QuobelNumber {
    double value = 0;
    double tolerance = 0;
};
using NumberRows = std::vector<std::vector<QuobelNumber>>;
using NumberGroups = std::vector<NumberRows>;
// Quobel's numbers for a case, read from the session after the command and from what it
// printed; it may run further lines on the session (R's data is already written).
using QuobelNumbers = std::function<NumberGroups(Session&, const std::string& printed)>;

struct CommandCase {
    std::vector<std::string> setup;  // Quobel lines run first; "{dir}" is the scratch folder
    std::string line;                // the command whose R is compared; "{dir}" as above
    Compare compare = Compare::Dataset;
    // Compare::Numbers: the R expression giving R's groups of numbers (see RCase::numbers)
    // and the function giving Quobel's, group for group and row for row.
    std::string r_numbers;
    QuobelNumbers quobel;
    bool any_order = false;  // a group's rows are matched after sorting by their first number
    double relative = 1e-9;
    // False for a case that compares only the numbers R gives alike (R's errors come from
    // another information matrix, say): it must pass, but it does not make the command's R
    // count as compared.
    bool whole = true;
};

// The name the session resolves a line's command to, survey forms as "svy_" + the name.
inline std::string resolved_name(const Session& session, const Command& command) {
    if (command.prefix == "svy")
        return "svy_" + session.registry().find(command.name).value_or(command.name);
    return session.registry().resolve(command.name);
}

inline std::string with_folder(std::string text, const std::string& folder) {
    for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at)) {
        text.replace(at, 5, folder);
        at += folder.size();
    }
    return text;
}

// One case made ready on Quobel's side.
struct Prepared {
    std::string name;              // the registry name whose R this case checks
    std::string failure;           // why the case could not be run in R ("" when it can)
    std::optional<Frame> dataset;  // Quobel's dataset after the command
    double count = 0;              // Quobel's r(N), for Compare::Count
    NumberGroups numbers;          // Quobel's numbers, for Compare::Numbers
    std::set<std::string> shapes;  // the shapes of the line (r_shapes.h)
    RCase in_r;
};

inline Prepared prepare(const CommandCase& c, const ScratchFolder& folder, size_t index) {
    Prepared ready;
    const std::string dir = folder.file("");
    const std::string line = with_folder(c.line, dir.substr(0, dir.size() - 1));
    try {
        Session session;
        for (const std::string& setup : c.setup)
            session.run(with_folder(setup, dir.substr(0, dir.size() - 1)));
        const std::string fixture = folder.file("case" + std::to_string(index) + ".dta");
        if (session.df) {
            // Both sides start from the file: Quobel reads back what R reads, with the
            // time-series settings the set-up made (use forgets them).
            const std::optional<std::string> series = session.ts;
            session.run("save " + equivalents::quoted(fixture) + ", replace");
            session.run("use " + equivalents::quoted(fixture) + ", clear");
            session.ts = series;
        }
        const Command command = *parse_command(line);
        ready.name = resolved_name(session, command);
        const std::string printed = session.run(line);
        const equivalents::RParts parts = equivalents::r_parts(ready.name, command, session);
        if (!parts.preamble) {
            ready.failure = "no R: " + parts.body.front();
            return ready;
        }
        ready.shapes = equivalents::r_shapes(ready.name, command, session, parts.body);
        ready.in_r = {fixture, *parts.preamble, parts.body,
                      c.compare == Compare::Count     ? Want::Value
                      : c.compare == Compare::Numbers ? Want::Numbers
                                                      : Want::Frame,
                      c.r_numbers};
        if (c.compare == Compare::Numbers) {
            ready.numbers = c.quobel(session, printed);
            return ready;
        }
        if (session.df) ready.dataset = *session.df;
        if (c.compare == Compare::Count) {
            const auto found = session.results.r.find("N");
            if (found == session.results.r.end() ||
                !std::holds_alternative<double>(found->second)) {
                ready.failure = "Quobel left no r(N)";
                return ready;
            }
            ready.count = std::get<double>(found->second);
        }
    } catch (const std::exception& failure) {
        ready.failure = std::string("Quobel failed: ") + failure.what();
    }
    return ready;
}

inline bool number_agrees(const QuobelNumber& quobel, const std::optional<double>& r,
                          double relative) {
    if (!r || std::isnan(*r)) return std::isnan(quobel.value);
    if (std::isnan(quobel.value)) return false;
    const double gap = std::fabs(quobel.value - *r);
    // A printed number's own rounding may land a hair beyond half a unit.
    if (quobel.tolerance > 0) return gap <= quobel.tolerance + 1e-12 * std::fabs(*r);
    return gap <= relative * std::max(std::fabs(quobel.value), std::fabs(*r)) || gap < 1e-300;
}

inline std::string number_text(double value) {
    std::ostringstream text;
    text.precision(12);
    text << value;
    return text.str();
}

// "" when R's groups of numbers agree with Quobel's, else the first difference.
inline std::string numbers_difference(const CommandCase& c, const NumberGroups& quobel,
                                      const io::json::Value& r) {
    const io::json::Value* groups = member(r, "groups");
    if (!groups || !groups->is_array()) return "R sent no numbers";
    if (groups->array().size() != quobel.size())
        return "R gave " + std::to_string(groups->array().size()) + " groups, Quobel " +
               std::to_string(quobel.size());
    for (size_t g = 0; g < quobel.size(); ++g) {
        const io::json::Value& group = groups->array()[g];
        const std::vector<std::string> names = texts_of(member(group, "names"));
        const io::json::Value* rows = member(group, "rows");
        if (!rows || !rows->is_array()) return "R sent no rows in group " + std::to_string(g + 1);
        std::vector<std::vector<std::optional<double>>> r_rows;
        for (const auto& row : rows->array()) {
            std::vector<std::optional<double>> numbers;
            if (row.is_array())
                for (const auto& cell : row.array()) numbers.push_back(r_number(cell));
            r_rows.push_back(std::move(numbers));
        }
        NumberRows ours = quobel[g];
        if (r_rows.size() != ours.size())
            return "group " + std::to_string(g + 1) + ": R has " + std::to_string(r_rows.size()) +
                   " rows, Quobel " + std::to_string(ours.size());
        std::vector<std::string> labels = names;
        labels.resize(r_rows.size());
        if (c.any_order) {
            std::vector<size_t> order(r_rows.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            const auto first = [&](size_t i) {
                return r_rows[i].empty() || !r_rows[i][0] ? 0.0 : *r_rows[i][0];
            };
            std::sort(order.begin(), order.end(),
                      [&](size_t a, size_t b) { return first(a) < first(b); });
            std::vector<std::vector<std::optional<double>>> sorted_rows;
            std::vector<std::string> sorted_labels;
            for (size_t i : order) {
                sorted_rows.push_back(r_rows[i]);
                sorted_labels.push_back(labels[i]);
            }
            r_rows = std::move(sorted_rows);
            labels = std::move(sorted_labels);
            std::sort(ours.begin(), ours.end(), [](const auto& a, const auto& b) {
                return (a.empty() ? 0.0 : a[0].value) < (b.empty() ? 0.0 : b[0].value);
            });
        }
        for (size_t i = 0; i < ours.size(); ++i) {
            if (r_rows[i].size() != ours[i].size())
                return "group " + std::to_string(g + 1) + ", row " + std::to_string(i + 1) +
                       ": R has " + std::to_string(r_rows[i].size()) + " numbers, Quobel " +
                       std::to_string(ours[i].size());
            for (size_t j = 0; j < ours[i].size(); ++j)
                if (!number_agrees(ours[i][j], r_rows[i][j], c.relative))
                    return "group " + std::to_string(g + 1) + ", row " + std::to_string(i + 1) +
                           (labels[i].empty() ? "" : " (" + labels[i] + ")") + ", number " +
                           std::to_string(j + 1) + ": Quobel has " + number_text(ours[i][j].value) +
                           ", R " + (r_rows[i][j] ? number_text(*r_rows[i][j]) : "NA");
        }
    }
    return "";
}

// "" when R gave Quobel's result, else what differs.
inline std::string difference(const CommandCase& c, const Prepared& ready, const ROutcome& r) {
    if (!ready.failure.empty()) return ready.failure;
    if (r.error) return "R failed: " + *r.error;
    if (c.compare == Compare::Count) {
        const io::json::Array value = r_value(r.value);
        if (value.size() != 1) return "R gave " + std::to_string(value.size()) + " values";
        const std::optional<double> number = r_number(value.front());
        if (!number || !numbers_agree(ready.count, *number))
            return "Quobel counted " + std::to_string(ready.count) + ", R " + shown(value.front());
        return "";
    }
    if (c.compare == Compare::Numbers) return numbers_difference(c, ready.numbers, r.value);
    if (!ready.dataset) return "Quobel has no dataset";
    if (c.compare == Compare::Rows) return rows_difference(r.value, *ready.dataset, {});
    return frame_difference(r.value, *ready.dataset);
}

// The names whose every case passed, noted case by case.
class PassedNames {
  public:
    void note(const std::string& name, bool ok) {
        auto [at, added] = passed_.try_emplace(name, true);
        at->second = at->second && ok;
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& [name, ok] : passed_)
            if (ok) out.insert(name);
        return out;
    }

  private:
    std::map<std::string, bool> passed_;
};

// The pieces of R (r_forms) a case ran: its preamble and its statements.
inline std::set<std::string> forms_of(const RCase& in_r) {
    std::vector<std::string> lines = in_r.preamble;
    lines.insert(lines.end(), in_r.body.begin(), in_r.body.end());
    return equivalents::r_forms(lines);
}

// The lines of a table of pieces that a set lacks or holds beyond it.
inline std::string forms_difference(const std::set<std::string>& ran,
                                    const std::vector<std::string>& listed) {
    const std::set<std::string> table(listed.begin(), listed.end());
    std::string text;
    for (const std::string& form : ran)
        if (!table.count(form)) text += "    ran but not listed: \"" + form + "\",\n";
    for (const std::string& form : table)
        if (!ran.count(form)) text += "    listed but not ran: \"" + form + "\",\n";
    return text;
}

// Runs every case, reports each one that differs, and returns the names whose every case
// passed; `forms` gets the pieces of R of the whole cases that passed, `shapes` their shapes.
inline std::set<std::string> run_cases(const std::vector<CommandCase>& cases,
                                       std::string& r_version,
                                       std::set<std::string>* forms = nullptr,
                                       std::set<std::string>* shapes = nullptr) {
    const ScratchFolder folder;
    std::vector<Prepared> prepared;
    std::vector<RCase> in_r;
    for (size_t i = 0; i < cases.size(); ++i) {
        prepared.push_back(prepare(cases[i], folder, i));
        // A case that cannot run still holds its place, as a statement-free run.
        in_r.push_back(prepared.back().failure.empty() ? prepared.back().in_r
                                                       : RCase{"", {}, {}, Want::Parse});
    }
    const RBatch batch = run_in_r(in_r);
    r_version = batch.version;
    PassedNames passed;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string differs = difference(cases[i], prepared[i], batch.outcomes[i]);
        EXPECT_EQ(differs, "") << cases[i].line;
        if (!cases[i].whole) continue;
        passed.note(prepared[i].name.empty() ? cases[i].line : prepared[i].name, differs.empty());
        if (forms && differs.empty()) forms->merge(forms_of(prepared[i].in_r));
        if (shapes && differs.empty())
            shapes->insert(prepared[i].shapes.begin(), prepared[i].shapes.end());
    }
    return passed.names();
}

}  // namespace quobel::rtest
