#pragma once
// The session: the one dataset in memory and every remembered setting. Session::run is the
// single entry point of the command language: one line in, the text to print out. Handlers
// receive the session and read and write its fields directly; they keep no state of their own.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/errors.h"
#include "core/stored_results.h"
#include "expr/value.h"
#include "frame/frame.h"
#include "lang/macros.h"
#include "session/interpreter.h"
#include "session/modes.h"
#include "session/session_log.h"
#include "session/value_labels.h"

namespace quobel {

class Registry;
struct Command;
namespace expr {
class Node;
}
// Records filled by the subsystems that own them (svyset, preserve, the estimators, stset).
struct SurveyDesign;
struct Snapshot;
struct CoefTable;
struct SurvivalSettings;

class Session {
  public:
    // A session whose commands are those registered at start-up.
    Session();
    // A session over another command table (tests use small ones).
    explicit Session(const Registry& registry);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The fields, in the order the constructor sets them.
    std::optional<Frame> df;
    std::optional<std::string> filename;
    // The file a save without a name writes back to: the .dta file use read the dataset from.
    // None after sysuse, import and a use of any other kind of file, whose sources are never
    // overwritten by a save that names no file.
    std::optional<std::string> save_target;
    // Set when a command changed the data in memory (rows, columns, values or labels); cleared
    // when use, sysuse or save read or wrote them, or clear emptied memory. The studio asks
    // before such data are lost.
    bool data_changed = false;
    std::map<std::string, std::string> variable_labels;
    std::map<std::string, ValueLabels> value_labels;
    std::shared_ptr<const SurveyDesign> design;
    Macros macros;
    std::shared_ptr<const Snapshot> snapshot;
    std::shared_ptr<const CoefTable> coef_table;
    std::map<std::string, ValueLabels> label_sets;
    std::map<std::string, std::string> label_uses;
    // The open session log with its path and pause flag (log using/off/on/close).
    SessionLog log;
    int return_code = 0;
    std::map<std::string, bool> show = {{"stata", false}, {"python", false}, {"r", false}};
    std::vector<std::string> translation;
    int64_t min_cell = 0;
    std::shared_ptr<const SurvivalSettings> st;
    // The time-series settings left by tsset, in the text form the time-series module writes
    // into the dataset's "tsset" attribute; attached to the dataset before each command.
    std::optional<std::string> ts;
    std::optional<std::string> last_file;
    std::string language = "stata";
    std::unique_ptr<LanguageMode> python;
    std::unique_ptr<LanguageMode> r;
    StoredResults results;

    // The dataset; StataError "no variables defined" when there is none or it has no columns.
    Frame& require_data();
    // The survey design; StataError "data not set up for survey estimation; use svyset".
    const SurveyDesign& require_design() const;
    // Records one line of equivalent pandas code for the command being run.
    void note(std::string line) { translation.push_back(std::move(line)); }

    // The variable's label, or "" when it has none.
    std::string label_of(std::string_view name) const;
    // The label of the value when the variable has one for it, else the value itself.
    LabelValue labelled(std::string_view name, const LabelValue& value) const;
    // Drops the variable and value labels of variables that are no longer columns.
    void forget_missing_labels();

    // Switches the input language; returns "language is now <name>" (with a note for Python
    // when equivalent code is switched on). StataError for an unknown language.
    std::string set_language(std::string_view name);

    // Replaces the stored results of kind "r" or "e" whole with the values given, leaving out
    // the absent ones.
    void store(std::string_view kind,
               std::vector<std::pair<std::string, std::optional<ResultValue>>> values = {});

    // ". " in Stata mode, "> " in R mode, ">>> " in Python mode.
    std::string prompt() const;
    bool show_python() const { return show.at("python"); }
    void set_show_python(bool on) { show["python"] = on; }

    // Keeps the open log in step with what appears on screen: one entry with the prompt (the
    // given one, or the current prompt when none or an empty one is given), the command and the
    // result. Nothing when no log is open or it is paused. Never fails.
    void write_to_log(std::string_view command, std::string_view result,
                      std::optional<std::string_view> prompt = std::nullopt);

    // Runs one line typed at the prompt or taken from a do-file and returns the text to print
    // ("" for nothing). expand_macros false means the caller has expanded macros already.
    // A failing command's error is logged and raised again, unless `capture` swallowed it.
    std::string run(std::string_view line, bool expand_macros = true);

    // Runs a do-file's text through the interpreter. Without an emit every command's report is
    // gathered into the result; with one, the reports go there and the result holds only the
    // closing error text, if any.
    std::string run_script(std::string_view text, const Emit& emit = {});

    // The line with its macros expanded; `=exp' references are worked out by evaluate_scalar.
    std::string expand(std::string_view line);

    // The rows the command works on (1 = use the row), over the dataset or the frame given:
    // its `if` condition (worked out within by-groups under a by prefix) and its `in` range.
    // Notes the pandas lines of both.
    std::vector<uint8_t> row_mask(const Command& command);
    std::vector<uint8_t> row_mask(const Command& command, const Frame& frame);
    // One weight per row from the command's weight expression; absent when it has none.
    std::optional<std::vector<double>> weight_series(const Command& command);
    std::optional<std::vector<double>> weight_series(const Command& command, const Frame& frame);
    // One value of an expression, with or without data (the first observation's value for a
    // column; missing when there are no observations). `_rc` is the return code here.
    expr::Scalar evaluate_scalar(std::string_view text);
    // The same for an expression already parsed.
    expr::Scalar evaluate_scalar(const expr::Node& tree);

    const Registry& registry() const { return *registry_; }

  private:
    // One command after expansion and prefixes: raw commands, parse, dispatch.
    std::string run_one(const std::string& line);
    // StataError "variable NAME not found" for the first by-variable that is no column, as
    // for both by and bysort; "no variables defined" without data.
    void check_by_variables(const Command& command);
    // The bysort pre-sort: stable, ascending, missing last; the order stays.
    void sort_for_bysort(const Command& command);
    // The result with the equivalent-code blocks that `set show` switched on.
    std::string with_equivalents(std::string result, const std::string& name,
                                 const Command& command, const std::string& line);

    const Registry* registry_;
    // The full name of the command run_one handed to its handler (empty for none).
    std::string ran_command_;
};

}  // namespace quobel
