// The R of collapse and contract: the dataset replaced by its summary.
#include <set>
#include <stdexcept>

#include "core/errors.h"
#include "equivalents/r_builder_text.h"
#include "equivalents/r_builders.h"
#include "equivalents/r_text.h"
#include "expr/parser.h"
#include "lang/command.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::equivalents {

// Keys are the statistics as typed in lower case, values the R functions called. The count entry
// only lets the lookup in r_collapse() succeed: its value is written as sum(!is.na(x)), not with
// the mapped name.
const std::map<std::string, std::string, std::less<>> COLLAPSE_STATISTICS = {
    {"mean", "mean"}, {"sum", "sum"},     {"median", "median"}, {"max", "max"},
    {"min", "min"},   {"count", "count"}, {"sd", "sd"},
};

std::vector<StatisticPair> statistic_pairs(std::string_view body) {
    // Cutting at the first comma keeps the parentheses of options such as by(g) from being read as
    // statistics. So "(mean) a b (sd) s=c, by(g)" gives {mean: a, b} and {sd: s=c}.
    std::string_view text = body.substr(0, body.find(','));
    std::vector<StatisticPair> pairs;
    while (true) {
        const size_t open = text.find('(');
        if (open == std::string_view::npos) break;
        const size_t close = text.find(')', open);
        if (close == std::string_view::npos)
            throw std::invalid_argument("a ( without a ) in " + std::string(body));
        StatisticPair pair;
        pair.statistic = text::py_lower(text::py_strip(text.substr(open + 1, close - open - 1)));
        text = text.substr(close + 1);
        // The names run up to the next "(", which stays in the text so that the next round finds
        // it. A statistic with no names after it still makes a pair, with an empty list.
        pair.names = words_of(text.substr(0, text.find('(')));
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

namespace {

// Any min_cell but zero refuses the command, because the summary written here would show every
// group whatever its size.
void refuse_hidden_groups(const Session& session) {
    if (session.min_cell != 0) throw NoRForm("the R does not hide small groups");
}

// The by() names as R reads them, each checked before r_name() may change its spelling. An absent
// or bare by() gives an empty list, which r_collapse() takes as one summary of the whole dataset.
std::vector<std::string> by_words(const Command& command) {
    std::vector<std::string> words;
    if (const auto by = command.option("by"); by && !by->is_bare()) words = words_of(by->text());
    for (const std::string& word : words) check_plain_name(word);
    std::vector<std::string> names;
    for (const std::string& word : words) names.push_back(r_name(word));
    return names;
}

// The (result, source) names of one statistic's words: "x" gives (x, x), "new=x" and
// "new = x" give (new, x).
std::vector<std::pair<std::string, std::string>> targets_of(const std::vector<std::string>& words) {
    std::vector<std::pair<std::string, std::string>> targets;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // "new=x" is complete in one word, while "new= x" leaves the source empty and takes the
        // next word, moving i past it. With no next word the source stays empty, and
        // check_plain_name() in r_collapse() refuses it.
        if (const size_t equals = word.find('='); equals != std::string::npos) {
            std::string source = word.substr(equals + 1);
            if (source.empty() && i + 1 < words.size()) source = words[++i];
            targets.emplace_back(word.substr(0, equals), source);
        } else if (i + 1 < words.size() && words[i + 1].starts_with('=')) {
            // The "=" opens the following word here: "new =x" uses two words and "new = x" three,
            // so i has to skip each one used or it would come back as a result of its own.
            std::string source = words[i + 1].substr(1);
            i += 1;
            if (source.empty() && i + 1 < words.size()) source = words[++i];
            targets.emplace_back(word, source);
        } else {
            targets.emplace_back(word, word);
        }
    }
    return targets;
}

}  // namespace

// Works in two passes. The first writes the R value of each result and notes which variables it
// reads; the second chooses the names inside summarise(), which can only be settled once every
// result is known.
std::vector<std::string> r_collapse(const Command& command, const Session& session) {
    refuse_hidden_groups(session);
    std::vector<StatisticPair> pairs = statistic_pairs(command.body);
    if (pairs.empty()) throw NoRForm("no (statistic) varlist found");
    // Names before the first statistic get the mean, as collapse gives them.
    const std::string body_text = command.body.substr(0, command.body.find(','));
    const std::vector<std::string> leading = words_of(body_text.substr(0, body_text.find('(')));
    // Put in front so that the results keep the typed order: "a (sd) b" becomes mean of a, then sd
    // of b.
    if (!leading.empty()) pairs.insert(pairs.begin(), StatisticPair{"mean", leading});
    const std::vector<std::string> grouping = by_words(command);
    const std::string weight =
        command.weight_exp ? expr::parse_expression(*command.weight_exp)->to_r(r_context(session))
                           : "";

    // Each result with what its value reads: summarise() evaluates in order and a result
    // named as a source would be read as the group's result from then on.
    std::vector<std::pair<std::string, std::string>> results;
    std::vector<std::set<std::string>> reads;
    const std::vector<std::string> weight_names =
        command.weight_exp ? expr::parse_expression(*command.weight_exp)->variables()
                           : std::vector<std::string>{};
    for (const StatisticPair& pair : pairs) {
        const auto statistic = COLLAPSE_STATISTICS.find(pair.statistic);
        if (statistic == COLLAPSE_STATISTICS.end())
            throw NoRForm("collapse (" + pair.statistic + ") is not covered yet");
        for (const auto& [target, typed] : targets_of(pair.names)) {
            check_plain_name(target);
            check_plain_name(typed);
            const std::string name = r_name(typed);
            std::string value;
            if (!weight.empty() && pair.statistic == "mean")
                // Rows without a weight take no part, as in collapse.
                value = "weighted.mean(" + name + "[!is.na(" + weight + ")], " + weight +
                        "[!is.na(" + weight + ")], na.rm = TRUE)";
            else if (!weight.empty() && pair.statistic == "sum")
                value = "sum(" + name + " * " + weight + ", na.rm = TRUE)";
            else if (pair.statistic == "count")
                value = "sum(!is.na(" + name + "))";
            else if (pair.statistic == "max" || pair.statistic == "min")
                // R's max of nothing is -Inf; collapse leaves such a group missing.
                value = "if (all(is.na(" + name + "))) NA_real_ else " + statistic->second + "(" +
                        name + ", na.rm = TRUE)";
            else
                value = statistic->second + "(" + name + ", na.rm = TRUE)";
            results.emplace_back(target, value);
            // Weight variables count as read by every result, even one whose value leaves the
            // weight out. The cost is at most temporary names that were not needed. The names are
            // kept as typed, not in r_name() form, because they are compared with the typed
            // targets below.
            std::set<std::string> read(weight_names.begin(), weight_names.end());
            read.insert(typed);
            reads.push_back(std::move(read));
        }
    }
    bool reused = false;
    // Only a later result can be harmed by an earlier name. "(mean) a (sd) s=a" is a clash, since
    // s would read the new a; "(sd) s=a (mean) a" is not, and neither is a result that reads its
    // own name.
    for (size_t i = 0; i < results.size(); ++i)
        for (size_t j = i + 1; j < results.size(); ++j)
            reused = reused || reads[j].count(results[i].first) != 0;
    // Then every result is made under a name no variable has, and renamed at the end.
    std::vector<std::string> entries, renames;
    // One clash moves all the results to temporary names. For "(mean) a (sd) s=a" the entries are
    // .result1 and .result2, and the pipe ends with rename(a = .result1, s = .result2).
    for (size_t i = 0; i < results.size(); ++i) {
        const std::string held =
            reused ? ".result" + std::to_string(i + 1) : r_name(results[i].first);
        entries.push_back(held + " = " + results[i].second);
        if (reused) renames.push_back(r_name(results[i].first) + " = " + held);
    }
    const std::string summary = "summarise(" + joined(entries) + ")";
    const std::string source = filtered(command, "df", r_context(session));
    std::string line = "df <- " + source + " %>% ";
    // After summarise() over several grouping variables dplyr still groups by all but the last, so
    // ungroup() is needed for later commands to see a plain dataset.
    line += grouping.empty() ? summary : group_by(grouping) + " %>% " + summary + " %>% ungroup()";
    if (reused) line += " %>% rename(" + joined(renames) + ")";
    return {line};
}

std::vector<std::string> r_contract(const Command& command, const Session& session) {
    refuse_hidden_groups(session);
    std::vector<std::string> names;
    for (const std::string& name : plain_names(command)) names.push_back(r_name(name));
    // Gives no value for an option that is absent, bare or empty, so the caller decides on a
    // default; a name that is not plain refuses the whole command.
    const auto named = [&](std::string_view option) -> std::optional<std::string> {
        const auto value = command.option(option);
        if (!value || value->is_bare() || value->text().empty()) return std::nullopt;
        check_plain_name(value->text());
        return value->text();
    };
    const std::string freq = named("freq").value_or("_freq");
    // count() takes the new column's name as a string, so it is quoted here, whereas mutate()
    // below refers to it as a column and needs r_name().
    names.push_back("name = " + quoted(freq));
    std::string line = "df <- " + filtered(command, "df", r_context(session)) + " %>% count(" +
                       joined(names) + ")";
    // The percentages are shares of the counted rows: counts of 3 and 1 give 75 and 25. This step
    // has to follow count(), which makes the column it divides.
    if (const auto percent = named("percent"))
        line += " %>% mutate(" + r_name(*percent) + " = 100 * " + r_name(freq) + " / sum(" +
                r_name(freq) + "))";
    return {line};
}

void register_collapse_builders(Builders& registry) {
    registry.add({"collapse"}, r_collapse, {"dplyr"});
    registry.add({"contract"}, r_contract, {"dplyr"});
}

}  // namespace quobel::equivalents
