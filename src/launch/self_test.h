#pragma once
// The self-test: proves that a built copy of the program is complete by running every road
// through a heavy component (Stata and JSON files, models, survey, survival and time series,
// chart pages, R and Python mode, help, recipes and the manual) through one studio, then
// building the window offscreen and sending a message over the single-instance channel. One
// report line per check, then the count of those that passed.

#include <optional>
#include <string>
#include <vector>

namespace quobel::launch {

struct Check {
    // The command line as run, or the name of what was checked.
    std::string label;
    bool ok = false;
    // What went wrong (or anything else worth a line); empty when there is nothing to add.
    std::string detail;
};

// One line per check ("  ok    label" or "  FAIL  label", the detail indented by eight blanks
// beneath), an empty line and "P/T checks passed"; no newline at the end.
std::string format_report(const std::vector<Check>& checks);

// What was checked: the version, the folders the manual, the datasets and the recipes were
// found in, and the Python and pandas that Python mode embeds; one line each, no newline at
// the end. The report begins with it and an empty line.
std::string describe_build();

// Writes the report and one newline to `path`; the line to print when the system refuses
// ("could not write PATH: MESSAGE"), or none.
std::optional<std::string> write_report(const std::string& report, const std::string& path);

// Every check, in report order. The commands run in a fresh temporary folder, which is left
// and removed again however the run ends; the window and single-instance checks run after.
std::vector<Check> collect_checks();

// Runs the checks, prints the report (what was checked, then the checks) and writes it to the
// file QUOBEL_SELFTEST_REPORT names (when set and not empty); 0 when every check passed, else 1.
int self_test();

}  // namespace quobel::launch
