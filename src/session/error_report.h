#pragma once
// What the user sees for a failure that reached the prompt: a command error's message and
// "r(198);", a Python-mode error's message alone, and for any other failure "unexpected error: "
// with the failure's type and message, then "r(999);".

#include <exception>
#include <string>

namespace quobel {

std::string error_report(const std::exception& error);

// What a failure says: its message, except that running out of memory says so in words ("out of
// memory: the command needed more memory than this machine could give it"), never in the
// library's exception name. Every place that shows a failure's message uses it.
std::string failure_words(const std::exception& error);

// The report without its return-code line: what `capture noisily` shows of the error it catches.
std::string error_message(const std::exception& error);

// The type a failure is reported under: the Python-style name an UnexpectedError carries, the
// kind of one of the engine's own errors, or the nearest Python name for a failure of the
// standard library.
std::string failure_type(const std::exception& error);

}  // namespace quobel
