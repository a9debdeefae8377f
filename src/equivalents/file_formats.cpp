/*
 * Turns a data file's path into the pandas and R calls that read or write it. The extension is cut
 * from the path, lower-cased and looked up in one constant table, and the quoted path then
 * replaces the marker in the row's templates. An absent template stays absent through every step,
 * so callers get an empty optional instead of a broken call.
 */
#include "equivalents/file_formats.h"

namespace quobel::equivalents {

const std::map<std::string, FileFormat, std::less<>> FILE_FORMATS = {
    {".dta",
     {"pd.read_stata({p}, convert_categoricals=False)", "df.to_stata({p}, write_index=False)",
      "read_dta({p})", "write_dta(df, {p})"}},
    {".sav", {"pd.read_spss({p})", std::nullopt, "read_sav({p})", std::nullopt}},
    {".parquet",
     {"pd.read_parquet({p})", "df.to_parquet({p}, index=False)", "arrow::read_parquet({p})",
      "arrow::write_parquet(df, {p})"}},
    {".csv",
     {"pd.read_csv({p})", "df.to_csv({p}, index=False)", "read.csv({p})",
      "write.csv(df, {p}, row.names = FALSE)"}},
    {".txt",
     {"pd.read_csv({p})", "df.to_csv({p}, index=False)", "read.csv({p})",
      "write.csv(df, {p}, row.names = FALSE)"}},
    {".tsv",
     {"pd.read_csv({p}, sep=\"\\t\")", "df.to_csv({p}, sep=\"\\t\", index=False)",
      "read.delim({p})",
      "write.table(df, {p}, sep = \"\\t\", row.names = FALSE, qmethod = \"double\")"}},
    {".json",
     {"pd.json_normalize(json.load(open({p})), sep=\"_\")", std::nullopt,
      "jsonlite::fromJSON({p}, flatten = TRUE)", std::nullopt}},
    {".jsonl",
     {"pd.read_json({p}, lines=True)", std::nullopt, "jsonlite::stream_in(file({p}))",
      std::nullopt}},
    {".ndjson",
     {"pd.read_json({p}, lines=True)", std::nullopt, "jsonlite::stream_in(file({p}))",
      std::nullopt}},
};

// Works on the last component only, so a dot in a directory name is ignored: "v1.2/data" gives "",
// while "v1.2/a.b.dta" gives ".dta".
std::string file_extension(std::string_view path) {
    const size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = last.rfind('.');
    if (dot == std::string_view::npos) return "";
    // Only dots after the leading ones start an extension.
    if (last.find_first_not_of('.') == std::string_view::npos || dot < last.find_first_not_of('.'))
        return "";
    return std::string(last.substr(dot));
}

// The pointer refers to an entry of the constant table, so the caller must not free it. A path
// without an extension looks up "", which is no key, and gets nullptr.
const FileFormat* format_of(std::string_view path) {
    std::string ext = file_extension(path);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto found = FILE_FORMATS.find(ext);
    return found == FILE_FORMATS.end() ? nullptr : &found->second;
}

namespace {

// The search runs over the template and resumes after the marker's three characters, so a path
// that itself contains "{p}" is inserted as it stands and not filled again.
std::string filled(const std::string& templ, const std::string& literal) {
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t at = templ.find("{p}", start);
        if (at == std::string::npos) break;
        out.append(templ, start, at - start);
        out += literal;
        start = at + 3;
    }
    out.append(templ, start, std::string::npos);
    return out;
}

// Lets the optional write templates take the same route as the read templates, which are plain
// strings.
std::optional<std::string> filled(const std::optional<std::string>& templ,
                                  const std::string& literal) {
    if (!templ) return std::nullopt;
    return filled(*templ, literal);
}

}  // namespace

Calls read_calls(std::string_view path) {
    const FileFormat* format = format_of(path);
    if (!format) return {};
    const std::string literal = quoted(path);
    return {filled(format->pandas_read, literal), filled(format->r_read, literal)};
}

// Both calls can be absent for a known extension too: ".sav" and ".json" have rows but no write
// templates.
Calls write_calls(std::string_view path) {
    const FileFormat* format = format_of(path);
    if (!format) return {};
    const std::string literal = quoted(path);
    return {filled(format->pandas_write, literal), filled(format->r_write, literal)};
}

}  // namespace quobel::equivalents
