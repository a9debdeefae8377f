#pragma once
// The program's process entry: "--self-test" anywhere on the command line runs the self-test;
// anything else starts the studio, which reads the arguments itself as files to open.

#include <exception>
#include <string>
#include <vector>

namespace quobel::launch {

inline constexpr const char* SELF_TEST_SWITCH = "--self-test";

// Whether an argument after the program name is exactly the self-test switch.
bool selects_self_test(const std::vector<std::string>& arguments);

// The line written to standard error for a failure that nothing handled: its type and message.
std::string failure_line(const std::exception& error);

// Runs the self-test or the studio; the process's exit status (1 after a failure nothing
// handled, reported on standard error).
int run_entry(int argc, char** argv);

}  // namespace quobel::launch
