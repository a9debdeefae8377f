#include "data/pandas_text.h"

#include "equivalents/file_formats.h"
#include "text/pystring.h"
#include "text/utf8.h"

namespace quobel::data {

std::string double_quoted(std::string_view text) {
    std::string out = "\"";
    text::for_each_code_point(text, [&](char32_t cp, size_t pos, size_t length) {
        if (cp == U'"') {
            out += "\\\"";
            return;
        }
        // repr of the single character, without its quotes: the escape Python uses for it
        // (a lone single quote comes back between double quotes, unescaped).
        const std::string one = text::python_str_repr(text.substr(pos, length));
        out += one.substr(1, one.size() - 2);
    });
    out += "\"";
    return out;
}

std::string name_list(const std::vector<std::string>& names) {
    return text::python_list_repr(names);
}

std::string stored_column(bool selects_rows, std::string_view name) {
    if (selects_rows) return "df.loc[mask, " + double_quoted(name) + "]";
    return "df[" + double_quoted(name) + "]";
}

std::vector<std::string> assignment_lines(const Command& command, std::string_view name,
                                          const std::string& python) {
    const std::string target = stored_column(command.if_exp || command.in_range, name);
    const bool counts_rows = python.find("np.arange(") != std::string::npos;
    if (command.by_vars.empty()) {
        if (counts_rows && target.starts_with("df.loc["))
            return {target + " = pd.Series(" + python + ", index=df.index)"};
        return {target + " = " + python};
    }
    return {"def by_group(df):", "    return pd.Series(" + python + ", index=df.index)",
            target + " = pd.concat([by_group(group) for _, group in df.groupby(" +
                name_list(command.by_vars) + ", dropna=False)])"};
}

std::string pandas_reader(std::string_view file) {
    std::string path(file);
    if (equivalents::file_extension(path).empty()) path += ".dta";
    if (auto call = equivalents::read_calls(path).pandas) return *call;
    return "pd.read_stata(" + text::python_str_repr(path) + ")";
}

std::string truth_list(const std::vector<bool>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? ", " : "") + std::string(values[i] ? "True" : "False");
    return out + "]";
}

}  // namespace quobel::data
