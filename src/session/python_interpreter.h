#pragma once
// The process's one embedded Python interpreter: started at the first Python line, never shut
// down (numpy and pandas cannot be loaded twice into one process), with pandas and numpy
// loaded at start. A small helper written in Python runs inside it, so that what Python itself
// defines (compiling, capturing printed output, error report lines, pandas' index rules) is
// exactly Python's.
//
// Everything here is for use while holding the interpreter's lock (py::gil_scoped_acquire);
// python_host() is the one exception: call it without the lock.

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace quobel::python {

namespace py = pybind11;

// The helper's functions and the libraries Python mode starts each namespace with.
struct __attribute__((visibility("hidden"))) Host {
    py::module_ pandas;
    py::module_ numpy;
    py::object data_frame;  // pandas.DataFrame
    // (source) -> (code, is_expression, None), or (None, False, syntax message).
    py::object compile_source;
    // (code, is_expression, namespace) -> ("ok", printed, value, None),
    // ("error", report line, key-error text or None, is_name_error), ("exit", ...), or
    // ("interrupt", type name, message, None).
    py::object run_code;
    py::object flatten_index;  // (frame) -> the frame with a plain 0..n-1 index
    py::object frame_parts;    // (frame) -> what the frame bridge reads, see frame_bridge.cpp
    py::object make_frame;     // (names, columns, row count, attributes) -> frame
    py::object make_category;  // (codes, categories, ordered) -> Categorical
    // (int64 array, unit) -> datetime64[ns] array for "ns"; for dates beyond the nanoseconds'
    // range, an object array of datetime.date ("D", whole days) or datetime.datetime ("us").
    py::object make_datetimes;
    py::object show;  // (value) -> repr(value)
};

// Starts the interpreter on first use and loads the helper; returns without holding the lock.
// PythonError saying what is missing when Python, numpy or pandas cannot be loaded (a failed
// library load is tried again at the next call).
const Host& python_host();

// Imports a module Python mode cannot work without; `what` names it for the user.
// PythonError "Python mode needs <what>, which could not be loaded: <reason>" when it fails.
py::module_ import_required(const char* module, const char* what);

// Marks the code of a line as running for interrupt_running_line (session/python_interrupt.h),
// and polls while it runs. On leaving, an interrupt that came too late for the line is dropped.
class RunningLine {
  public:
    RunningLine();
    ~RunningLine();
    RunningLine(const RunningLine&) = delete;
    RunningLine& operator=(const RunningLine&) = delete;

  private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher_;
};

// The engine's unexpected failure for a Python exception that nothing else handles: its type
// name and its text, as "unexpected error: " shows them.
UnexpectedError unexpected_failure(const py::error_already_set& error);

// UTF-8 text in, a Python str out; bytes that are not UTF-8 become lone surrogates (Python's
// "surrogateescape"), so any text crosses and comes back unchanged.
py::str to_python_text(std::string_view text);
// A Python str as UTF-8, lone surrogates written back as the bytes they stand for; nullopt when
// the text holds a character no UTF-8 text can (another lone surrogate). Clears the error.
std::optional<std::string> from_python_text(PyObject* text);

}  // namespace quobel::python
