// What every writer refuses before it creates a file (names and texts it cannot hold), and
// writes through symbolic links.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "core/errors.h"
#include "io/csv/csv_write.h"
#include "io/excel/xlsx_write.h"
#include "io/parquet/parquet.h"
#include "io/stata_spss/stata_spss.h"
#include "io/write_checks.h"
#include "io_test_util.h"

namespace quobel::io {
namespace {

using testing::ScratchDir;

// One output format under test. The name picks the expected message where formats differ, and
// write takes just a frame and a path, which hides the different signatures of the writers.
struct Writer {
    const char* name;
    const char* file;
    std::function<void(const Frame&, const std::string&)> write;
};

// The order matters: tests take the workbook writer as writers()[2] and the Stata writer as
// writers()[3], so a new format belongs at the end.
const std::vector<Writer>& writers() {
    static const std::vector<Writer> all = {
        {"csv", "out.csv", [](const Frame& f, const std::string& p) { csv::write_csv(f, p); }},
        {"parquet", "out.parquet",
         [](const Frame& f, const std::string& p) { write_parquet(f, p); }},
        {"xlsx", "out.xlsx", [](const Frame& f, const std::string& p) { excel::write_xlsx(f, p); }},
        {"dta", "out.dta",
         [](const Frame& f, const std::string& p) { stata_spss::write_dta(f, p); }},
    };
    return all;
}

Frame texts(const std::string& name, std::vector<std::string> values) {
    Frame frame;
    frame.set(name, Column(std::move(values)));
    return frame;
}

// Counts regular files directly in the directory. symlink_status looks at the entry itself and not
// at what it points to, so a link is not counted, and neither are files in a subdirectory.
size_t files_in(const ScratchDir& dir) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        n += std::filesystem::is_regular_file(entry.symlink_status());
    return n;
}

// Turns the outcome into one string, either "written" or the error's type name and message, so a
// test can compare success and refusal in the same way. An exception that is not an Error passes
// through and fails the test.
std::string failure(const Writer& writer, const Frame& frame, const ScratchDir& dir) {
    try {
        writer.write(frame, dir.file(writer.file));
        return "written";
    } catch (const Error& e) {
        return std::string(e.type_name()) + ": " + e.what();
    }
}

TEST(WriteChecks, InvalidUtf8NeverReachesAFile) {
    // A lone byte E9 is é in Latin-1. In UTF-8 it opens a sequence of three bytes, and here
    // nothing follows it.
    const std::string bad = "caf\xe9";
    for (const Writer& writer : writers()) {
        ScratchDir dir;
        // Observations are counted from 1, so the bad text at index 1 is reported as observation
        // 2.
        EXPECT_EQ(failure(writer, texts("city", {"ok", bad}), dir),
                  "UnicodeEncodeError: column city holds text that is not valid UTF-8 "
                  "(observation 2)")
            << writer.name;
        // Here the column name is bad and the value is good. The Stata writer has its own check of
        // names and its own error type; the others share one message. Both show the bad byte as
        // the visible escape \xe9, so the message itself stays valid text.
        EXPECT_EQ(failure(writer, texts("x" + bad, {"ok"}), dir),
                  std::string(writer.name) == std::string("dta")
                      ? "ReadstatError: A provided name is not valid UTF-8: xcaf\\xe9"
                      : "UnicodeEncodeError: the column name xcaf\\xe9 is not valid UTF-8")
            << writer.name;
        // Checked after both attempts, so neither refusal may leave an output or a temporary file.
        EXPECT_EQ(files_in(dir), 0u) << writer.name;
    }
}

// A NUL would end the text in the Stata and Excel writers' libraries: refused, not cut short.
TEST(WriteChecks, ANulCharacterIsRefusedWhereTheFormatEndsATextThere) {
    // The length 3 is needed: without it the string would stop at the NUL and hold just "a", and
    // nothing would be refused.
    const Frame frame = texts("t", {"ok", std::string("a\0b", 3)});
    for (const Writer& writer : writers()) {
        ScratchDir dir;
        const std::string name(writer.name);
        const std::string shown = failure(writer, frame, dir);
        if (name == "csv" || name == "parquet")
            EXPECT_EQ(shown, "written") << name;
        else if (name == "dta")
            EXPECT_EQ(shown,
                      "ValueError: column t holds a text with a NUL character, which a Stata file "
                      "cannot hold (observation 2)");
        else
            EXPECT_EQ(shown,
                      "IllegalCharacterError: column t holds a character a workbook cannot hold "
                      "(observation 2)");
    }
}

// Characters XML cannot hold would make a workbook that does not open (or, escaped, read back
// as other text): refused, as openpyxl refuses them. Tab, newline and carriage return are kept.
TEST(WriteXlsx, CharactersAWorkbookCannotHoldAreRefused) {
    const Writer& xlsx = writers()[2];
    // The control characters 01 and 0B, then U+FFFF and U+FFFE in their UTF-8 bytes. The last two
    // are valid UTF-8, so the UTF-8 check alone would let them pass.
    for (const std::string bad : {std::string("a\x01b"), std::string("e\x0b"),
                                  std::string("c\xef\xbf\xbf"), std::string("\xef\xbf\xbe")}) {
        ScratchDir dir;
        EXPECT_EQ(failure(xlsx, texts("t", {"ok", bad}), dir),
                  "IllegalCharacterError: column t holds a character a workbook cannot hold "
                  "(observation 2)");
        EXPECT_EQ(files_in(dir), 0u);
    }
    ScratchDir dir;
    // U+FFFD is the code point just below the two refused ones and is allowed, which pins the
    // upper edge of the check.
    EXPECT_EQ(failure(xlsx, texts("t", {"a\tb\nc\r", "\xef\xbf\xbd"}), dir), "written");
}

TEST(WriteChecks, CategoriesAreCheckedThroughTheirCodes) {
    const Column categories(std::vector<std::string>{"a", "\xff"});
    // The result is a row index counted from 0, unlike the observation number in the messages: row
    // 1 has code 1, which points at the invalid category.
    EXPECT_EQ(first_invalid_text(Column::category({0, 1}, categories)), std::optional<size_t>(1));
    // The same invalid category is present but no row uses it, so nothing is reported.
    EXPECT_EQ(first_invalid_text(Column::category({0, 0}, categories)), std::nullopt);
}

TEST(WriteDta, NamesStataCannotTakeAreRefusedNamingTheColumn) {
    // An empty name cannot be shown, so that message gives the column's position, counted from 1.
    // The 33 letters are one more than the limit.
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"", "A provided name is blank or empty: the name of column 1"},
        {"a b", "A provided name contains an illegal character: a b"},
        {"x-y", "A provided name contains an illegal character: x-y"},
        {"1x", "A provided name begins with an illegal character: 1x"},
        {"_all", "A provided name is a reserved word: _all"},
        {"str12", "A provided name is a reserved word: str12"},
        {std::string(33, 'v'),
         "A provided name is too long for the file format (at most 32 characters): " +
             std::string(33, 'v')},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        Frame frame;
        frame.set(c.name, Column(std::vector<int64_t>{1}));
        EXPECT_EQ(failure(writers()[3], frame, dir), "ReadstatError: " + c.message) << c.name;
    }
    // This has to come before the accepted names below, which write out.dta into the same
    // directory.
    EXPECT_EQ(files_in(dir), 0u);
    // Names close to the refused ones that must pass: a letter outside ASCII, a leading
    // underscore, exactly 32 characters, and string, which is not reserved although str12 is.
    for (const std::string ok : {std::string("a\xc3\xb1o"), std::string("_x1"),
                                 std::string(32, 'v'), std::string("string")}) {
        Frame frame;
        frame.set(ok, Column(std::vector<int64_t>{1}));
        EXPECT_EQ(failure(writers()[3], frame, dir), "written") << ok;
    }
}

TEST(WriteDta, LabelsBeyondStatasLimitsAreRefused) {
    ScratchDir dir;
    Frame frame;
    frame.set("x", Column(std::vector<int64_t>{1}));
    // Both limits are inclusive: 80 characters for a variable label and 32,000 bytes for a value
    // label are written. The refused cases below go one beyond each.
    EXPECT_NO_THROW(stata_spss::write_dta(frame, dir.file("ok.dta"), {{"x", std::string(80, 'l')}},
                                          {{"x", {{Cell::of_int(1), std::string(32000, 'v')}}}}));
    const struct {
        VariableLabels variable_labels;
        ValueLabels value_labels;
        const char* message;
    } cases[] = {
        {{{"x", std::string(81, 'l')}}, {}, "the variable label of x is longer than 80 characters"},
        {{{"x", "caf\xe9"}}, {}, "the variable label of x is not valid UTF-8"},
        {{},
         {{"x", {{Cell::of_int(1), std::string(32001, 'v')}}}},
         "a value label of x is longer than 32,000 bytes"},
        {{}, {{"x", {{Cell::of_int(1), "\xff"}}}}, "a value label of x is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        try {
            stata_spss::write_dta(frame, dir.file("long.dta"), c.variable_labels, c.value_labels);
            ADD_FAILURE() << c.message;
        } catch (const UnexpectedError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The refused writes use a file name of their own, so the ok.dta written above cannot hide a
    // file left behind by one of them.
    EXPECT_FALSE(std::filesystem::exists(dir.file("long.dta")));
}

TEST(WriteDta, ManyVariablesWithLongTextsAreRefused) {
    Frame frame;
    // 32768 numeric columns are one more than 32,767, and memo adds a text of 3000 bytes, above
    // 2,045. The refusal is for the two together, so both parts of the frame are needed.
    for (int c = 0; c < 32768; ++c)
        frame.set("v" + std::to_string(c), Column(std::vector<int64_t>{1}));
    frame.set("memo", Column(std::vector<std::string>{std::string(3000, 't')}));
    ScratchDir dir;
    EXPECT_EQ(failure(writers()[3], frame, dir),
              "ReadstatError: more than 32,767 variables together with texts longer than 2,045 "
              "bytes cannot be held in a Stata file");
    EXPECT_EQ(files_in(dir), 0u);
}

TEST(WriteChecks, AWriteThroughASymbolicLinkReplacesItsTarget) {
    for (const Writer& writer : writers()) {
        ScratchDir dir;
        std::filesystem::create_directory(dir.path() / "real");
        const std::string target = dir.write(std::string("real/") + writer.file, "old");
        const std::string link = dir.file(std::string("link_") + writer.file);
        // The link's target is relative, so it is resolved from the directory that holds the link
        // and not from the working directory. A writer that resolves it otherwise would miss the
        // file in real.
        std::filesystem::create_symlink(std::string("real/") + writer.file, link);
        writer.write(texts("x", {"a", "b"}), link);
        // The link must still be a link: a writer that renames its finished file onto the given
        // path would put a regular file in its place.
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << writer.name;
        // The old content has 3 bytes, so a larger size shows that the new data reached the file
        // behind the link.
        EXPECT_GT(std::filesystem::file_size(target), 3u) << writer.name;
        EXPECT_EQ(files_in(dir), 0u) << writer.name;  // only the link, no stray temporary file
    }
}

}  // namespace
}  // namespace quobel::io
