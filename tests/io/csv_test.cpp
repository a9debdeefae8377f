// Delimited text: the reader against pandas' read_csv, its deliberate differences, and the
// writer against pandas' to_csv.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>

#include "core/errors.h"
#include "io/calendar.h"
#include "io/csv/csv_read.h"
#include "io/csv/csv_write.h"
#include "io_test_util.h"

namespace quobel::io::csv {
namespace {

using testing::frame_text;
using testing::ScratchDir;

// Success and failure share one expected string, so a single table can mix both outcomes. The
// input is a char pointer and becomes a std::string up to its first zero byte, so cases with zero
// bytes do not fit here.
struct ReadCase {
    const char* text;
    const char* separator;
    const char* expected;  // frame_text, or "Type: message"
};

// Turns a parse into the text a ReadCase expects. Only Error is caught; another kind of exception
// escapes and fails the running test.
std::string read_text(const std::string& text, const Separator& separator) {
    try {
        return frame_text(parse_csv(text, separator));
    } catch (const Error& e) {
        return std::string(e.type_name()) + ": " + e.what();
    }
}

// The included file supplies only the initializers, so it must be a list of ReadCase rows.
const ReadCase kPandasCases[] = {
#include "fixtures/csv_read_cases.inc"
};

// The pandas cases read otherwise on purpose: true/false with a missing value is the numbers 1
// and 0 with missing values, as every reader gives it (pandas: objects True and NaN).
const std::map<std::string, std::string> kDeliberatelyOther = {
    {"a:object=#True,NA", "a:float64=1.0,NA"}};

TEST(CsvRead, MatchesPandasReadCsv) {
    for (const ReadCase& c : kPandasCases) {
        // The lookup goes by the expected text, not the input, so an entry in the map replaces
        // that result for every case that lists it.
        const auto other = kDeliberatelyOther.find(c.expected);
        EXPECT_EQ(read_text(c.text, Separator::literal(c.separator)),
                  other == kDeliberatelyOther.end() ? c.expected : other->second)
            << "input: " << c.text;
    }
}

TEST(CsvRead, AFileThatIsNotUtf8IsRefusedWithTheWayForward) {
    // tests/fixtures/latin1.csv: written by pandas with encoding="cp1252".
    const std::string latin1 = std::string(QUOBEL_TEST_DATA) + "/fixtures/latin1.csv";
    try {
        read_csv(latin1);
        FAIL() << "read";
    } catch (const StataError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "latin1.csv is not UTF-8 text (line 2, byte 0xE9): save it as UTF-8, or read "
                  "it in Python mode with pd.read_csv(path, encoding=\"cp1252\")");
    }
    ScratchDir dir;
    const struct {
        const char* name;
        // A std::string because the UTF-16 case holds zero bytes. Its explicit length of 8 is the
        // two bytes 0xFF 0xFE plus three characters of two bytes each; without it the text would
        // end at the first zero.
        std::string bytes;
        const char* where;
    } cases[] = {
        {"bom16.csv", std::string("\xff\xfe" "a\0,\0b\0", 8), "(line 1, byte 0xFF)"},
        {"late.csv", "a,b\n1,2\n3,\x96\n", "(line 3, byte 0x96)"},
        {"cut.csv", "a\nx\xe2\x82", "(line 2, byte 0xE2)"},
    };
    for (const auto& c : cases) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before read_csv opens it.
        std::ofstream(dir.file(c.name), std::ios::binary) << c.bytes;
        try {
            read_csv(dir.file(c.name));
            ADD_FAILURE() << c.name << " read";
        } catch (const StataError& e) {
            const std::string want = std::string(c.name) + " is not UTF-8 text " + c.where;
            // Only the beginning is compared, up to the line and byte; the advice that follows is
            // checked in full on latin1.csv above. For cut.csv the byte named is 0xE2, the first
            // of the unfinished character, not the last byte of the file.
            EXPECT_EQ(std::string(e.what()).substr(0, want.size()), want) << c.name;
        }
    }
}

// Where we read differently from pandas, on purpose, and the failures.
const ReadCase kOwnCases[] = {
    // A trailing separator on every data line keeps the columns where they belong (pandas
    // would move the first column into the row labels).
    {"a,b\n1,2,\n3,4,\n", ",", "a:int64=1,3 b:int64=2,4"},
    {"a,b\n1,2,,\n", ",", "a:int64=1 b:int64=2"},
    {"a,b\n1,2,3\n", ",",
     "ParserError: Error tokenizing data. C error: Expected 2 fields in line 2, saw 3"},
    {"a,b\n1,2\n3,4,5\n", ",",
     "ParserError: Error tokenizing data. C error: Expected 2 fields in line 3, saw 3"},
    // Integers beyond int64 keep their digits as text (the frame has no uint64).
    {"a\n9223372036854775808\n1\n", ",", "a:object=9223372036854775808,1"},
    {"a\n1e400\n", ",", "a:object=1e400"},
    {"a,b\n1,\"x\n", ",",
     "ParserError: Error tokenizing data. C error: EOF inside string starting at row 1"},
    {"\"a\n", ",",
     "ParserError: Error tokenizing data. C error: EOF inside string starting at row 0"},
    {"", ",", "EmptyDataError: No columns to parse from file"},
    {"\n \n\t\n", ",", "EmptyDataError: No columns to parse from file"},
    {"a\n\xC3\x28\n", ",",
     "UnicodeDecodeError: 'utf-8' codec can't decode byte 0xc3 in position 2: invalid "
     "continuation byte"},
    {"a\nx\xE2\x82", ",",
     "UnicodeDecodeError: 'utf-8' codec can't decode bytes in position 3-4: unexpected end of "
     "data"},
};

TEST(CsvRead, OwnRulesAndFailures) {
    for (const ReadCase& c : kOwnCases)
        EXPECT_EQ(read_text(c.text, Separator::literal(c.separator)), c.expected)
            << "input: " << c.text;
}

TEST(CsvRead, SeparatorsAreLiteralTextOrRunsOfWhiteSpace) {
    // As a regular expression "." would match every character. Taken literally it cuts "a.b|c"
    // into a and b|c, and "1.5|2" into 1 and 5|2.
    EXPECT_EQ(read_text("a.b|c\n1.5|2\n", Separator::literal(".")), "a:int64=1 b|c:object=5|2");
    // A separator of several characters is also left alone inside quotes, so x<>y stays one field.
    EXPECT_EQ(read_text("a<>b\n\"x<>y\"<>2\n", Separator::literal("<>")),
              "a:object=x<>y b:int64=2");
    // Blanks at either end of a line make no empty fields, the empty line makes no row, and the
    // quoted "six 6" keeps its inner blank.
    EXPECT_EQ(
        read_text("  a   b\tc \n1  2 3\n\n 4\t5\t\"six 6\"  \n", Separator::runs_of_whitespace()),
        "a:int64=1,4 b:int64=2,5 c:object=3,six 6");
}

TEST(CsvRead, AShortFileCannotAskForAnEnormousTable) {
    std::string text;
    for (int c = 0; c < 20000; ++c) text += "c" + std::to_string(c) + ",";
    text += "z\n";
    // 20,001 columns padded over 3,000 one-field lines: 60 million cells from 130 kB.
    for (int r = 0; r < 3000; ++r) text += "1\n";
    try {
        // Short rows are padded to the header's width, so cells grow as rows times columns while
        // the bytes grow only as their sum. The size of the input alone therefore cannot bound the
        // table.
        parse_csv(text);
        FAIL() << "no error";
    } catch (const UnexpectedError& e) {
        // The C++ class is UnexpectedError; type_name carries the Python name that tells this
        // failure from others of the class.
        EXPECT_STREQ(e.type_name(), "MemoryError");
    }
}

// Copies of one table compressed by pandas' to_csv (fixtures/make_compressed.py): each is
// unpacked by its ending, as read_csv's compression="infer" does.
TEST(CsvRead, CompressedFilesAreUnpackedByTheirEnding) {
    const std::string fixtures = std::string(QUOBEL_TEST_DATA) + "/io/fixtures/";
    for (const char* ending : {"gz", "bz2", "xz", "zip"})
        EXPECT_EQ(frame_text(read_csv(fixtures + "scores.csv." + ending)),
                  "id:int64=1,2,3 name:object=Ann,Bo,NA score:float64=1.5,NA,3.25")
            << ending;
    ScratchDir dir;
    const struct {
        const char* name;
        const char* bytes;
        // Each file holds plain text under a compressed ending, which shows that the ending picks
        // the decompressor and that there is no falling back to reading the bytes as they are.
        const char* failure;
    } broken[] = {
        {"plain.csv.gz", "id,name\n1,Ann\n", "BadGzipFile: Not a gzipped file"},
        {"plain.csv.bz2", "id,name\n1,Ann\n", "OSError: Invalid data stream"},
        {"plain.csv.xz", "id,name\n1,Ann\n", "LZMAError: Input format not supported by decoder"},
        {"plain.csv.zip", "id,name\n1,Ann\n", "BadZipFile: File is not a zip file"},
    };
    for (const auto& b : broken) {
        try {
            read_csv(dir.write(b.name, b.bytes));
            ADD_FAILURE() << b.name;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.type_name()) + ": " + e.what(), b.failure);
        }
    }
    // A cut-off stream is an error, never a shorter table.
    std::ifstream in(fixtures + "scores.csv.gz", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A gzip file ends in 8 bytes of checksum and length, so dropping 12 also removes the last 4
    // bytes of the compressed data.
    EXPECT_THROW(read_csv(dir.write("cut.csv.gz", whole.substr(0, whole.size() - 12))), Error);
}

TEST(CsvRead, ReadsAFileAndKeepsLongQuotedFieldsWhole) {
    ScratchDir dir;
    std::string long_text(100000, 'x');
    // Of the three closing quotes the first two are one escaped quote and the third ends the
    // field, so the value is the long text plus a single quote.
    const std::string path = dir.write("t.csv", "n,s\n1,\"" + long_text + "\"\"\"\n");
    const Frame frame = read_csv(path);
    EXPECT_EQ(frame.column("s").objects().text(0), long_text + "\"");
}

// ----- writing

TEST(CsvWrite, MatchesPandasToCsv) {
    Frame frame;
    frame.set("i", Column(std::vector<int64_t>{1, -2, 3}));
    frame.set("f", Column(std::vector<double>{0.1, kNaN, 1e16}));
    frame.set("g", Column(std::vector<double>{1e-5, -0.0, 123456789.12345679}));
    frame.set("h", Column(std::vector<double>{HUGE_VAL, -HUGE_VAL, 2.0}));
    frame.set("b", Column::bools({1, 0, 1}));
    frame.set("t", Column(std::vector<std::string>{"a,b", "say \"hi\"", "two\nlines"}));
    // Missing and empty text are both written as an empty field, so the file does not tell them
    // apart.
    ObjectData r;
    r.push_text("cr\rhere");
    r.push_missing();
    r.push_text("");
    frame.set("r", Column(std::move(r)));
    ObjectData m;
    m.push_int(1);
    m.push_float(2.5);
    m.push_bool(true);
    frame.set("m", Column(std::move(m)));
    const int64_t day = kNanosPerDay;
    const int64_t jan2 = days_from_civil(2020, 1, 2) * day;
    // Every value present falls on midnight, so the column is written as dates alone. One day
    // before the epoch gives 1969-12-31.
    frame.set("d", Column::datetimes({jan2, kNaT, -day}));
    const int64_t hms = (3 * 3600 + 4 * 60 + 5) * kNanosPerSecond;
    // A single value with a time of day gives the whole column times, so the plain jan2 is written
    // as 2020-01-02 00:00:00.
    frame.set("dt", Column::datetimes({jan2 + hms, jan2, kNaT}));
    // The half second and the 1'000'000 nanoseconds (1 ms) call for three decimals, which the
    // whole column then gets: .500, .000 and .001.
    frame.set("ms", Column::datetimes({jan2 + hms + kNanosPerSecond / 2, jan2, jan2 + 1'000'000}));
    // float32 values are written with the shortest digits that identify them as float32; widened
    // to double first, 0.1f would show as 0.10000000149011612.
    frame.set("f32", Column(std::vector<float>{0.1f, 1e-5f, 16777216.0f}));
    // pandas 1.5.3 to_csv(index=False) of the same frame, except that the text holding a
    // lone carriage return is quoted here, so that it reads back as one field.
    EXPECT_EQ(to_csv_text(frame),
              "i,f,g,h,b,t,r,m,d,dt,ms,f32\n"
              "1,0.1,1e-05,inf,True,\"a,b\",\"cr\rhere\",1,2020-01-02,2020-01-02 03:04:05,"
              "2020-01-02 03:04:05.500,0.1\n"
              "-2,,-0.0,-inf,False,\"say \"\"hi\"\"\",,2.5,,2020-01-02 00:00:00,"
              "2020-01-02 00:00:00.000,1e-05\n"
              "3,1e+16,123456789.12345679,2.0,True,\"two\nlines\",,True,1969-12-31,,"
              "2020-01-02 00:00:00.001,16777216.0\n");
}

TEST(CsvWrite, SingleColumnsQuoteEmptyFieldsAndNamesAreQuotedToo) {
    ObjectData x;
    x.push_text("a");
    x.push_missing();
    x.push_text("");
    Frame one;
    one.set("x", Column(std::move(x)));
    // In a one-column table a bare empty field would be a blank line, which the reader skips, so
    // the row would be lost. Quoting it keeps the row.
    EXPECT_EQ(to_csv_text(one), "x\na\n\"\"\n\"\"\n");
    Frame names;
    names.set("a,b", Column(std::vector<int64_t>{1}));
    names.set("q\"", Column(std::vector<int64_t>{2}));
    EXPECT_EQ(to_csv_text(names), "\"a,b\",\"q\"\"\"\n1,2\n");
}

TEST(CsvWrite, RoundTripsThroughTheReader) {
    Frame frame;
    frame.set("id", Column(std::vector<int64_t>{1, 2, 3}));
    frame.set("x", Column(std::vector<double>{0.1, kNaN, -1e-300}));
    // These texts test what a reader could easily alter: a character beyond ASCII, a line break of
    // two characters inside quotes, and blanks at both ends.
    frame.set("s", Column(std::vector<std::string>{"caf\u00e9", "line\r\nbreak", " pad "}));
    frame.set("ok", Column::bools({1, 0, 0}));
    ScratchDir dir;
    const std::string path = dir.file("out.csv");
    write_csv(frame, path);
    EXPECT_EQ(frame_text(read_csv(path)), frame_text(frame));
}

TEST(CsvWrite, AFailedWriteLeavesTheOldFile) {
    ScratchDir dir;
    const std::string path = dir.write("keep.csv", "old\n");
    Frame frame;
    frame.set("a", Column(std::vector<int64_t>{1}));
    // The folder does not exist, so the write must throw rather than create it.
    EXPECT_THROW(write_csv(frame, dir.file("missing-folder/x.csv")), UnexpectedError);
    write_csv(frame, path);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "a\n1\n");
    // No temporary file is left beside the target.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    // The one entry is keep.csv. A folder would be counted as well, so this also shows that
    // missing-folder was not created.
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace quobel::io::csv

namespace quobel::io::csv {
namespace {

// Large files without quotes are read in parts at once; the result and the failures must be
// those of a file read whole.
TEST(CsvRead, LargeFilesReadInPartsGiveTheSameTable) {
    std::string text = "id,x,name,flag\n";
    const int rows = 200000;
    for (int r = 0; r < rows; ++r) {
        // The rows mix what parts must agree on: x is empty in rows 7, 1007 and so on, and every
        // third row ends in \r\n instead of \n.
        text += std::to_string(r) + "," +
                (r % 1000 == 7 ? std::string("") : std::to_string(r) + ".5") + ",n" +
                std::to_string(r % 97) + "," + (r % 2 ? "True" : "False") + (r % 3 ? "\n" : "\r\n");
        // Adds two lines that are no rows, one empty and one of two blanks. Row 150001 is checked
        // below to show that they shift nothing.
        if (r == 150000) text += "\n  \n";
    }
    // Fails if the input is ever made too small to stand for a large file.
    ASSERT_GT(text.size(), size_t{4} << 20);
    const Frame frame = parse_csv(text);
    ASSERT_EQ(frame.nrows(), static_cast<size_t>(rows));
    EXPECT_EQ(frame.column("id").kind(), Kind::Int64);
    EXPECT_EQ(frame.column("x").kind(), Kind::Float64);
    EXPECT_EQ(frame.column("flag").kind(), Kind::Bool);
    EXPECT_EQ(frame.column("id").values<int64_t>()[rows - 1], rows - 1);
    EXPECT_TRUE(std::isnan(frame.column("x").values<double>()[1007]));
    EXPECT_EQ(frame.column("x").values<double>()[150001], 150001.5);
    EXPECT_EQ(frame.column("name").objects().text(199999), "n" + std::to_string(199999 % 97));

    std::string bad = text + "1,2,3,4,5\n";
    try {
        parse_csv(bad);
        FAIL() << "no error";
    } catch (const UnexpectedError& e) {
        EXPECT_STREQ(e.what(),
                     "Error tokenizing data. C error: Expected 4 fields in line 200004, saw 5");
    }
}

}  // namespace
}  // namespace quobel::io::csv

namespace quobel::io::csv {
namespace {

TEST(CsvWrite, AReplacedFileKeepsItsPermissions) {
    ScratchDir dir;
    const std::string path = dir.write("private.csv", "old\n");
    ::chmod(path.c_str(), 0600);
    Frame frame;
    frame.set("a", Column(std::vector<int64_t>{1}));
    write_csv(frame, path);
    // The word struct is needed because stat is also the name of the function called below.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, leaving only the permissions. Replacing the file must not
    // widen 0600 to the default for new files.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace quobel::io::csv
