/*
 * Runs one R line on the session's dataset and returns the text to show. RMode::run binds the
 * dataset to df, evaluates the parsed line, lets _with_equivalents append the R, Stata and pandas
 * forms the session asks for, and then hands df back as the dataset. The equivalents have to come
 * before adopt_dataset, because line_start describes the columns as they were when the line began.
 * A line that fails returns early, before the dataset is handed back. environment_ is kept by the
 * mode, so names assigned in one line are there for the next, while df is bound anew each time.
 */
#include "rlang/r_mode.h"

#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "frame/date_numbers.h"
#include "frame/promote.h"
#include "output/number_format.h"
#include "rlang/column_labels.h"
#include "rlang/evaluator.h"
#include "rlang/functions.h"
#include "rlang/parser.h"
#include "rlang/printing.h"
#include "rlang/rerror.h"
#include "rlang/rtranslate.h"
#include "session/error_report.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::rlang {

namespace {

// One rendering of the line under its title. A block without lines is dropped before printing.
struct Block {
    std::string title;
    std::vector<std::string> lines;
};

// The text of a failed line.
std::string error_text(const std::exception& error) {
    // An RError already carries its full wording, so it is tested first. Other exceptions are told
    // apart by failure_type: the message of a KeyError is put in as the object's name, and the
    // rest show their type before the message.
    if (dynamic_cast<const RError*>(&error)) return "Error: " + std::string(error.what());
    if (dynamic_cast<const std::bad_alloc*>(&error)) return "Error: " + failure_words(error);
    const std::string type = failure_type(error);
    if (type == "KeyError") return "Error: object " + std::string(error.what()) + " not found";
    return "Error: " + type + ": " + error.what();
}

bool is_frame(const Value& value) {
    return value.frame() || value.grouped();
}

// An object column of whole numbers or of logical values, with missing cells: what R-mode
// integers and logical values with NA leave in a frame.
bool numbers_with_missing(const Column& column) {
    if (column.kind() != Kind::Object) return false;
    bool any_integer = false, any_logical = false;
    for (size_t i = 0; i < column.size(); ++i) {
        const Cell cell = column.cell(i);
        if (cell.tag == CellTag::Int)
            any_integer = true;
        else if (cell.tag == CellTag::Bool)
            any_logical = true;
        else if (cell.tag != CellTag::Missing)
            return false;
    }
    // Exactly one of the two kinds must occur. 1 and NA pass, as do TRUE and NA; 1 with TRUE
    // fails, and so does a column with only missing cells or no rows. A text or float cell has
    // already ended the check above.
    return any_integer != any_logical;
}

// A library() call that loads what R mode already has.
bool loads_dplyr(const Node& tree) {
    // Matches library(dplyr) and library("dplyr") with that single unnamed argument. Other calls
    // go on to the evaluator.
    if (tree.type != Node::Type::Call) return false;
    const auto& call = static_cast<const Call&>(tree);
    if (call.name != "library" || call.args.size() != 1 || !call.named.empty()) return false;
    const Node& package = *call.args.front();
    if (package.type == Node::Type::Name) return static_cast<const Name&>(package).text == "dplyr";
    if (package.type != Node::Type::Const) return false;
    const auto* text = std::get_if<std::string>(&static_cast<const Const&>(package).value);
    return text && *text == "dplyr";
}

std::string keys_text(const std::vector<std::string>& keys) {
    std::string out;
    for (size_t i = 0; i < keys.size(); ++i) out += (i ? ", " : "") + keys[i];
    return out;
}

}  // namespace

// Works on a copy and leaves the given frame alone. Each column that numbers_with_missing accepts
// becomes floating: 3, NA, 5 turns into 3.0, NaN, 5.0, the missing cells keeping the NaN that
// numbers starts with. Other columns stay as they are.
Frame as_dataset(const Frame& frame) {
    Frame dataset = frame;
    for (size_t c = 0; c < frame.ncols(); ++c) {
        const Column& column = frame.column(c);
        if (!numbers_with_missing(column)) continue;
        // As numbers with missing values: TRUE and FALSE become 1 and 0.
        std::vector<double> numbers(column.size(), kNaN);
        for (size_t i = 0; i < column.size(); ++i) {
            const Cell cell = column.cell(i);
            if (cell.tag == CellTag::Int) numbers[i] = static_cast<double>(cell.int_value);
            if (cell.tag == CellTag::Bool) numbers[i] = cell.bool_value ? 1 : 0;
        }
        dataset.set(frame.name(c), Column(std::move(numbers)));
    }
    return dataset;
}

std::string RMode::run(Session& session, const std::string& source) {
    if (text::py_strip(source).empty()) return "";
    // The frame is shared with the environment but also held here, because an assignment to df
    // replaces the environment's entry while the original is still needed for the kinds of its
    // columns at the end.
    const auto frame = std::make_shared<const Frame>(labelled_dataset(session));
    environment_.insert_or_assign("df", Value(FramePtr(frame)));

    Notes notes;
    std::string result;
    try {
        const NodePtr tree = parse(source);
        // Leaves before evaluation, with no text and no equivalents.
        if (loads_dplyr(*tree)) return "";
        const Scope scope(environment_, nullptr, frame->nrows(), &notes);
        if (tree->type == Node::Type::Assign) {
            const auto& assign = static_cast<const Assign&>(*tree);
            Value value = evaluate(*assign.value, scope);
            // Tested before anything is stored, so a refused value such as a single number never
            // replaces the frame under df.
            if (assign.target == "df" && !is_frame(value))
                return "Error: df can only hold a data frame here";
            // A grouped frame keeps its grouping under any other name, as in R; the dataset
            // holds no groups.
            if (const Grouped* grouped = value.grouped(); grouped && assign.target == "df") {
                if (!grouped->keys.empty())
                    notes.push_back(
                        "(note: the dataset holds no groups, so df keeps the rows "
                        "but not the grouping by " +
                        keys_text(grouped->keys) + ")");
                value = Value(grouped->frame);
            }
            // An assignment prints nothing: result stays empty, and only notes can appear for it.
            environment_.insert_or_assign(assign.target, std::move(value));
        } else {
            result = show(evaluate(*tree, scope));
        }
    } catch (const std::exception& error) {
        return error_text(error);
    }

    // Notes stand above the result, one per line. With no result to follow, the last line break is
    // taken off again.
    std::string said;
    for (const std::string& note : notes) said += note + "\n";
    if (result.empty() && !said.empty()) said.pop_back();
    result = _with_equivalents(session, said + result, source);

    // df was bound at the start, so at() finds it, and this step also runs after a line that
    // assigned nothing to df.
    const Value& held = environment_.at("df");
    FramePtr kept = held.grouped() ? held.grouped()->frame : held.frame() ? *held.frame() : nullptr;
    if (kept) {
        // A column that replaces one of the dataset's keeps its kind where the values allow
        // (whole numbers assigned to an integer column, as replace keeps it); R has no integer
        // widths of its own, so another width is no choice of the user's.
        Frame dataset = as_dataset(*kept);
        // Only columns whose name was in the dataset before are tried. A new name, or values for
        // which in_kind_of gives nothing, keep the kind they were computed with. set replaces a
        // column under its own name, so the count does not change during the loop.
        for (size_t c = 0; c < dataset.ncols(); ++c)
            if (const std::optional<size_t> was = frame->find(dataset.name(c)))
                if (std::optional<Column> kept_kind =
                        in_kind_of(frame->column(*was), std::as_const(dataset).column(c), true))
                    dataset.set(dataset.name(c), std::move(*kept_kind));
        adopt_dataset(session, std::move(dataset));
    }
    return result;
}

namespace {

// Whether tostring's text of each value of the column (the general number format) is the text R
// mode's as.character() gives it.
bool tostring_as_in_r(const Column& column) {
    // These kinds are answered no without comparing any texts.
    if (column.kind() == Kind::Object || column.kind() == Kind::Datetime ||
        column.kind() == Kind::Category)
        return false;
    const Vector as_text = text_vector(Vector(column));
    const ObjectData& r_texts = as_text.column().objects();
    const bool floating = is_float_kind(column.kind());
    // A single differing value settles it, and so does a missing text for a value that is present.
    // Missing rows are skipped, so a column with nothing but missing values counts as equal.
    for (size_t r = 0; r < column.size(); ++r) {
        if (column.is_missing(r)) continue;
        const double value = column.number(r);
        const std::string written =
            floating ? output::general(value) : output::general(static_cast<int64_t>(value));
        if (r_texts.is_missing(r) || r_texts.text(r) != written) return false;
    }
    return true;
}

}  // namespace

LineStart line_start(const Session& session) {
    // Without a dataset the start stays empty, with no tostring check set.
    LineStart start;
    if (!session.df) return start;
    start.columns = session.df->names();
    // A category column is listed in columns but in none of the three groups. Logical columns fall
    // under numbers.
    for (size_t c = 0; c < session.df->ncols(); ++c)
        if (const Column& column = session.df->column(c); column.kind() == Kind::Datetime)
            start.dates[session.df->name(c)] = date_unit(column.datetime_values());
        else if (column.kind() == Kind::Object)
            start.texts.insert(session.df->name(c));
        else if (column.kind() != Kind::Category)
            start.numbers.insert(session.df->name(c));
    // The comparison reads a whole column, so it runs only when asked for a name. The lambda keeps
    // a bare pointer to the session's frame, so the LineStart must not be used once that frame is
    // replaced or gone.
    start.tostring_as_in_r = [frame = &*session.df](const std::string& name) {
        return frame->has(name) && tostring_as_in_r(frame->column(name));
    };
    return start;
}

std::string _with_equivalents(const Session& session, const std::string& result,
                              const std::string& source) {
    NodePtr tree;
    try {
        // The line is parsed again because only its source is passed in. If that gives an RError,
        // the result goes back unchanged.
        tree = parse(source);
    } catch (const RError&) {
        return result;
    }
    const LineStart start = line_start(session);
    std::vector<Block> blocks;
    // at() throws for an absent key, so session.show has to hold "r", "stata" and "python",
    // whether on or off.
    if (session.show.at("r"))
        blocks.push_back({"the same in R", {std::string(text::py_strip(source))}});
    if (session.show.at("stata")) {
        try {
            blocks.push_back({"the same in Stata", stata_lines(*tree, &start)});
        } catch (const NoStataForm& refusal) {
            // A refusal becomes the block's only line, so the reason is shown and the pandas form
            // is still tried.
            blocks.push_back(
                {"the same in Stata", {"# no Stata form here: " + std::string(refusal.what())}});
        }
    }
    if (session.show.at("python")) {
        try {
            blocks.push_back({"equivalent pandas", pandas_lines(*tree, &start)});
        } catch (const NoPandasForm& refusal) {
            blocks.push_back(
                {"equivalent pandas", {"# no pandas form here: " + std::string(refusal.what())}});
        }
    }
    // A rendering with nothing to do is left out.
    std::erase_if(blocks, [](const Block& block) { return block.lines.empty(); });
    if (blocks.empty()) return result;

    // Trailing line breaks go first, so that exactly one blank line precedes a title. A result of
    // [1] 3 is followed by a blank line, the title line and the code indented by four blanks. With
    // an empty result the text starts with a single line break.
    std::string text = result;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (const Block& block : blocks) {
        if (!text.empty()) text += "\n";
        text += "\n--- " + block.title + " ---\n";
        for (size_t i = 0; i < block.lines.size(); ++i)
            text += (i ? "\n    " : "    ") + block.lines[i];
    }
    return text;
}

}  // namespace quobel::rlang

namespace quobel {

// The caller owns the new mode and with it the names that its lines assign.
std::unique_ptr<LanguageMode> make_r_mode() {
    return std::make_unique<rlang::RMode>();
}

}  // namespace quobel
