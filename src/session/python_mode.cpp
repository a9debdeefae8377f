#include "session/python_mode.h"

#include <pybind11/embed.h>

#include <map>
#include <optional>
#include <vector>

#include "core/break_check.h"
#include "core/errors.h"
#include "lang/line_text.h"
#include "session/frame_bridge.h"
#include "session/frame_fingerprint.h"
#include "session/python_interpreter.h"
#include "session/session.h"

namespace quobel {

namespace py = pybind11;
using python::Host;

namespace {

constexpr const char* kExitMessage =
    "exit() is not available in Python mode; use `set language stata`";
constexpr const char* kNoColumnHint = "\nthere is no column called ";
constexpr const char* kNameHint = "\n(names last for the session; `df` is the dataset)";
constexpr const char* kInPlaceHint =
    "\n(a method called with inplace=True changes df itself and returns None: leave out the "
    "`df = `; `del df` clears the data)";

// Printed output and reprs as UTF-8; a lone surrogate is shown as its escape.
std::string shown_text(const py::handle& text) {
    if (std::optional<std::string> plain = python::from_python_text(text.ptr())) return *plain;
    py::object bytes = text.attr("encode")("utf-8", "backslashreplace");
    return bytes.cast<std::string>();
}

}  // namespace

struct __attribute__((visibility("hidden"))) PythonMode::State {
    explicit State(const Host& host) {
        names["__name__"] = "__quobel__";
        names["pd"] = host.pandas;
        names["np"] = host.numpy;
    }

    // The namespace: the code's global and local names.
    py::dict names;

    // The DataFrame that last crossed, and the digest of the session's dataset it stands for
    // (nullopt: no dataset). Valid only while `crossed` is true.
    bool crossed = false;
    py::object frame = py::none();
    // The text columns that crossed last, so that unchanged ones cross again without new str
    // objects, and come back without being read again.
    python::CrossedTexts texts;
    std::optional<uint64_t> digest;

    static std::optional<uint64_t> digest_of(const Session& session) {
        if (!session.df) return std::nullopt;
        return frame_fingerprint(*session.df);
    }

    // The DataFrame for the session's dataset: the one that last crossed when the dataset is
    // unchanged since, else a new one.
    py::object dataset_for(const Session& session) {
        std::vector<uint64_t> columns;
        std::optional<uint64_t> now;
        if (session.df) {
            columns = column_fingerprints(*session.df);
            now = frame_fingerprint(*session.df, columns);
        }
        if (crossed && digest == now) return frame;
        frame = session.df ? python::to_pandas(*session.df, texts, columns) : py::none();
        digest = now;
        crossed = true;
        return frame;
    }

    // The Frame of `flat`, its text columns that come back as they crossed taken from the
    // session's dataset.
    Frame read_back(const Session& session, const py::object& flat) {
        if (session.df) return python::from_pandas(flat, *session.df, texts);
        return python::from_pandas(flat, Frame(), texts);
    }

    // Makes `flat` (a DataFrame with a plain index) the session's dataset.
    void adopt(Session& session, const py::object& flat, Frame dataset) {
        session.df = std::move(dataset);
        frame = flat;
        digest = digest_of(session);
        crossed = true;
        session.forget_missing_labels();
    }

    void adopt_nothing(Session& session) {
        session.df.reset();
        frame = py::none();
        digest = std::nullopt;
        crossed = true;
        texts.columns.clear();
        session.forget_missing_labels();
    }

    // After a failure the session holds the dataset from before the line (see PythonMode::run),
    // and `df` is that dataset again: the DataFrame the line was given when the code left it as
    // it was, else a new one, since the code may have changed it in place.
    void rebind(const Host& host, Session& session) {
        const bool kept = crossed && frame.is(frame_given) &&
                          (!code_ran || unchanged(host, session, frame_given));
        if (!kept) crossed = false;
        names["df"] = dataset_for(session);
    }

    bool unchanged(const Host& host, const Session& session, const py::object& given) {
        if (given.is_none() || !session.df) return given.is_none() && !session.df;
        try {
            if (!host.flatten_index(given).is(given)) return false;  // its index was changed
            python::CrossedTexts scratch = texts;
            return frame_fingerprint(python::from_pandas(given, *session.df, scratch)) == digest;
        } catch (const std::exception&) {
            return false;  // it no longer holds what a dataset can
        }
    }

    // A line that failed: the error becomes the user's message.
    [[noreturn]] void fail(const Session& session, const py::tuple& outcome) {
        const std::string kind = outcome[0].cast<std::string>();
        std::string message;
        if (kind == "error") {
            message = shown_text(outcome[1]);
            if (!outcome[2].is_none() && session.df) {
                const std::string key = shown_text(outcome[2]);
                if (!session.df->has(key)) message += kNoColumnHint + key;
            }
            if (outcome[3].cast<bool>()) message += kNameHint;
        } else if (kind == "exit") {
            message = kExitMessage;
        } else {
            message = shown_text(outcome[2]);  // an interrupt
        }
        if (kind == "interrupt") {
            // The user's Escape or Ctrl+Break, or SIGINT: a stop like any other command's.
            if (shown_text(outcome[1]) == "KeyboardInterrupt") throw Break{};
            throw UnexpectedError(shown_text(outcome[1]), message);
        }
        throw PythonError(message);
    }

    // After a line that worked: the `df` it left becomes the dataset. `del df` leaves no
    // dataset; anything but a DataFrame (None included, which every method called with
    // inplace=True returns) is refused.
    void write_back(const Host& host, Session& session, const py::object& given) {
        if (!names.contains("df")) return adopt_nothing(session);
        py::object left = names["df"];
        if (left.is_none() && given.is_none()) return adopt_nothing(session);
        if (py::isinstance(left, host.data_frame)) {
            py::object flat = host.flatten_index(left);
            Frame dataset = read_back(session, flat);
            adopt(session, flat, std::move(dataset));
            names["df"] = flat;
            return;
        }
        throw PythonError("df is now a " + shown_text(py::type::handle_of(left).attr("__name__")) +
                          ", and the dataset has to be a DataFrame." +
                          (left.is_none() ? kInPlaceHint : "") +
                          "\nThe data Stata commands see has been left as it was.");
    }

    // The DataFrame the line running now was given as `df`, and whether its code has run.
    py::object frame_given = py::none();
    bool code_ran = false;

    std::string run(const Host& host, Session& session, const std::string& source) {
        code_ran = false;
        frame_given = dataset_for(session);
        const py::object& given = frame_given;
        names["df"] = given;

        py::tuple compiled = host.compile_source(python::to_python_text(source));
        if (compiled[0].is_none()) throw PythonError(shown_text(compiled[2]));
        const bool is_expression = compiled[1].cast<bool>();

        py::tuple outcome;
        {
            const python::RunningLine running;
            code_ran = true;
            outcome = host.run_code(compiled[0], compiled[1], names);
        }
        if (outcome[0].cast<std::string>() != "ok") fail(session, outcome);
        write_back(host, session, given);

        std::string shown = shown_text(outcome[1]);
        if (is_expression && !outcome[2].is_none())
            shown += shown_text(host.show(outcome[2])) + "\n";
        while (!shown.empty() && shown.back() == '\n') shown.pop_back();
        return shown;
    }
};

namespace {

// What a Python line may change on the session, as it was before the line: every failure puts
// it back, so that the data Stata commands see are those from before a line that failed. The
// columns are shared with the dataset until written, so taking it copies no values.
struct SessionData {
    explicit SessionData(const Session& session)
        : df(session.df),
          variable_labels(session.variable_labels),
          value_labels(session.value_labels),
          label_uses(session.label_uses) {}

    void restore(Session& session) const {
        session.df = df;
        session.variable_labels = variable_labels;
        session.value_labels = value_labels;
        session.label_uses = label_uses;
    }

    std::optional<Frame> df;
    std::map<std::string, std::string> variable_labels;
    std::map<std::string, ValueLabels> value_labels;
    std::map<std::string, std::string> label_uses;
};

}  // namespace

PythonMode::PythonMode() = default;

PythonMode::~PythonMode() {
    if (!state_) return;
    py::gil_scoped_acquire gil;
    state_.reset();
}

std::string PythonMode::run(Session& session, const std::string& source) {
    if (line_text::trim(source).empty()) return "";
    const Host& host = python::python_host();
    py::gil_scoped_acquire gil;
    try {
        if (!state_) state_ = std::make_unique<State>(host);
        const SessionData before(session);
        try {
            return state_->run(host, session, source);
        } catch (...) {
            before.restore(session);
            state_->rebind(host, session);
            throw;
        }
    } catch (const py::error_already_set& problem) {
        throw python::unexpected_failure(problem);
    }
}

std::unique_ptr<LanguageMode> make_python_mode() {
    return std::make_unique<PythonMode>();
}

}  // namespace quobel
