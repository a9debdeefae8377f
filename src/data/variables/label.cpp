// label: variable labels, and named sets of value labels attached to variables.
#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/errors.h"
#include "data/qualifiers.h"
#include "data/variables/labels.h"
#include "data/variables/variable_commands.h"
#include "lang/command.h"
#include "lang/scanning.h"
#include "lang/varlist.h"
#include "output/number_format.h"
#include "text/number_parse.h"
#include "text/pystring.h"
#include "text/utf8.h"

namespace quobel::data {

namespace {

// Separates codes from labels in parse_label_pairs. Just these two characters count, so a line
// break would become part of a code, unlike in the splits by py_split.
bool is_blank_or_tab(char c) {
    return c == ' ' || c == '\t';
}

// The body cut at runs of white space into at most three pieces; the third keeps its inner
// white space.
std::vector<std::string> pieces_of(std::string_view body) {
    // The limit of two cuts keeps quoted text whole: define sex 1 "Male" 2 "Female" gives define,
    // sex and 1 "Male" 2 "Female". A blank body gives no pieces, which do_label refuses before it
    // reads the first.
    std::vector<std::string> pieces;
    for (std::string_view piece : text::py_split(body, 2)) pieces.emplace_back(piece);
    return pieces;
}

// The words of the body after the subcommand word.
std::vector<std::string> words_after_first(std::string_view body) {
    // Every word is cut here, with no limit, because list and drop take any number of names; an
    // empty result means that none was given.
    const std::vector<std::string_view> words = text::py_split(body);
    std::vector<std::string> rest;
    for (size_t i = 1; i < words.size(); ++i) rest.emplace_back(words[i]);
    return rest;
}

// ---- label variable ---------------------------------------------------------------------------

std::string label_variable(Session& session, const std::vector<std::string>& pieces) {
    if (pieces.size() < 3) throw StataError("label variable name \"text\"");
    const std::string& name = pieces[1];
    // The dataset is tested here rather than through require_data, so having no data gives the
    // same "not found" message as an unknown variable.
    if (!session.df || !session.df->has(name)) throw StataError("variable " + name + " not found");
    session.variable_labels[name] = strip_quotes(pieces[2]);
    return "";
}

// ---- label define -----------------------------------------------------------------------------

std::string label_define(Session& session, const Command& command,
                         const std::vector<std::string>& pieces) {
    if (pieces.size() < 3) throw StataError("label define setname 1 \"Male\" 2 \"Female\"");
    const std::string& name = pieces[1];
    // Parsed before the session is touched, so a malformed pair leaves the existing set as it was.
    ValueLabels pairs = parse_label_pairs(pieces[2]);
    const bool replace = command.has("replace");
    // add and modify lead to the same merge below; neither refuses a code that the set already
    // holds.
    const bool add = command.has("add") || command.has("modify");
    if (replace && add)
        throw StataError("label define takes either replace or add and modify, not both");

    auto existing = session.label_sets.find(name);
    if (existing != session.label_sets.end() && !replace && !add)
        throw StataError("label set " + name + " already defined (add , replace or , add)");
    // A set that does not exist yet is created whichever option was given.
    if (replace || existing == session.label_sets.end()) {
        session.label_sets[name] = std::move(pairs);
    } else {
        // Codes not named here keep their labels: adding 2 "Woman" 3 "Other" to a set of 1 Male, 2
        // Female leaves 1 Male, 2 Woman, 3 Other.
        for (auto& [code, label] : pairs) existing->second[code] = std::move(label);
    }
    // Variables hold copies of the set, so those attached to it would go on showing the old labels
    // without this.
    refresh_labelled_variables(session, name);
    return "";
}

// ---- label values -----------------------------------------------------------------------------

std::string label_values(Session& session, const std::vector<std::string>& pieces) {
    if (pieces.size() < 2) throw StataError("label values varlist setname");
    const Frame& df = session.require_data();
    std::vector<std::string> words{pieces[1]};
    if (pieces.size() > 2)
        for (std::string_view word : text::py_split(pieces[2])) words.emplace_back(word);

    // With two words or more the last is the set name: values a b yesno attaches yesno to a and b.
    // A single word is a variable to detach.
    std::optional<std::string> set_name;
    if (words.size() >= 2) {
        set_name = words.back();
        words.pop_back();
    }
    std::string varlist;
    for (const std::string& word : words) varlist += (varlist.empty() ? "" : " ") + word;
    const std::vector<std::string> variables = expand_varlist(varlist, df.names());

    // A lone full stop in place of the set name detaches too.
    const bool detach = !set_name || *set_name == ".";
    // Checked before the loop, so an unknown set changes no variable, and the at() below always
    // finds its entry.
    if (!detach && !variables.empty() && !session.label_sets.count(*set_name))
        throw StataError("label set " + *set_name + " not found");
    for (const std::string& variable : variables) {
        if (detach) {
            session.value_labels.erase(variable);
            session.label_uses.erase(variable);
        } else {
            // The labels are copied and the set's name is kept beside them; label_uses is how a
            // later define or drop finds this variable.
            session.value_labels[variable] = session.label_sets.at(*set_name);
            session.label_uses[variable] = *set_name;
        }
    }
    return "";
}

// ---- label list and label dir -----------------------------------------------------------------

void list_labels(std::vector<std::string>& lines, const std::string& name,
                 const ValueLabels& labels) {
    lines.push_back(name + ":");
    for (const auto& [code, label] : labels) {
        // A code is a number or a text, hence the visit. It is right-aligned in 12 columns, so 1
        // gets 11 spaces before it; a longer code is shown in full.
        const std::string shown = std::visit(
            [](const auto& value) { return output::general(output::Value(value)); }, code);
        const size_t width = text::code_point_length(shown);
        lines.push_back(std::string(width < 12 ? 12 - width : 0, ' ') + shown + " " + label);
    }
}

std::string joined_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

std::string label_list(const Session& session, std::string_view body) {
    const std::vector<std::string> wanted = words_after_first(body);
    // Names are checked before anything is listed. A labelled variable's name passes as well,
    // since do_encode stores its labels under the variable and makes no set.
    for (const std::string& name : wanted)
        if (!session.label_sets.contains(name) && !session.value_labels.contains(name))
            throw StataError("label set " + name + " not found");
    std::vector<std::string> lines;
    // The listing follows the order of label_sets, not that of the names typed, and a name typed
    // twice is shown once.
    for (const auto& [name, labels] : session.label_sets)
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end())
            list_labels(lines, name, labels);
    // No named set to show: the value labels that belong to no set, variable by variable.
    if (lines.empty())
        for (const auto& [variable, labels] : session.value_labels)
            list_labels(lines, variable, labels);
    return lines.empty() ? "(no value labels)" : joined_lines(lines);
}

std::string label_dir(const Session& session) {
    std::vector<std::string> names;
    for (const auto& entry : session.label_sets) names.push_back(entry.first);
    return names.empty() ? "(no label sets)" : joined_lines(names);
}

// ---- label drop -------------------------------------------------------------------------------

std::string label_drop(Session& session, std::string_view body) {
    const std::vector<std::string> names = words_after_first(body);
    if (names.empty()) throw StataError("label drop which set?");
    // Recognised only as the first name. It also clears labels that belong to no set, such as
    // those from do_encode; variable labels stay.
    if (names.front() == "_all") {
        session.label_sets.clear();
        session.value_labels.clear();
        session.label_uses.clear();
        return "";
    }
    for (const std::string& name : names) {
        // A name that matches no set is passed over without an error.
        session.label_sets.erase(name);
        for (auto use = session.label_uses.begin(); use != session.label_uses.end();) {
            if (use->second != name) {
                ++use;
                continue;
            }
            // Must come before the erase of the use, whose key it reads. That erase returns the
            // next entry, so the loop steps forward itself only when it keeps one.
            session.value_labels.erase(use->first);
            use = session.label_uses.erase(use);
        }
    }
    return "";
}

enum class Subcommand { Variable, Define, Values, List, Dir, Drop };

// The full subcommand word goes with the case so that do_label's message can name it even when the
// user typed a short form.
struct Recognised {
    Subcommand subcommand;
    const char* name;
};

// Expects a word already in lower case. variable, define, values and drop are known by their
// opening letters, so var and de are enough; list and dir must be written out.
Recognised recognise(const std::string& word) {
    if (word.starts_with("var")) return {Subcommand::Variable, "variable"};
    if (word.starts_with("de")) return {Subcommand::Define, "define"};
    if (word.starts_with("val")) return {Subcommand::Values, "values"};
    if (word == "list") return {Subcommand::List, "list"};
    if (word == "dir") return {Subcommand::Dir, "dir"};
    if (word.starts_with("dr")) return {Subcommand::Drop, "drop"};
    throw StataError("label " + word + " is not supported");
}

}  // namespace

// Reads code and label in turn until the text ends. Blank text gives an empty map, and a code
// given twice keeps its last label.
ValueLabels parse_label_pairs(std::string_view text) {
    ValueLabels labels;
    size_t at = 0;
    auto skip_white = [&] {
        while (at < text.size() && is_blank_or_tab(text[at])) ++at;
    };
    while (at < text.size()) {
        skip_white();
        if (at >= text.size()) break;
        const size_t code_start = at;
        while (at < text.size() && !is_blank_or_tab(text[at])) ++at;
        // The code runs to the next blank or tab, so 1"Male" without a gap is taken whole as a
        // code and refused.
        const std::string code(text.substr(code_start, at - code_start));
        skip_white();
        if (at >= text.size() || text[at] != '"')
            throw StataError("expected a quoted label after " + code);
        // The label ends at the very next quote, as there is no escape for a quote inside it. No
        // gap is needed after it before the next code.
        const size_t closing = text.find('"', at + 1);
        if (closing == std::string_view::npos) throw StataError("unclosed label text");
        std::string label(text.substr(at + 1, closing - at - 1));
        at = closing + 1;
        const std::optional<double> value = text::parse_decimal(code);
        if (!value) throw StataError(code + " is not a number");
        // Keys are doubles, which is what label_of_cell looks up for integer, floating and
        // true/false cells.
        labels[LabelValue(*value)] = std::move(label);
    }
    return labels;
}

// The set must already be in label_sets, since at() throws otherwise; label_define stores it
// first. Each variable's labels are replaced whole, not merged.
void refresh_labelled_variables(Session& session, const std::string& set_name) {
    const ValueLabels& set = session.label_sets.at(set_name);
    for (const auto& [variable, used] : session.label_uses)
        if (used == set_name) session.value_labels[variable] = set;
}

// Picks the subcommand from the first word, ignoring case, and hands over the rest. Commands with
// a fixed layout get the three pieces; list and drop get the whole body to split into names.
std::string do_label(Session& session, const Command& command) {
    refuse_unused(command, "label");
    const std::vector<std::string> pieces = pieces_of(command.body);
    if (pieces.empty()) throw StataError("label variable, define, values, list, drop or dir");
    const Recognised recognised = recognise(text::py_lower(pieces[0]));
    if (recognised.subcommand != Subcommand::Define && !command.options.empty())
        throw StataError("label " + std::string(recognised.name) + " takes no options");

    switch (recognised.subcommand) {
        case Subcommand::Variable:
            return label_variable(session, pieces);
        case Subcommand::Define:
            return label_define(session, command, pieces);
        case Subcommand::Values:
            return label_values(session, pieces);
        case Subcommand::List:
            return label_list(session, command.body);
        case Subcommand::Dir:
            return label_dir(session);
        case Subcommand::Drop:
            return label_drop(session, command.body);
    }
    return "";
}

}  // namespace quobel::data
