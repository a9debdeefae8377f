#include "session/python_interpreter.h"

#include <pybind11/embed.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>

#include <pthread.h>
#include <signal.h>
#include <memory>
#include <mutex>
#include <thread>

#include "session/python_interrupt.h"

namespace quobel::python {

namespace {

// The helper, run once in a module of its own (never placed in sys.modules, so user code
// cannot import or replace it). The pandas and numpy it uses are the real ones, loaded before
// any user line runs, whatever the user later binds to `pd` and `np`.
constexpr const char* kHelperSource = R"PY(
import contextlib
import io
import signal
import sys
import traceback

import numpy as np
import pandas as pd


def compile_source(source):
    try:
        return compile(source, "<quobel>", "eval"), True, None
    except SyntaxError:
        pass
    try:
        return compile(source, "<quobel>", "exec"), False, None
    except SyntaxError as problem:
        return None, False, syntax_message(problem)


def syntax_message(problem):
    number = problem.lineno or 0
    message = "syntax error"
    if number > 1:
        message += " (line " + str(number) + ")"
    message += ": " + str(problem.msg)
    line = (problem.text or "").strip()
    if line:
        message += "\n    " + line
    return message


def run_code(code, is_expression, namespace):
    printed = io.StringIO()
    # Nothing can answer input(), breakpoint() or a read of stdin: they meet its end at once.
    sys.stdin = io.StringIO()
    try:
        with contextlib.redirect_stdout(printed):
            if is_expression:
                value = eval(code, namespace)
            else:
                exec(code, namespace)
                value = None
    except Exception as problem:
        line = traceback.format_exception_only(type(problem), problem)[-1].strip()
        key = None
        if isinstance(problem, KeyError) and problem.args and isinstance(problem.args[0], str):
            key = problem.args[0]
        return "error", line, key, isinstance(problem, NameError)
    except SystemExit:
        return "exit", None, None, None
    except BaseException as problem:
        return "interrupt", type(problem).__name__, str(problem), None
    return "ok", printed.getvalue(), value, None


def flatten_index(frame):
    index = frame.index
    if isinstance(index, pd.RangeIndex):
        if index.start == 0 and index.step == 1:
            return frame
        return frame.reset_index(drop=True)
    # An unnamed index of the positions 0..n-1 in order is the default one in another type
    # (merge and a filter that keeps every row give one): it carries nothing to keep.
    if (index.nlevels == 1 and index.name is None and index.dtype.kind in "iu"
            and index.equals(pd.RangeIndex(len(index)))):
        return frame.reset_index(drop=True)
    try:
        return frame.reset_index()
    except ValueError:
        return frame.reset_index(drop=True)


PLAIN_TYPES = ("bool", "int8", "int16", "int32", "int64", "float32", "float64")
# Kinds the dataset does not have, each into the smallest of its kinds that holds every value.
WIDER_TYPES = {"uint8": "int16", "uint16": "int32", "uint32": "int64", "float16": "float32"}
EXACT_IN_DOUBLE = 2**53


def numpy_parts(array):
    name = array.dtype.name
    if name in PLAIN_TYPES:
        native = array.dtype.newbyteorder("=")
        return name, np.ascontiguousarray(array, dtype=native), None, False
    if name in WIDER_TYPES:
        return WIDER_TYPES[name], np.ascontiguousarray(array, dtype=WIDER_TYPES[name]), None, False
    if name == "uint64":
        if array.size == 0 or int(array.max()) <= np.iinfo(np.int64).max:
            return "int64", np.ascontiguousarray(array, dtype=np.int64), None, False
        return "object", np.ascontiguousarray(array.astype(object)), None, False
    if name == "datetime64[ns]":
        stamps = np.ascontiguousarray(array, dtype="M8[ns]")
        return "datetime64[ns]", stamps.view("i8"), None, False
    if array.dtype.kind == "O":
        array = np.ascontiguousarray(array, dtype=object)
        if array.size:
            inferred = pd.api.types.infer_dtype(array, skipna=True)
            if inferred == "date" or (inferred == "datetime" and plain_datetimes(array)):
                return date_parts(array)
            if inferred == "boolean":
                return truth_parts(pd.array(array, dtype="boolean"))
        return "object", array, None, False
    return None, str(array.dtype), None, False


# Naive datetime.datetime objects (what the dataset hands over for date-times beyond the range
# of nanoseconds), not the data library's own Timestamps, nor moments in a time zone.
def plain_datetimes(array):
    return not any(isinstance(value, pd.Timestamp) or getattr(value, "tzinfo", None) is not None
                   for value in array if value is not None)


# datetime.date (or datetime.datetime) values: date-times, in microseconds when one lies
# beyond the range of nanosecond date-times; their text when even those cannot hold them.
def date_parts(array):
    try:
        stamps = pd.to_datetime(pd.Series(array, dtype=object), errors="raise")
        return "datetime64[ns]", np.ascontiguousarray(stamps.to_numpy().view("i8")), None, False
    except (OverflowError, ValueError, pd.errors.OutOfBoundsDatetime):
        pass
    try:
        present = [None if value is pd.NaT else value for value in array]
        moments = np.array(present, dtype="M8[us]")
        return "datetime64[us]", np.ascontiguousarray(moments.view("i8")), None, False
    except (OverflowError, ValueError, TypeError):
        texts = [None if value is None or value is pd.NaT else str(value) for value in array]
        return "object", np.array(texts, dtype=object), None, False


# True/false values with missing ones (pandas' nullable boolean, or objects True, False and
# None): the numbers 1 and 0 with missing values; without a missing value, true/false.
def truth_parts(masked):
    if not np.asarray(masked.isna(), dtype=bool).any():
        return "bool", np.ascontiguousarray(masked.to_numpy(dtype=bool)), None, False
    return "float64", masked.to_numpy(dtype=np.float64, na_value=np.nan), None, False


# pandas' nullable kinds: without a missing value the plain kind; with one, float64 for
# numbers a double holds exactly, else objects (whole numbers and None).
def masked_parts(dtype, masked):
    name = dtype.name
    missing = np.asarray(masked.isna(), dtype=bool)
    if name == "boolean":
        return truth_parts(masked)
    if name == "string":
        return "object", np.array(masked.to_numpy(dtype=object, na_value=None), dtype=object), None, False
    if name in ("boolean", "Int8", "Int16", "Int32", "Int64", "UInt8", "UInt16", "UInt32",
                "UInt64", "Float32", "Float64"):
        if not missing.any():
            return numpy_parts(masked.to_numpy(dtype=dtype.numpy_dtype))
        if name.startswith("Float"):
            return "float64", masked.to_numpy(dtype=np.float64, na_value=np.nan), None, False
        raw = masked.to_numpy(dtype=dtype.numpy_dtype, na_value=0)
        if raw.size == 0 or np.abs(raw.astype(np.float64)).max() <= EXACT_IN_DOUBLE:
            return "float64", masked.to_numpy(dtype=np.float64, na_value=np.nan), None, False
        return "object", np.array(masked.to_numpy(dtype=object, na_value=None), dtype=object), None, False
    return None, str(dtype), None, False


def plain_parts(dtype, data):
    if isinstance(dtype, np.dtype):
        return numpy_parts(data.to_numpy())
    if isinstance(dtype, pd.api.extensions.ExtensionDtype) and hasattr(data.array, "isna"):
        return masked_parts(dtype, data.array)
    return None, str(dtype), None, False


def column_parts(series):
    dtype = series.dtype
    if isinstance(dtype, pd.CategoricalDtype):
        categories = dtype.categories
        inner = plain_parts(categories.dtype, categories)
        if inner[0] is None:
            return None, "category of " + inner[1], None, False
        codes = np.ascontiguousarray(series.cat.codes.to_numpy(), dtype=np.int32)
        return "category", codes, inner, bool(dtype.ordered)
    return plain_parts(dtype, series)


def frame_parts(frame):
    names = list(frame.columns)
    for name in names:
        if not isinstance(name, str):
            return "name", repr(name), type(name).__name__, None, None
    seen = set()
    for name in names:
        if name in seen:
            return "twice", name, None, None, None
        seen.add(name)
    columns = []
    for position, name in enumerate(names):
        series = frame.iloc[:, position]
        parts = column_parts(series)
        if parts[0] is None:
            return "type", name, parts[1], None, None
        # An object column's own cells too, so that one that comes back holding the very cells
        # it crossed with is known to be untouched whatever its values read as.
        raw = series.to_numpy() if series.dtype == object else None
        columns.append(parts + (raw,))
    attributes = {
        key: value
        for key, value in frame.attrs.items()
        if isinstance(key, str) and isinstance(value, str)
    }
    return "ok", names, columns, len(frame.index), attributes


def make_frame(names, columns, rows, attributes):
    frame = pd.DataFrame(dict(zip(names, columns)), index=pd.RangeIndex(rows))
    frame.attrs.update(attributes)
    return frame


def make_category(codes, categories, ordered):
    index = pd.Index(categories, dtype=categories.dtype)
    return pd.Categorical.from_codes(codes, categories=index, ordered=ordered)


def make_datetimes(stamps, unit):
    if unit == "ns":
        return stamps.view("M8[ns]")
    moments = stamps.view("M8[us]")
    if unit == "D":
        moments = moments.astype("M8[D]")
    return moments.astype(object)


def show(value):
    return repr(value)


# Python raises KeyboardInterrupt for an interrupt only while its own handler is the one it
# knows for SIGINT; the program's handler is put back in the system right after.
def take_interrupts():
    try:
        signal.signal(signal.SIGINT, signal.default_int_handler)
    except ValueError:
        pass  # not the main thread: interrupts cannot reach a line there


# A line that waits in a call (time.sleep, a blocking read) runs no Python and so takes no
# queued call; the program wakes it with SIGUSR2, whose handler runs the program's poll and
# stops the line when its user asked for that. True when the handler is in place.
def take_wake_ups(poll):
    def on_wake(signum, frame):
        if poll():
            raise KeyboardInterrupt
    try:
        signal.signal(signal.SIGUSR2, on_wake)
    except ValueError:
        return False  # not the main thread
    return True
)PY";

// Starts the interpreter once for the process. It reads no PYTHON* environment variables (a
// PYTHONPATH or PYTHONHOME meant for another Python cannot break it), puts neither the current
// folder nor a script folder on sys.path (a pandas.py in a data folder is never imported), and
// leaves the signals to the program. The lock is released afterwards, so that any thread can
// take it.
void start_interpreter() {
    if (Py_IsInitialized()) return;
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.isolated = 0;
    config.use_environment = 0;
    config.user_site_directory = 1;
    config.safe_path = 1;
    config.install_signal_handlers = 0;
    config.parse_argv = 0;
    try {
        py::initialize_interpreter(&config, 0, nullptr, false);
    } catch (const std::exception& problem) {
        throw PythonError(std::string("Python mode needs Python 3, which could not be started: ") +
                          problem.what());
    }
    PyEval_SaveThread();
}

void take_wake_ups(const py::object& take);

Host load_host(const struct sigaction& program) {
    Host host;
    host.numpy = import_required("numpy", "numpy");
    host.pandas = import_required("pandas", "pandas");
    host.data_frame = host.pandas.attr("DataFrame");
    py::object helper = py::module_::import("types").attr("ModuleType")("_quobel_python_mode");
    py::dict names = helper.attr("__dict__");
    py::exec(kHelperSource, names);
    host.compile_source = names["compile_source"];
    host.run_code = names["run_code"];
    host.flatten_index = names["flatten_index"];
    host.frame_parts = names["frame_parts"];
    host.make_frame = names["make_frame"];
    host.make_category = names["make_category"];
    host.make_datetimes = names["make_datetimes"];
    host.show = names["show"];
    // Python (on loading pandas, or now) takes SIGINT over; the program's own handling of the
    // signal is put back, and the program passes interrupts on through interrupt_running_line.
    names["take_interrupts"]();
    ::sigaction(SIGINT, &program, nullptr);
    take_wake_ups(names["take_wake_ups"]);
    return host;
}

}  // namespace

const Host& python_host() {
    static std::mutex mutex;
    static const Host* loaded = nullptr;  // set once, kept for the life of the process
    static std::string start_failure;
    std::lock_guard<std::mutex> lock(mutex);
    if (loaded) return *loaded;
    if (!start_failure.empty()) throw PythonError(start_failure);
    struct sigaction program {};
    ::sigaction(SIGINT, nullptr, &program);
    try {
        start_interpreter();
    } catch (const PythonError& problem) {
        start_failure = problem.what();
        throw;
    }
    py::gil_scoped_acquire gil;
    try {
        loaded = new Host(load_host(program));
    } catch (const py::error_already_set& problem) {
        throw unexpected_failure(problem);
    }
    return *loaded;
}

py::module_ import_required(const char* module, const char* what) {
    try {
        return py::module_::import(module);
    } catch (const py::error_already_set& problem) {
        throw PythonError(std::string("Python mode needs ") + what +
                          ", which could not be loaded: " + std::string(py::str(problem.value())));
    }
}

namespace {

std::atomic<bool> line_running{false};
std::atomic<bool> interrupt_wanted{false};
std::atomic<bool> poll_queued{false};
// The thread a line's wait can be broken on: the one that took the wake-up signal, where
// Python runs its signal handlers. Set once.
std::atomic<bool> wake_ups_taken{false};
pthread_t wake_thread{};
// How many rounds of the watcher the queued poll has waited for (reset when it runs).
std::atomic<int> poll_waits{0};

std::function<void()>& poll_slot() {
    static std::function<void()> poll;
    return poll;
}

// Run by Python on its main thread, between two steps of the line.
int poll_now(void*) {
    poll_queued = false;
    poll_waits = 0;
    if (line_running && poll_slot()) poll_slot()();
    return 0;
}

}  // namespace

namespace {

void take_wake_ups(const py::object& take) {
    // Called with the interpreter's lock held, from the thread that starts it.
    py::cpp_function poll([] {
        poll_now(nullptr);
        return interrupt_wanted.load();
    });
    if (take(poll).cast<bool>()) {
        wake_thread = pthread_self();
        wake_ups_taken = true;
    }
}

}  // namespace

bool interrupt_running_line() {
    if (!line_running) return false;
    interrupt_wanted = true;
    PyErr_SetInterruptEx(SIGINT);
    return true;
}

void set_poll_while_running(std::function<void()> poll) {
    poll_slot() = std::move(poll);
}

// A thread beside the line that, every 50 milliseconds, hands Python the poll and makes it look
// at what is waiting for it. Python looks for interrupts and queued calls only when something
// wakes it on its main thread; taking its lock for a moment does, since the line then has to
// let it go.
struct RunningLine::Watcher {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    // Whether the line runs where the wake-up signal's handler runs.
    const bool line_on_wake_thread;
    std::thread thread;

    Watcher()
        : line_on_wake_thread(wake_ups_taken && pthread_equal(pthread_self(), wake_thread)),
          thread([this] { watch(); }) {}
    ~Watcher() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_one();
        thread.join();
    }

    void watch() {
        // SIGINT is for the main thread, where Python takes interrupts at once.
        sigset_t interrupts;
        sigemptyset(&interrupts);
        sigaddset(&interrupts, SIGINT);
        pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
        std::unique_lock<std::mutex> lock(mutex);
        while (!wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop; })) {
            const bool polling = static_cast<bool>(poll_slot());
            // One call waiting at a time: code busy outside Python takes none in between.
            if (polling && !poll_queued.exchange(true) && Py_AddPendingCall(poll_now, nullptr) != 0)
                poll_queued = false;
            // A poll that has waited 200 ms, or an interrupt not taken within 50 ms, means the
            // line waits in a call: the signal breaks the wait and runs the poll at once.
            const bool stuck = (polling && poll_queued && ++poll_waits >= 4) || interrupt_wanted;
            if (stuck && wake_ups_taken && line_on_wake_thread) pthread_kill(wake_thread, SIGUSR2);
            if (!polling && !interrupt_wanted) continue;
            lock.unlock();
            const PyGILState_STATE held = PyGILState_Ensure();
            PyGILState_Release(held);
            lock.lock();
        }
    }
};

RunningLine::RunningLine() : watcher_(std::make_unique<Watcher>()) {
    poll_waits = 0;
    line_running = true;
}

RunningLine::~RunningLine() {
    line_running = false;
    {
        // The watcher may be waiting for Python's lock, which this thread holds.
        const py::gil_scoped_release unlocked;
        watcher_.reset();
    }
    interrupt_wanted = false;
    // An interrupt that arrived as the line ended must not stop the next one.
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* trace = nullptr;
    PyErr_Fetch(&type, &value, &trace);
    if (PyErr_CheckSignals() != 0) PyErr_Clear();
    PyErr_Restore(type, value, trace);
}

UnexpectedError unexpected_failure(const py::error_already_set& error) {
    std::string type = "Exception";
    std::string message;
    try {
        type = py::str(error.type().attr("__name__"));
        message = py::str(error.value());
    } catch (const py::error_already_set&) {
        message = "(the error could not be shown)";
    }
    return UnexpectedError(type, message);
}

py::str to_python_text(std::string_view text) {
    PyObject* made =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (!made) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(made);
}

std::optional<std::string> from_python_text(PyObject* text) {
    Py_ssize_t size = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size))
        return std::string(utf8, static_cast<size_t>(size));
    PyErr_Clear();
    PyObject* bytes = PyUnicode_AsEncodedString(text, "utf-8", "surrogateescape");
    if (!bytes) {
        PyErr_Clear();
        return std::nullopt;
    }
    std::string result(PyBytes_AS_STRING(bytes), static_cast<size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return result;
}

}  // namespace quobel::python
