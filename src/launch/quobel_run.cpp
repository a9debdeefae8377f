// quobel-run FILE.do: runs a do-file through a fresh session in the file's folder and prints
// what the session log would show, as it runs: each command as ". command", then its output;
// a failure's error and "r(198);", then the note of the line it stopped at. Exit status 0 when
// every command ran, 1 when one failed, 2 when the file cannot be read. SIGINT stops a Python
// line that is running (it fails with KeyboardInterrupt); at any other time it ends the program.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "session/interpreter.h"
#include "session/python_interrupt.h"
#include "session/session.h"

namespace {

extern "C" void on_interrupt(int) {
    if (quobel::python::interrupt_running_line()) return;
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: quobel-run FILE.do\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "quobel-run: cannot open " << argv[1] << "\n";
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Relative paths in the do-file mean what they mean beside it.
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::absolute(argv[1]).parent_path(), ignored);

    // Taken whatever the program was started with (a shell starts background jobs with SIGINT
    // ignored), so that an interrupt always reaches a running Python line.
    struct sigaction interrupt {};
    interrupt.sa_handler = on_interrupt;
    sigemptyset(&interrupt.sa_mask);
    ::sigaction(SIGINT, &interrupt, nullptr);

    quobel::Session session;
    const std::string closing = session.run_script(
        text.str(), [](const std::string& command, const std::string& output, bool) {
            std::cout << ". " << command << "\n";
            if (!output.empty()) std::cout << output << "\n";
            std::cout.flush();
        });
    if (closing.empty()) return 0;
    std::cout << closing << "\n";
    return 1;
}
