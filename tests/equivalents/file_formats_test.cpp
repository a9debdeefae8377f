// The pandas and R calls that read and write each type of data file.
#include <gtest/gtest.h>

#include "equivalents/file_formats.h"

namespace quobel::equivalents {
namespace {

// Joins the two optional calls into one string, pandas first, so that one comparison covers both.
// A call that does not exist reads as none, which keeps a missing call apart from an empty one.
std::string shown(const Calls& calls) {
    return (calls.pandas ? *calls.pandas : "none") + " | " + (calls.r ? *calls.r : "none");
}

// The extension is matched without regard to case, but the call keeps the path as it was typed, as
// x.Csv shows. Only the last extension counts, so survey.csv.gz has no call, and a format that can
// be read may still have no call to write it.
TEST(FileFormats, ReadAndWriteCallsByExtension) {
    struct Case {
        const char* path;
        const char* read;
        const char* write;
    };
    const Case cases[] = {
        {"nss.dta",
         "pd.read_stata(\"nss.dta\", convert_categoricals=False) | read_dta(\"nss.dta\")",
         "df.to_stata(\"nss.dta\", write_index=False) | write_dta(df, \"nss.dta\")"},
        {"data/Survey.SAV", "pd.read_spss(\"data/Survey.SAV\") | read_sav(\"data/Survey.SAV\")",
         "none | none"},
        {"x.Csv", "pd.read_csv(\"x.Csv\") | read.csv(\"x.Csv\")",
         "df.to_csv(\"x.Csv\", index=False) | write.csv(df, \"x.Csv\", row.names = FALSE)"},
        {"notes.txt", "pd.read_csv(\"notes.txt\") | read.csv(\"notes.txt\")",
         "df.to_csv(\"notes.txt\", index=False) | write.csv(df, \"notes.txt\", row.names = FALSE)"},
        {"t.tsv", "pd.read_csv(\"t.tsv\", sep=\"\\t\") | read.delim(\"t.tsv\")",
         "df.to_csv(\"t.tsv\", sep=\"\\t\", index=False) | write.table(df, \"t.tsv\", sep = "
         "\"\\t\", row.names = FALSE, qmethod = \"double\")"},
        {"p.parquet", "pd.read_parquet(\"p.parquet\") | arrow::read_parquet(\"p.parquet\")",
         "df.to_parquet(\"p.parquet\", index=False) | arrow::write_parquet(df, \"p.parquet\")"},
        {"r.json",
         "pd.json_normalize(json.load(open(\"r.json\")), sep=\"_\") | "
         "jsonlite::fromJSON(\"r.json\", flatten = TRUE)",
         "none | none"},
        {"r.jsonl",
         "pd.read_json(\"r.jsonl\", lines=True) | jsonlite::stream_in(file(\"r.jsonl\"))",
         "none | none"},
        {"r.NDJSON",
         "pd.read_json(\"r.NDJSON\", lines=True) | jsonlite::stream_in(file(\"r.NDJSON\"))",
         "none | none"},
        {"survey.csv.gz", "none | none", "none | none"},
        {"auto", "none | none", "none | none"},
        {".dta", "none | none", "none | none"},
        {"dir.v1/file", "none | none", "none | none"},
        {"C:\\my \"data\".dta",
         "pd.read_stata(\"C:\\\\my \\\"data\\\".dta\", convert_categoricals=False) | "
         "read_dta(\"C:\\\\my \\\"data\\\".dta\")",
         "df.to_stata(\"C:\\\\my \\\"data\\\".dta\", write_index=False) | write_dta(df, \"C:\\\\my "
         "\\\"data\\\".dta\")"},
    };
    // Reading and writing are checked for the same path, and the path is added to the message
    // because the expected strings alone can be hard to place.
    for (const Case& c : cases) {
        EXPECT_EQ(shown(read_calls(c.path)), c.read) << c.path;
        EXPECT_EQ(shown(write_calls(c.path)), c.write) << c.path;
    }
}

// Dots at the start of the last path component do not begin an extension, so .backup and ..x have
// none, while a/.hidden.dta still gives .dta. A dot in a folder name is ignored, and a dot at the
// very end is returned by itself.
TEST(FileFormats, ExtensionsFollowSplitext) {
    EXPECT_EQ(file_extension("data."), ".");
    EXPECT_EQ(file_extension(".backup"), "");
    EXPECT_EQ(file_extension("..x"), "");
    EXPECT_EQ(file_extension("a/.hidden.dta"), ".dta");
    EXPECT_EQ(file_extension("dir.v1/file"), "");
    EXPECT_EQ(file_extension("results"), "");
}

}  // namespace
}  // namespace quobel::equivalents
