// The R of merge, append and reshape.
#include <algorithm>

#include "core/errors.h"
#include "equivalents/file_formats.h"
#include "equivalents/r_builder_text.h"
#include "equivalents/r_builders.h"
#include "equivalents/r_text.h"
#include "lang/command.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::equivalents {

namespace {

// The other dataset as haven reads it: a .dta file, the name given without an extension read
// with ".dta" added, as the command reads it.
std::string read_dta_call(const std::string& typed) {
    const std::string path = unquoted(typed);
    const std::string extension = text::py_lower(file_extension(path));
    if (extension.empty()) return "read_dta(" + quoted(path + ".dta") + ")";
    if (extension != ".dta")
        throw NoRForm("the R reads the other dataset with read_dta: use a .dta file");
    return "read_dta(" + quoted(path) + ")";
}

// The rows sorted by the key words from `first` on (the words with ":" left out), missing keys
// last, texts by character code, ties kept in their order, as the command sorts them.
std::string sorted_by(const std::vector<std::string>& words, size_t first) {
    std::vector<std::string> columns;
    for (size_t i = first; i < words.size(); ++i)
        if (words[i].find(':') == std::string::npos) columns.push_back("df$" + r_name(words[i]));
    return "df <- df[order(" + joined(columns) + ", method = \"radix\"), ]";
}

void refuse_options(const Command& command, const std::string& verb,
                    std::initializer_list<const char*> options) {
    for (const char* option : options)
        if (command.has(option)) throw NoRForm(verb + " with " + option + "() has no R form here");
}

}  // namespace

std::vector<std::string> r_merge(const Command& command, const Session&) {
    // full_join keeps every row and column: these options would give others.
    refuse_options(command, "merge", {"keep", "keepusing", "update", "replace"});
    const std::vector<std::string> words = words_of(command.body);
    if (words.empty()) throw NoRForm("merge needs a relationship and a key");
    std::vector<std::string> keys;
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i].find(':') != std::string::npos) continue;
        if (words[i] == "_n") throw NoRForm("merge on _n has no R form here");
        check_plain_name(words[i]);
        keys.push_back(quoted(words[i]));
    }
    // The indicator the command makes: _merge, the name generate() gives, or none.
    std::optional<std::string> indicator = "_merge";
    if (command.has("nogenerate") || command.has("nogen")) indicator.reset();
    if (const auto generate = command.option("generate"); generate && !generate->is_bare()) {
        indicator = std::string(text::py_strip(generate->text()));
        check_plain_name(*indicator);
    }
    const std::string by = "c(" + joined(keys) + ")";
    // Which side each row came from; a variable of both files keeps the master's value but on
    // the rows only the using file has, as the command keeps it.
    std::string last = "df <- df %>% ";
    if (indicator)
        last += "mutate(" + r_name(*indicator) +
                " = ifelse(is.na(.in_using), 1, ifelse(is.na(.in_master), 2, 3))) %>% ";
    last += "select(-any_of(paste0(names(using), \".using\")), -c(.in_master, .in_using))";
    std::vector<std::string> statements = {
        "using <- " + read_dta_call(command.using_file.value_or("")),
        "df <- full_join(mutate(df, .in_master = TRUE), mutate(using, .in_using = TRUE), by = " +
            by + ", suffix = c(\"\", \".using\"))",
        "for (v in names(using)) if (paste0(v, \".using\") %in% names(df)) df[[v]] <- "
        "ifelse(is.na(df$.in_master), df[[paste0(v, \".using\")]], df[[v]])",
        last};
    // The command sorts the rows by the keys.
    if (!keys.empty()) statements.push_back(sorted_by(words, 1));
    return statements;
}

std::vector<std::string> r_cross(const Command& command, const Session&) {
    // Each observation in memory with every observation of the file, in that order.
    return {"using <- " + read_dta_call(command.using_file.value_or("")),
            "df <- bind_cols(df[rep(seq_len(nrow(df)), each = nrow(using)), ], "
            "using[rep(seq_len(nrow(using)), times = nrow(df)), ])"};
}

std::vector<std::string> r_joinby(const Command& command, const Session&) {
    const std::vector<std::string> keys = words_of(command.body.substr(0, command.body.find(',')));
    if (keys.empty()) throw NoRForm("joinby needs the key variables");
    std::vector<std::string> quoted_keys;
    for (const std::string& key : keys) {
        check_plain_name(key);
        quoted_keys.push_back(quoted(key));
    }
    std::string how = "inner_join";
    bool sort = false;
    if (const auto unmatched = command.option("unmatched"); unmatched && !unmatched->is_bare()) {
        const std::string word = text::py_lower(text::py_strip(unmatched->text()));
        if (word == "master") how = "left_join";
        if (word == "both") {
            how = "full_join";
            sort = true;
        }
        // The command keeps the file's order for unmatched(using); right_join keeps the order
        // of the data in memory.
        if (word == "using") throw NoRForm("joinby with unmatched(using) has no R form here");
    }
    std::vector<std::string> statements = {
        "using <- " + read_dta_call(command.using_file.value_or("")),
        "df <- " + how + "(df, using, by = c(" + joined(quoted_keys) +
            "), suffix = c(\"\", \"_using\"))"};
    if (sort) statements.push_back(sorted_by(keys, 0));
    return statements;
}

std::vector<std::string> r_append(const Command& command, const Session&) {
    refuse_options(command, "append", {"generate", "keep"});
    std::vector<std::string> files = command.using_files;
    if (files.empty() && command.using_file) files.push_back(*command.using_file);
    if (files.empty()) throw NoRForm("append needs a file");
    std::vector<std::string> reads;
    for (const std::string& file : files) reads.push_back(read_dta_call(file));
    return {"df <- bind_rows(df, " + joined(reads) + ")"};
}

std::vector<std::string> r_reshape(const Command& command, const Session& session) {
    const std::vector<std::string> words = words_of(command.body);
    if (words.empty()) throw NoRForm("reshape needs long or wide");
    const std::string direction = text::py_lower(words.front());
    const std::string stub = words.size() > 1 ? words[1] : "value";
    if (words.size() > 2)
        throw NoRForm("reshape of more than one stub has no R form here: name one at a time");
    std::vector<std::string> ids;
    if (const auto i = command.option("i"); i && !i->is_bare()) ids = words_of(i->text());
    std::string j = "variable";
    if (const auto given = command.option("j");
        given && !given->is_bare() && !given->text().empty())
        j = given->text();
    if (direction == "long") {
        // The suffixes become numbers, as the command makes them, unless it keeps them as text.
        const std::string numbers =
            command.has("string") ? "" : ", names_transform = list(" + r_name(j) + " = as.numeric)";
        return {"df <- df %>% pivot_longer(starts_with(" + quoted(stub) +
                "), names_prefix = " + quoted(stub) + ", names_to = " + quoted(j) +
                ", values_to = " + quoted(stub) + numbers + ")"};
    }
    // Every other variable is constant within i (the command refuses one that is not) and is
    // kept: pivot_wider() keeps as identifiers the columns it is not told about.
    if (direction == "wide") {
        // The new columns in the order of j's values; the constant variables after them, as the
        // command leaves them: the columns of its result past i and the stub's.
        std::vector<std::string> constants;
        if (session.df) {
            const std::vector<std::string> names = session.df->names();
            size_t at = std::min(ids.size(), names.size());
            while (at < names.size() && names[at].starts_with(stub)) ++at;
            for (; at < names.size(); ++at) constants.push_back(r_name(names[at]));
        }
        std::string line = "df <- df %>% pivot_wider(names_from = " + j +
                           ", values_from = " + stub + ", names_prefix = " + quoted(stub) +
                           ", names_sort = TRUE)";
        if (!constants.empty())
            line += " %>% relocate(" + joined(constants) + ", .after = last_col())";
        return {line};
    }
    throw NoRForm("reshape takes long or wide");
}

void register_combine_builders(Builders& registry) {
    registry.add({"merge"}, r_merge, {"dplyr", "haven"});
    registry.add({"append"}, r_append, {"dplyr", "haven"});
    registry.add({"reshape"}, r_reshape, {"tidyr"});
    registry.add({"cross"}, r_cross, {"dplyr", "haven"});
    registry.add({"joinby"}, r_joinby, {"dplyr", "haven"});
}

}  // namespace quobel::equivalents
