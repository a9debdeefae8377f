// One R line, a dplyr pipeline on the dataset, as the Stata commands that do the same thing.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "rlang/rtranslate.h"
#include "rlang/verbs.h"

namespace quobel::rlang {

namespace {

// The separator goes only between items, so one item comes back unchanged and an empty list gives
// an empty text.
std::string joined(const std::vector<std::string>& items, std::string_view separator = " ") {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) text += (i ? std::string(separator) : "") + items[i];
    return text;
}

// The binary operators whose answer in R is TRUE, FALSE or NA. stata_value() gives these a
// three-way cond() and writes any other binary operator as plain arithmetic.
bool is_logical_operator(const std::string& op) {
    return op == "&" || op == "&&" || op == "|" || op == "||" || op == "==" || op == "!=" ||
           op == "<" || op == ">" || op == "<=" || op == ">=";
}

// In mutate, a column set to NULL is a request to remove it, so render_mutate() tests for this
// before it treats the expression as a value.
bool is_null_constant(const Node& node) {
    return node.type == Node::Type::Const && static_cast<const Const&>(node).is_null;
}

bool is_text_const(const Node& node) {
    return node.type == Node::Type::Const &&
           std::holds_alternative<std::string>(static_cast<const Const&>(node).value);
}

// The Stata text of an expression whose value is kept in a column: a comparison or logical
// answer is 1 or 0 and missing where R gives NA, and ifelse() is missing where its test is.
std::string stata_value(const Node& node) {
    // Each case calls back into stata_value() for its parts, so a comparison nested inside
    // arithmetic or a function call still turns missing where R gives NA.
    switch (node.type) {
        case Node::Type::Unary: {
            const auto& unary = static_cast<const Unary&>(node);
            // Neither condition holds when the answer is NA, so the inner cond() falls through to
            // the missing value. Testing only for TRUE would store 0 for those rows.
            if (unary.op == "!")
                return "cond(" + definitely_true(node) + ", 1, cond(" + definitely_false(node) +
                       ", 0, .))";
            return unary.op + stata_value(*unary.operand);
        }
        case Node::Type::Binary: {
            const auto& binary = static_cast<const Binary&>(node);
            // Stata ranks a missing number above all others, so a bare x > 3 would store 1 where x
            // is missing. With the two guarded conditions, x = 5 gives 1, x = 2 gives 0 and a
            // missing x gives a missing value.
            if (is_logical_operator(binary.op))
                return "cond(" + definitely_true(node) + ", 1, cond(" + definitely_false(node) +
                       ", 0, .))";
            // The outer parentheses keep the grouping of the parse tree whatever Stata's own
            // precedence is: a sum that is then doubled stays a sum inside a product.
            return "(" + stata_operand(*binary.left, stata_value) + " " + binary.op + " " +
                   stata_operand(*binary.right, stata_value) + ")";
        }
        case Node::Type::Call: {
            const auto& call = static_cast<const Call&>(node);
            if ((call.name == "ifelse" || call.name == "if_else") && call.args.size() >= 3) {
                const Node& test = *call.args[0];
                const std::string yes = stata_value(*call.args[1]);
                const std::string no = stata_value(*call.args[2]);
                // Stata's missing text is the empty string and its missing number is a point.
                // cond() wants one kind throughout, so a quoted choice on either side selects the
                // empty string for rows whose test is NA.
                const bool text = is_text_const(*call.args[1]) || is_text_const(*call.args[2]);
                return "cond(" + definitely_true(test) + ", " + yes + ", cond(" +
                       definitely_false(test) + ", " + no + ", " + (text ? "\"\"" : ".") + "))";
            }
            // is.na() answers TRUE or FALSE even for a missing value, so it needs no third,
            // missing outcome.
            if (call.name == "is.na") return stata_expression(node);
            // strlen() counts a missing text as 0 where R's nchar() gives NA.
            if (call.name == "nchar" && call.args.size() == 1) {
                // variables() keeps repeats; the set removes them, so a column read twice is
                // tested once. For nchar(s) the result is cond(missing(s), ., strlen(s)), and an
                // argument that reads no column needs no test.
                const std::vector<std::string> read = variables(*call.args[0]);
                const std::set<std::string> names(read.begin(), read.end());
                const std::string counted = "strlen(" + stata_value(*call.args[0]) + ")";
                if (names.empty()) return counted;
                std::string test;
                for (const std::string& name : names)
                    test += (test.empty() ? "" : " | ") + std::string("missing(") + name + ")";
                return "cond(" + test + ", ., " + counted + ")";
            }
            // Change of base: log(x, 2) becomes ln(x)/ln(2). The quotient has no parentheses of
            // its own; stata_operand() adds them when it stands beside another operator.
            if (const Node* base = log_base(node))
                return "ln(" + stata_value(*call.args[0]) + ")/ln(" + stata_value(*base) + ")";
            // Other functions take values: render their arguments as values too.
            std::string text = stata_expression(node);
            if (call.args.empty()) return text;
            // stata_expression() supplies the Stata function name, taken up to its first
            // parenthesis, and the arguments it wrote are thrown away. They are written again with
            // stata_value(), so that a comparison passed to a function keeps its missing outcome.
            const std::string name = text.substr(0, text.find('('));
            std::vector<std::string> args;
            for (const NodePtr& arg : call.args) args.push_back(stata_value(*arg));
            return name + "(" + joined(args, ", ") + ")";
        }
        default:
            return stata_expression(node);
    }
}

// The column of as.character(column), or none.
std::optional<std::string> made_text(const Node& node) {
    // Only as.character() of one bare column matches, with no named argument, because tostring
    // works on a variable and not on an expression. Anything else gives none and takes the
    // ordinary path in render_mutate().
    if (node.type != Node::Type::Call) return std::nullopt;
    const auto& call = static_cast<const Call&>(node);
    if (call.name != "as.character" || call.args.size() != 1 || !call.named.empty() ||
        call.args[0]->type != Node::Type::Name)
        return std::nullopt;
    return static_cast<const Name&>(*call.args[0]).text;
}

std::vector<const Node*> own_arguments(const Call& step) {
    std::vector<const Node*> nodes;
    // The first argument of a verb is the frame the pipeline hands it, so the user's own arguments
    // start at index 1. The pointers still belong to the parse tree and must not outlive it.
    for (size_t i = 1; i < step.args.size(); ++i) nodes.push_back(step.args[i].get());
    return nodes;
}

// What the rendering knows while it walks a pipeline: the commands so far, the grouping in
// force and, when the line's start is known, the columns in their order.
struct Rendering {
    std::vector<std::string> lines;
    // The order matters: summarise uses up the last key, and select moves keys to the front in
    // this order.
    std::vector<std::string> grouped;
    // None means the columns are not known, which differs from a known but empty list. The methods
    // that change the list do nothing while it is none.
    std::optional<std::vector<std::string>> columns;
    DateColumns dates;
    std::set<std::string> texts;    // columns known to hold texts
    std::set<std::string> numbers;  // columns known to hold numbers (or logicals)
    std::function<bool(const std::string&)> tostring_as_in_r;
    // tostring_as_in_r speaks for the dataset's values at the start of the line, so its answer no
    // longer holds for a name listed here.
    std::set<std::string> made;  // columns the line has made or changed so far

    // False can mean either that the column is absent or that the columns are unknown, so a caller
    // must not take it as proof that a name is free.
    bool has(const std::string& name) const {
        return columns && std::find(columns->begin(), columns->end(), name) != columns->end();
    }
    void add_column(const std::string& name) {
        // A column that is already there keeps its place, as it does when mutate overwrites it in
        // R.
        if (columns && !has(name)) columns->push_back(name);
    }
    void drop_column(const std::string& name) {
        if (columns) std::erase(*columns, name);
    }
    void rename_column(const std::string& from, const std::string& to) {
        // The new name takes over the old one's position in the column order and in the grouping,
        // so a later summarise or select still finds the key.
        if (columns) std::replace(columns->begin(), columns->end(), from, to);
        std::replace(grouped.begin(), grouped.end(), from, to);
        after_rename(dates, from, to);
        // The new name counts as made because tostring_as_in_r knows the dataset's columns by the
        // names they had at the start.
        made.insert(to);
        for (std::set<std::string>* known : {&texts, &numbers})
            if (known->erase(from)) known->insert(to);
    }
    // What a value is known to be: text, a number, or (none) either.
    std::optional<bool> is_text(const Node& node) const {
        switch (node.type) {
            case Node::Type::Const: {
                const auto& constant = static_cast<const Const&>(node);
                // NA and NULL can stand beside either kind, so they must not count as a conflict
                // with a text or with a number.
                if (constant.is_null || std::holds_alternative<Missing>(constant.value))
                    return std::nullopt;
                return std::holds_alternative<std::string>(constant.value);
            }
            case Node::Type::Name: {
                const std::string& name = static_cast<const Name&>(node).text;
                // A name in neither set has an unknown kind, which is the case for all columns
                // when the line's start was not given.
                if (texts.count(name)) return true;
                if (numbers.count(name)) return false;
                return std::nullopt;
            }
            case Node::Type::Unary:
            case Node::Type::Binary:
                return false;  // arithmetic, comparisons and logic give numbers or logicals
            case Node::Type::Call: {
                const std::string& name = static_cast<const Call&>(node).name;
                if (name == "toupper" || name == "tolower" || name == "paste" ||
                    name == "as.character")
                    return true;
                // These give whatever kind their arguments have.
                if (name == "ifelse" || name == "if_else" || name == "c" || name == "min" ||
                    name == "max")
                    return std::nullopt;
                return false;
            }
            default:
                return std::nullopt;
        }
    }
    // R makes the numbers of ifelse(test, text, number) texts of R's own; Stata's cond() takes
    // choices of one kind only, and string() writes numbers in Stata's format.
    void refuse_mixed_choices(const Node& node) const {
        if (node.type == Node::Type::Unary) {
            refuse_mixed_choices(*static_cast<const Unary&>(node).operand);
        } else if (node.type == Node::Type::Binary) {
            refuse_mixed_choices(*static_cast<const Binary&>(node).left);
            refuse_mixed_choices(*static_cast<const Binary&>(node).right);
        } else if (node.type == Node::Type::Call) {
            const auto& call = static_cast<const Call&>(node);
            // The arguments are searched before the call itself, so an ifelse() buried in the test
            // or in a choice of another one is checked too.
            for (const NodePtr& arg : call.args) refuse_mixed_choices(*arg);
            if ((call.name != "ifelse" && call.name != "if_else") || call.args.size() < 3) return;
            const std::optional<bool> yes = is_text(*call.args[1]);
            const std::optional<bool> no = is_text(*call.args[2]);
            // Only two known and different kinds are refused. ifelse(x > 3, "high", 0) pairs a
            // text with a number and stops here, while ifelse(x > 3, "high", NA) has one unknown
            // side and passes.
            if (yes && no && *yes != *no)
                throw NoStataForm(call.name +
                                  "() of a text and a number gives R's text of the number; "
                                  "Stata's cond() takes choices of one kind, so it has no Stata "
                                  "form here");
        }
    }
    // tostring writes a number in the general format (17.58333, 100000, 1 for TRUE) where R
    // writes up to 15 digits (17.5833333333333, 1e+05, TRUE): with the data at hand, it renders
    // as.character() only of a column of the dataset whose every value it writes as R does.
    void check_tostring(const std::string& source) const {
        // With no data at hand there is nothing to compare, so the rendering goes ahead unchecked.
        if (!tostring_as_in_r) return;
        // The made test comes first because the data cannot vouch for a changed column: after
        // mutate(a = x / 3), as.character(a) is refused without asking about a.
        if (made.count(source) || !tostring_as_in_r(source))
            throw NoStataForm("tostring writes the numbers of " + source +
                              " otherwise than as.character() does, so this has no Stata form "
                              "here");
    }
    // The kind a mutate leaves in `name`.
    void after_mutate_kind(const std::string& name, const Node& expression) {
        // Both sets are cleared first, so a name is never in the two at once, and a value of
        // unknown kind leaves it in neither.
        texts.erase(name);
        numbers.erase(name);
        if (const std::optional<bool> text = is_text(expression))
            (*text ? texts : numbers).insert(name);
    }
    // The date columns among `names` stay dates; no other column is one.
    void dates_among(const std::vector<std::string>& names) {
        // For steps that replace the whole dataset, as summarise and count do: a date column
        // outside the surviving names must be forgotten, or a later column of the same name would
        // be refused as a date.
        DateColumns kept;
        for (const std::string& name : names)
            if (dates.count(name)) kept[name] = dates.at(name);
        dates = std::move(kept);
    }
    // Stata counts a date in days (a date-time in milliseconds) since 1960, R in days (seconds)
    // since 1970, and Stata's generate keeps no date format: an expression that reads a date has
    // no Stata form.
    void refuse_dates(const Node& expression) const {
        if (const std::optional<std::string> date = date_read(expression, dates))
            throw NoStataForm("Stata counts the date " + *date +
                              " from 1960 where R counts it from 1970, so an expression that "
                              "reads it has no Stata form here");
    }
};

void render_mutate(const Call& step, Rendering& state) {
    const std::vector<std::string>& grouped = state.grouped;
    std::vector<std::string>& lines = state.lines;
    for (const auto& [name, expression] : step.named) {
        // This has to be read before add_column(), which would make the answer true whenever the
        // columns are known; it later decides between replace and generate.
        const bool there = state.has(name);
        state.add_column(name);
        if (is_null_constant(*expression)) {
            lines.push_back("drop " + name);
            state.drop_column(name);
            state.dates.erase(name);
            state.after_mutate_kind(name, *expression);
            continue;
        }
        // The refusals run while the state still describes the columns as the expression reads
        // them. In mutate(d = d + 1) with d a date, erasing d from the dates first would let the
        // expression through.
        state.refuse_dates(*expression);
        state.refuse_mixed_choices(*expression);
        // Checked before the target joins the made columns, so that turning a dataset column into
        // text under its own name is judged by the dataset's values and not refused as already
        // changed.
        if (const std::optional<std::string> source = made_text(*expression))
            state.check_tostring(*source);
        state.made.insert(name);
        state.dates.erase(name);
        state.after_mutate_kind(name, *expression);
        const std::optional<SummaryCall> summary = _summary_call(*expression);
        // Within groups, a summary repeats one value on each row of its group, which is what egen
        // with by() does. Grouped by g and h, the line ends in by(g h).
        if (summary && !grouped.empty()) {
            if (!summary->column) throw NoStataForm("n() inside mutate has no egen form");
            lines.push_back("egen " + name + " = " + summary->statistic + "(" + *summary->column +
                            "), by(" + joined(grouped) + ")");
            continue;
        }
        if (summary)
            throw NoStataForm(static_cast<const Call&>(*expression).name +
                              "() over the whole dataset inside mutate has no one-line Stata "
                              "form");
        // generate would take a word such as int or double for the storage type of the new
        // variable and not for its name.
        _check_name(name);
        const std::vector<std::string> read = variables(*expression);
        // An expression that reads its own target proves the column exists even when the columns
        // are unknown, so mutate(x = x * 2) gives replace and not generate.
        const bool exists = there || std::find(read.begin(), read.end(), name) != read.end();
        if (const std::optional<std::string> source = made_text(*expression)) {
            // A column made text: tostring, which writes whole numbers as R does.
            if (*source == name) {
                lines.push_back("tostring " + name + ", replace");
            } else if (exists) {
                // The generate() option of tostring creates a new variable and cannot overwrite
                // one, so a target that is already there has to be refused.
                throw NoStataForm(
                    "as.character() into another column that is already there "
                    "has no Stata form here");
            } else {
                lines.push_back("tostring " + *source + ", generate(" + name + ")");
            }
            continue;
        }
        lines.push_back((exists ? "replace " : "generate ") + name + " = " +
                        stata_value(*expression));
    }
}

void render_summarise(const Call& step, Rendering& state) {
    std::vector<std::string>& grouped = state.grouped;
    std::vector<std::string>& lines = state.lines;
    std::vector<std::pair<std::string, SummaryCall>> results;
    // How many summaries read each column. The count must be complete before the second loop runs,
    // because the form of the first piece depends on whether a later one reads the same column.
    std::map<std::string, int> uses;
    for (const auto& [name, expression] : step.named) {
        state.refuse_dates(*expression);
        state.texts.erase(name);
        state.numbers.erase(name);
        state.made.insert(name);
        const std::optional<SummaryCall> summary = _summary_call(*expression);
        if (!summary)
            throw NoStataForm("summarise() of something more than one statistic of one column");
        if (summary->column) ++uses[*summary->column];
        results.emplace_back(name, *summary);
    }
    std::vector<std::string> pieces;
    std::vector<std::string> renames;
    bool counts_rows = false;
    for (const auto& [name, summary] : results) {
        if (!summary.column) {
            // collapse (count) counts the non-missing values of a variable; a column of ones
            // counts the rows.
            counts_rows = true;
            pieces.push_back("(count) " + name + "=_one");
        } else if (uses[*summary.column] > 1) {
            // Two results cannot both keep the source's name, so each is given its own with
            // name=column. This is the form when a mean and a maximum of x are asked for together.
            pieces.push_back("(" + summary.statistic + ") " + name + "=" + *summary.column);
        } else {
            // A column read once is collapsed under its own name and renamed afterwards, and no
            // rename is written when the result already has that name.
            pieces.push_back("(" + summary.statistic + ") " + *summary.column);
            if (name != *summary.column)
                renames.push_back("rename " + *summary.column + " " + name);
        }
    }
    // The column of ones must exist before collapse reads it, and the renames must follow collapse
    // because they act on its results.
    if (counts_rows) lines.push_back("generate _one = 1");
    const std::string by = grouped.empty() ? "" : ", by(" + joined(grouped) + ")";
    lines.push_back("collapse " + joined(pieces) + by);
    lines.insert(lines.end(), renames.begin(), renames.end());
    // The grouping columns, then the summaries; the last grouping key is used up.
    if (state.columns) {
        state.columns = grouped;
        for (const auto& [name, summary] : results) state.add_column(name);
    }
    // This must come before the last key is popped: that key stops grouping but is still a column
    // of the result, and may hold dates.
    state.dates_among(grouped);
    // After group_by(a, b) and a summarise, the data stay grouped by a alone; with a single key no
    // grouping remains.
    if (!grouped.empty()) grouped.pop_back();
}

void render_arrange(const Call& step, std::vector<std::string>& lines) {
    // Both spellings are gathered in one pass, since a desc() may turn up only at the last
    // argument: gsort needs a sign on each key, while sort takes bare names.
    std::vector<std::string> keys;
    std::vector<std::string> columns;
    bool descending = false;
    for (const Node* argument : own_arguments(step)) {
        if (argument->type == Node::Type::Call &&
            static_cast<const Call*>(argument)->name == "desc") {
            const auto& desc = static_cast<const Call&>(*argument);
            std::vector<const Node*> inside;
            for (const NodePtr& arg : desc.args) inside.push_back(arg.get());
            const std::vector<std::string> names = _names(inside, "arrange");
            if (names.empty()) throw NoStataForm("desc() with no column has no Stata form");
            keys.push_back("-" + names.front());
            columns.push_back(names.front());
            descending = true;
        } else {
            const std::vector<std::string> names = _names({argument}, "arrange");
            keys.push_back("+" + names.front());
            columns.push_back(names.front());
        }
    }
    // sort is ascending only, so one descending key moves the whole list to gsort: arrange(g,
    // desc(x)) gives gsort +g -x, and arrange(g, x) gives sort g x.
    lines.push_back(descending ? "gsort " + joined(keys) : "sort " + joined(columns));
}

void render_select(const Call& step, Rendering& state) {
    std::vector<std::string>& lines = state.lines;
    std::vector<std::string> kept;
    std::vector<std::string> dropped;
    for (const Node* argument : own_arguments(step)) {
        if (argument->type == Node::Type::Unary && static_cast<const Unary*>(argument)->op == "-") {
            for (std::string& name :
                 _names({static_cast<const Unary*>(argument)->operand.get()}, "select"))
                dropped.push_back(std::move(name));
        } else {
            for (std::string& name : _names({argument}, "select")) kept.push_back(std::move(name));
        }
    }
    // Past this point at most one of the lists has names, so the rest is either a keep or a drop.
    if (!kept.empty() && !dropped.empty()) throw NoStataForm("select() both keeping and dropping");
    const auto grouping = [&](const std::string& name) {
        return std::find(state.grouped.begin(), state.grouped.end(), name) != state.grouped.end();
    };
    if (dropped.empty()) {
        // The grouping columns the selection leaves out come first, as dplyr adds them.
        std::vector<std::string> names;
        // With the data grouped by g, select(x) gives keep g x. A key that was also named is left
        // to the next loop and so keeps the place the user gave it.
        for (const std::string& key : state.grouped)
            if (std::find(kept.begin(), kept.end(), key) == kept.end()) names.push_back(key);
        for (const std::string& name : kept)
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        lines.push_back("keep " + joined(names));
        if (state.columns) state.columns = names;
        return;
    }
    // A grouping column is not dropped but moved to the front.
    std::vector<std::string> gone, moved;
    // Grouped by g, select(-g, -x) puts x in gone and g in moved, which gives drop x and then
    // order g.
    for (const std::string& name : dropped) {
        if (!grouping(name))
            gone.push_back(name);
        else if (std::find(moved.begin(), moved.end(), name) == moved.end())
            moved.push_back(name);
    }
    if (!gone.empty()) lines.push_back("drop " + joined(gone));
    for (const std::string& name : gone) state.drop_column(name);
    if (!moved.empty()) {
        std::vector<std::string> in_order;
        // The keys go to the front in grouping order, not in the order the user listed them, and
        // the tracked columns are rearranged to match the order command.
        for (const std::string& key : state.grouped)
            if (std::find(moved.begin(), moved.end(), key) != moved.end()) in_order.push_back(key);
        lines.push_back("order " + joined(in_order));
        if (state.columns) {
            for (const std::string& name : in_order) state.drop_column(name);
            state.columns->insert(state.columns->begin(), in_order.begin(), in_order.end());
        }
    }
}

// distinct() keeps the columns named and the grouping columns, in the data's order.
void render_distinct(const std::vector<std::string>& named, Rendering& state) {
    std::vector<std::string> kept;
    // With no column named, rows are compared on all columns, so nothing is cut away first.
    if (!named.empty()) {
        std::vector<std::string> wanted = named;
        wanted.insert(wanted.end(), state.grouped.begin(), state.grouped.end());
        if (state.columns) {
            for (const std::string& name : *state.columns)
                if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
                    kept.push_back(name);
        } else {
            for (const std::string& name : wanted)
                if (std::find(kept.begin(), kept.end(), name) == kept.end()) kept.push_back(name);
            // A single column has only one possible order, so it can be rendered without knowing
            // the data's; two or more cannot.
            if (kept.size() > 1)
                throw NoStataForm(
                    "distinct() keeps its columns in the data's order, which is not known here");
        }
        state.lines.push_back("keep " + joined(kept));
        if (state.columns) state.columns = kept;
    }
    // Without a variable list, duplicates compares whole rows, so the keep above has to come first
    // to limit the comparison to the wanted columns.
    state.lines.push_back("duplicates drop, force");
}

}  // namespace

// Returns the commands in the order they must run, or throws NoStataForm. One step without a form
// refuses the whole line, so the caller never receives part of a pipeline.
std::vector<std::string> stata_lines(const Node& node, const LineStart* start) {
    if (node.type == Node::Type::Assign) {
        const auto& assign = static_cast<const Assign&>(node);
        // Assigning to df replaces the dataset in memory, which is what Stata commands do anyway,
        // so the assigned value is rendered as if it stood alone.
        if (assign.target != "df")
            throw NoStataForm("Stata holds one dataset at a time, so there is nowhere for `" +
                              assign.target + "` to go");
        return stata_lines(*assign.value, start);
    }
    const auto [source, steps] = chain(node);
    if (source->type != Node::Type::Name || static_cast<const Name*>(source)->text != "df")
        throw NoStataForm("the pipeline has to start from df");
    if (steps.empty()) throw NoStataForm("nothing to translate");

    Rendering state;
    // Without a start, the columns stay unknown and no column is known to be a date, a text or a
    // number, so the checks that rest on this knowledge find nothing to refuse.
    if (start) {
        state.columns = start->columns;
        state.dates = start->dates;
        state.texts = start->texts;
        state.numbers = start->numbers;
        state.tostring_as_in_r = start->tostring_as_in_r;
    }
    std::vector<std::string>& lines = state.lines;
    for (const Call* step : steps) {
        const std::string& verb = step->name;
        if (verb == "filter") {
            // Conditions separated by commas must all hold. One keep if after another has the same
            // effect, since each works on the rows the previous one left.
            for (const Node* condition : own_arguments(*step)) {
                state.refuse_dates(*condition);
                lines.push_back("keep if " + definitely_true(*condition));
            }
        } else if (verb == "mutate") {
            render_mutate(*step, state);
        } else if (verb == "group_by") {
            // The new keys replace the earlier grouping. No command is written, because the
            // grouping only shows up later in by(), contract, keep or order.
            state.grouped = _names(own_arguments(*step), "group_by");
        } else if (verb == "ungroup") {
            state.grouped.clear();
        } else if (verb == "summarise" || verb == "summarize") {
            render_summarise(*step, state);
        } else if (verb == "arrange") {
            render_arrange(*step, lines);
        } else if (verb == "select") {
            render_select(*step, state);
        } else if (verb == "rename") {
            // The new name is on the left and the old one is the value. The state is updated after
            // each pair, so later steps refer to the column by its new name.
            for (const auto& [name, old] : step->named) {
                _check_name(name);
                const std::string from = _names({old.get()}, "rename").front();
                lines.push_back("rename " + from + " " + name);
                state.rename_column(from, name);
            }
        } else if (verb == "count") {
            // A grouped pipeline counts by its grouping columns too, and stays grouped.
            const std::vector<std::string> names =
                counted_columns(state.grouped, _names(own_arguments(*step), "count"));
            if (names.empty()) throw NoStataForm("count() with no column has no contract form");
            lines.push_back("contract " + joined(names));
            // contract leaves one row for each combination of the names and puts its count in
            // _freq, which is then given the name that R's count() would use.
            lines.push_back("rename _freq " + count_column_name(names));
            state.texts.erase(count_column_name(names));
            state.made.insert(count_column_name(names));
            state.numbers.insert(count_column_name(names));
            state.dates_among(names);
            if (state.columns) {
                // What is left is the counted columns followed by the count, so the earlier column
                // list is replaced and not extended.
                state.columns = names;
                state.columns->push_back(count_column_name(names));
            }
        } else if (verb == "distinct") {
            render_distinct(_names(own_arguments(*step), "distinct"), state);
        } else if (verb == "left_join") {
            throw NoStataForm(
                "left_join() joins a second frame held in memory; Stata merges from a file, so "
                "there is no faithful one-liner");
        } else {
            throw NoStataForm(verb + "() has no Stata form here");
        }
    }
    // A member of a local object is not moved on return by itself; the explicit move avoids
    // copying the commands.
    return std::move(state.lines);
}

}  // namespace quobel::rlang
