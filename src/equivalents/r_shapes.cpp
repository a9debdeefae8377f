/*
 * Tests a command that has just run against a table of predicates keyed by builder name, and
 * returns a "<builder>: <shape>" string for each one that holds. Most predicates read the typed
 * command or the columns of the dataset as the command left it; one reads the printed R. They
 * share a borrowed view of the line and change nothing. The lists at the end hold strings of the
 * same form, so a label in the table and its entry there must be spelled alike.
 */
#include "equivalents/r_shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "equivalents/r_builder_text.h"
#include "expr/parser.h"
#include "frame/frame.h"
#include "lang/command.h"
#include "session/session.h"

namespace quobel::equivalents {

namespace {

// Borrows all three parts by reference, so it must not outlive the r_shapes() call that builds it;
// a predicate may not keep it.
struct Line {
    const Command& command;
    const Session& session;
    const std::vector<std::string>& lines;
};

using Applies = std::function<bool(const Line&)>;

// The label becomes the part after "<builder>: " in the reported string.
struct ShapeRule {
    const char* shape;
    Applies applies;
};

// The dataset's column of that name after the command, or null.
const Column* column_of(const Session& session, const std::string& name) {
    // The pointer leads into the session's own dataset. Null covers both no dataset and no such
    // column, so each column test below accepts null and answers false.
    if (!session.df) return nullptr;
    const std::optional<size_t> at = session.df->find(name);
    return at ? &session.df->column(*at) : nullptr;
}

bool any_missing(const Column* column) {
    if (!column) return false;
    for (size_t i = 0; i < column->size(); ++i)
        if (column->is_missing(i)) return true;
    return false;
}

// A text holding a capital letter or a character other than a lower-case letter, a digit or a
// blank: texts that a locale's collation orders otherwise than their character codes do.
bool cased_or_punctuated(const std::string& text) {
    // Works byte by byte: "north 2" gives false, "North" and "a-b" give true, and so does any
    // UTF-8 letter outside ASCII. An empty text gives false.
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return !((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == ' ');
    });
}

bool is_text_column(const Column* column) {
    return column && column->kind() == Kind::Object;
}

// The kind is checked before objects() is read, and cells that hold no text are skipped.
bool any_cased_text(const Column* column) {
    if (!is_text_column(column)) return false;
    const ObjectData& cells = column->objects();
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells.is_text(i) && cased_or_punctuated(cells.text(i))) return true;
    return false;
}

// The names of a sort's keys, without gsort's + and - signs.
std::vector<std::string> key_names(const Command& command) {
    // The words "-price" and "+name" give price and name; a sign standing alone leaves an empty
    // word, which is dropped.
    std::vector<std::string> names;
    for (std::string word : words_of(command.body)) {
        if (word.starts_with('+') || word.starts_with('-')) word.erase(0, 1);
        if (!word.empty()) names.push_back(word);
    }
    return names;
}

bool any_key(const Line& line, const std::function<bool(const Column*)>& test) {
    for (const std::string& name : key_names(line.command))
        if (test(column_of(line.session, name))) return true;
    return false;
}

// An absent option and a bare one both give no words, so by without a variable counts as
// ungrouped.
std::vector<std::string> option_words(const Command& command, std::string_view option) {
    const auto value = command.option(option);
    if (!value || value->is_bare()) return {};
    return words_of(value->text());
}

bool weighted(const Line& line) {
    return line.command.weight_exp.has_value();
}

bool grouped(const Line& line) {
    return !option_words(line.command, "by").empty();
}

// A by() variable with a missing value in the data after the command: the rows of a missing
// group, or collapse's row for it.
bool missing_group(const Line& line) {
    for (const std::string& name : option_words(line.command, "by"))
        if (any_missing(column_of(line.session, name))) return true;
    return false;
}

// Looks for a zero in the variables the weight expression names, without evaluating the
// expression: with weight w and values 2, 0, 3 the answer is true. Names that are no numeric
// column are passed over. For regress this marks the lines where the "> 0" filter r_regress()
// prints has a zero to drop.
bool zero_weight(const Line& line) {
    if (!line.command.weight_exp) return false;
    for (const std::string& name : expr::parse_expression(*line.command.weight_exp)->variables()) {
        const Column* column = column_of(line.session, name);
        if (!column || !column->is_numeric()) continue;
        for (size_t i = 0; i < column->size(); ++i)
            if (column->number(i) == 0) return true;
    }
    return false;
}

// The one test on the printed R. It looks for the text ".result1" in any statement, so the builder
// that prints that name and this test must change together.
bool results_renamed(const Line& line) {
    return std::any_of(line.lines.begin(), line.lines.end(), [](const std::string& statement) {
        return statement.find(".result1") != std::string::npos;
    });
}

bool text_key(const Line& line) {
    return any_key(line, is_text_column);
}

// Whenever this holds text_key() holds too, so such a key reports both shapes.
bool cased_key(const Line& line) {
    return any_key(line, any_cased_text);
}

bool missing_key(const Line& line) {
    return any_key(line, any_missing);
}

// Reads the words as typed, because key_names() has already removed the sign this looks for.
bool descending_key(const Line& line) {
    const std::vector<std::string> words = words_of(line.command.body);
    return std::any_of(words.begin(), words.end(),
                       [](const std::string& word) { return word.starts_with('-'); });
}

// mlogit's stored base outcome is not the lowest outcome in the data.
bool base_not_lowest(const Line& line) {
    const ResultMap* stored = line.session.results.member("e");
    const std::vector<std::string> words = words_of(line.command.body);
    if (!stored || words.empty()) return false;
    const auto base = stored->find("baseout");
    const Column* outcome = column_of(line.session, words.front());
    if (base == stored->end() || !outcome) return false;
    // A numeric base is compared with the smallest value that is not missing: base 2 among
    // outcomes 1, 2, 3 gives true. Rows outside an if are scanned too, which can only lower the
    // minimum.
    if (const double* number = std::get_if<double>(&base->second)) {
        if (!outcome->is_numeric()) return false;
        double lowest = INFINITY;
        for (size_t i = 0; i < outcome->size(); ++i)
            if (!outcome->is_missing(i)) lowest = std::min(lowest, outcome->number(i));
        return *number != lowest;
    }
    if (!is_text_column(outcome)) return false;
    const ObjectData& cells = outcome->objects();
    // Strings compare by character code, the order r_mlogit() asks of R with method = "radix": of
    // "ann" and "Zed" the lowest is "Zed".
    std::optional<std::string> lowest;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells.is_text(i) && (!lowest || cells.text(i) < *lowest)) lowest = cells.text(i);
    return lowest && *lowest != std::get<std::string>(base->second);
}

// The closure keeps views, not copies, and lives in the static table, so pass string literals
// only. An empty `other` means there is no second spelling.
Applies has_option(std::string_view name, std::string_view other = "") {
    return [name, other](const Line& line) {
        return line.command.has(name) || (!other.empty() && line.command.has(other));
    };
}

// Counts the words before the first comma, or in the whole body when there is none: "a b, row"
// gives two. For tsset a second word is what makes "a panel".
bool two_variables(const Line& line) {
    return words_of(line.command.body.substr(0, line.command.body.find(','))).size() > 1;
}

// The shapes each builder can print, by the name it is registered under.
const std::map<std::string, std::vector<ShapeRule>, std::less<>>& shape_table() {
    // Built once, on the first call. std::less<> lets find() take a string_view without making a
    // string.
    static const std::map<std::string, std::vector<ShapeRule>, std::less<>> table = [] {
        const std::vector<ShapeRule> sorting = {
            {"a text key", text_key},
            {"a text key with capitals or punctuation", cased_key},
            {"a key with missing values", missing_key},
        };
        // A copy, so the descending key is added for gsort and not for sort.
        std::vector<ShapeRule> gsorting = sorting;
        gsorting.push_back({"a descending key", descending_key});
        return std::map<std::string, std::vector<ShapeRule>, std::less<>>{
            {"collapse",
             {{"weights", weighted},
              {"by()", grouped},
              {"a missing by() group", missing_group},
              {"a result named as a source read later", results_renamed}}},
            {"egen", {{"by()", grouped}, {"a missing by() group", missing_group}}},
            {"tabstat",
             {{"weights", weighted}, {"by()", grouped}, {"a missing by() group", missing_group}}},
            {"sort", sorting},
            {"gsort", gsorting},
            {"regress",
             {{"weights", weighted},
              {"zero weights", zero_weight},
              {"robust", has_option("robust")}}},
            {"tabulate",
             {{"two variables", two_variables},
              {"row", has_option("row")},
              {"col", has_option("col", "column")}}},
            {"mlogit", {{"a base outcome that is not the lowest", base_not_lowest}}},
            {"sts", {{"at()", has_option("at")}, {"by()", grouped}}},
            {"stcox", {{"efron", has_option("efron")}}},
            {"tsset", {{"a panel", two_variables}}},
            {"svy_tabulate",
             {{"two variables", two_variables},
              {"row", has_option("row")},
              {"column", has_option("column", "col")},
              {"count", has_option("count")}}},
        };
    }();
    return table;
}

}  // namespace

// Every rule is tried, since shapes overlap: gsort -name over a text column holding "Bo" and no
// missing cell gives "a descending key", "a text key" and "a text key with capitals or
// punctuation". The name must be the table's key exactly, such as "svy_tabulate". An empty set
// means either no table or no shape that applied.
std::set<std::string> r_shapes(std::string_view name, const Command& command,
                               const Session& session, const std::vector<std::string>& lines) {
    std::set<std::string> shapes;
    const auto rules = shape_table().find(name);
    if (rules == shape_table().end()) return shapes;
    const Line line{command, session, lines};
    for (const ShapeRule& rule : rules->second)
        if (rule.applies(line)) shapes.insert(std::string(name) + ": " + rule.shape);
    return shapes;
}

// An entry is the table's key, a colon, a blank and the label; relabelling a rule in the table
// means changing its entry too.
const std::vector<std::string> SURVEY_CASE_R_SHAPES = {
    "stcox: efron",
    "sts: at()",
    "sts: by()",
    "svy_tabulate: column",
    "svy_tabulate: count",
    "svy_tabulate: row",
    "svy_tabulate: two variables",
};

// sort and gsort share three rules but have separate entries, because the builder's name is part
// of the string. "tabulate: col" stands for both col and column.
const std::vector<std::string> COMMAND_CASE_R_SHAPES = {
    "collapse: a missing by() group",
    "collapse: a result named as a source read later",
    "collapse: by()",
    "collapse: weights",
    "egen: a missing by() group",
    "egen: by()",
    "gsort: a descending key",
    "gsort: a key with missing values",
    "gsort: a text key",
    "gsort: a text key with capitals or punctuation",
    "mlogit: a base outcome that is not the lowest",
    "regress: robust",
    "regress: weights",
    "regress: zero weights",
    "sort: a key with missing values",
    "sort: a text key",
    "sort: a text key with capitals or punctuation",
    "tabstat: a missing by() group",
    "tabstat: by()",
    "tabstat: weights",
    "tabulate: col",
    "tabulate: row",
    "tabulate: two variables",
    "tsset: a panel",
};

}  // namespace quobel::equivalents
