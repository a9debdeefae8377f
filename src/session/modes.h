#pragma once
// The runners of the two other input languages. The session owns one of each for its life;
// a line typed in Python or R mode goes to the runner instead of the command language.

#include <memory>
#include <string>

namespace quobel {

class Session;

class LanguageMode {
  public:
    virtual ~LanguageMode() = default;
    // Runs one line (or block) of the mode's language against the session; returns the text
    // to print.
    virtual std::string run(Session& session, const std::string& source) = 0;
};

// Made by the Python-mode and R-mode subsystems.
std::unique_ptr<LanguageMode> make_python_mode();
std::unique_ptr<LanguageMode> make_r_mode();

}  // namespace quobel
