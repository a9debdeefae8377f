#include "session/python_mode.h"

#include <pybind11/embed.h>

#include <optional>
#include <vector>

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

    // The changes the code made in place to the DataFrame it was given are changes to the
    // dataset, whatever happened after them. Returns the refusal when the changed DataFrame
    // is one the dataset cannot hold (the dataset then stays as it was).
    std::optional<std::string> keep_changes_in_place(const Host& host, Session& session,
                                                     const py::object& given) {
        if (given.is_none()) return std::nullopt;
        py::object flat = host.flatten_index(given);
        try {
            Frame dataset = read_back(session, flat);
            adopt(session, flat, std::move(dataset));
        } catch (const PythonError& refusal) {
            crossed = false;
            return std::string(refusal.what());
        }
        return std::nullopt;
    }

    // A line that failed: `df` is the dataset again, and the error becomes the user's message.
    [[noreturn]] void fail(const Host& host, Session& session, const py::object& given,
                           const py::tuple& outcome) {
        const std::optional<std::string> refused = keep_changes_in_place(host, session, given);
        names["df"] = crossed ? frame : given;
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
        if (refused) message += "\n" + *refused;
        if (kind == "interrupt") throw UnexpectedError(shown_text(outcome[1]), message);
        throw PythonError(message);
    }

    // After a line that worked: the `df` it left becomes the dataset.
    void write_back(const Host& host, Session& session, const py::object& given) {
        py::object left = names.contains("df") ? py::object(names["df"]) : py::none();
        if (left.is_none()) return adopt_nothing(session);
        if (py::isinstance(left, host.data_frame)) {
            py::object flat = host.flatten_index(left);
            try {
                Frame dataset = read_back(session, flat);
                adopt(session, flat, std::move(dataset));
            } catch (const PythonError&) {
                if (left.is(given))
                    crossed = false;
                else
                    keep_changes_in_place(host, session, given);
                throw;
            }
            names["df"] = flat;
            return;
        }
        keep_changes_in_place(host, session, given);
        throw PythonError("df is now a " + shown_text(py::type::handle_of(left).attr("__name__")) +
                          ", and the dataset has to be a DataFrame.\nThe data Stata commands see "
                          "has been left as it was.");
    }

    std::string run(const Host& host, Session& session, const std::string& source) {
        py::object given = dataset_for(session);
        names["df"] = given;

        py::tuple compiled = host.compile_source(python::to_python_text(source));
        if (compiled[0].is_none()) throw PythonError(shown_text(compiled[2]));
        const bool is_expression = compiled[1].cast<bool>();

        py::tuple outcome = host.run_code(compiled[0], compiled[1], names);
        if (outcome[0].cast<std::string>() != "ok") fail(host, session, given, outcome);
        write_back(host, session, given);

        std::string shown = shown_text(outcome[1]);
        if (is_expression && !outcome[2].is_none())
            shown += shown_text(host.show(outcome[2])) + "\n";
        while (!shown.empty() && shown.back() == '\n') shown.pop_back();
        return shown;
    }
};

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
        return state_->run(host, session, source);
    } catch (const py::error_already_set& problem) {
        throw python::unexpected_failure(problem);
    }
}

std::unique_ptr<LanguageMode> make_python_mode() {
    return std::make_unique<PythonMode>();
}

}  // namespace quobel
