#pragma once
// A comparison case: a command run in a fresh Session and its printed R run in a real R on
// the same data, then Quobel's result set beside R's. The data R starts from is the dataset
// just before the command, written by Quobel's own .dta writer and read with haven.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "equivalents/r_block.h"
#include "lang/command.h"
#include "r_harness.h"
#include "session/registry.h"
#include "session/session.h"

namespace quobel::rtest {

// What is set beside R's answer.
enum class Compare {
    Dataset,  // the dataset after the command against R's df
    Count,    // r(N) against the value of the last statement
    Rows,     // the dataset's rows as a multiset over R's columns, _merge aside (merge)
};

struct CommandCase {
    std::vector<std::string> setup;  // Quobel lines run first; "{dir}" is the scratch folder
    std::string line;                // the command whose R is compared; "{dir}" as above
    Compare compare = Compare::Dataset;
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
            // Both sides start from the file: Quobel reads back what R reads.
            session.run("save " + equivalents::quoted(fixture) + ", replace");
            session.run("use " + equivalents::quoted(fixture) + ", clear");
        }
        const Command command = *parse_command(line);
        ready.name = resolved_name(session, command);
        session.run(line);
        const equivalents::RParts parts = equivalents::r_parts(ready.name, command, session);
        if (!parts.preamble) {
            ready.failure = "no R: " + parts.body.front();
            return ready;
        }
        ready.in_r = {fixture, *parts.preamble, parts.body,
                      c.compare == Compare::Count ? Want::Value : Want::Frame};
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
    if (!ready.dataset) return "Quobel has no dataset";
    if (c.compare == Compare::Rows) return rows_difference(r.value, *ready.dataset, {"_merge"});
    return frame_difference(r.value, *ready.dataset);
}

// Runs every case, reports each one that differs, and returns the names whose every case
// passed.
inline std::set<std::string> run_cases(const std::vector<CommandCase>& cases,
                                       std::string& r_version) {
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
    std::map<std::string, bool> passed;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string differs = difference(cases[i], prepared[i], batch.outcomes[i]);
        EXPECT_EQ(differs, "") << cases[i].line;
        const std::string& name = prepared[i].name.empty() ? cases[i].line : prepared[i].name;
        passed.try_emplace(name, true);
        passed[name] = passed[name] && differs.empty();
    }
    std::set<std::string> names;
    for (const auto& [name, ok] : passed)
        if (ok) names.insert(name);
    return names;
}

}  // namespace quobel::rtest
