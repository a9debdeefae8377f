// The R of merge, append and reshape.
#include "core/errors.h"
#include "equivalents/file_formats.h"
#include "equivalents/r_builder_text.h"
#include "equivalents/r_builders.h"
#include "equivalents/r_text.h"
#include "lang/command.h"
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
    return {
        "using <- " + read_dta_call(command.using_file.value_or("")),
        "df <- full_join(mutate(df, .in_master = TRUE), mutate(using, .in_using = TRUE), by = " +
            by + ", suffix = c(\"\", \".using\"))",
        "for (v in names(using)) if (paste0(v, \".using\") %in% names(df)) df[[v]] <- "
        "ifelse(is.na(df$.in_master), df[[paste0(v, \".using\")]], df[[v]])",
        last};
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

std::vector<std::string> r_reshape(const Command& command, const Session&) {
    const std::vector<std::string> words = words_of(command.body);
    if (words.empty()) throw NoRForm("reshape needs long or wide");
    const std::string direction = text::py_lower(words.front());
    const std::string stub = words.size() > 1 ? words[1] : "value";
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
    if (direction == "wide")
        return {"df <- df %>% pivot_wider(id_cols = c(" + joined(ids) + "), names_from = " + j +
                ", values_from = " + stub + ", names_prefix = " + quoted(stub) + ")"};
    throw NoRForm("reshape takes long or wide");
}

void register_combine_builders(Builders& registry) {
    registry.add({"merge"}, r_merge, {"dplyr", "haven"});
    registry.add({"append"}, r_append, {"dplyr", "haven"});
    registry.add({"reshape"}, r_reshape, {"tidyr"});
}

}  // namespace quobel::equivalents
