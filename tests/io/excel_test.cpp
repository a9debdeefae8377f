// Excel workbooks: the reader against pandas' read_excel (openpyxl) on fixtures made by
// openpyxl and by hand (fixtures/make_excel.py), broken and hostile packages, and the writer.
#include <gtest/gtest.h>
#include <cmath>

#include <fstream>
#include <sstream>

#include <zip.h>

#include "core/errors.h"
#include "frame/date_numbers.h"
#include "io/excel/xlsx_read.h"
#include "io/excel/zip_archive.h"
#include "io_test_util.h"

namespace quobel::io::excel {
namespace {

using testing::frame_text;
using testing::ScratchDir;

const std::string kFixtures = std::string(QUOBEL_TEST_DATA) + "/io/fixtures/";

std::string read_text(const std::string& path, const SheetChoice& choice) {
    try {
        return frame_text(read_xlsx(path, choice));
    } catch (const Error& e) {
        return std::string(e.type_name()) + ": " + e.what();
    }
}

// pandas marks date and time objects in mixed columns with "@"; we hold them as their text,
// a moment at midnight as the date alone.
std::string without_object_marks(std::string text) {
    for (const char* mark : {"=@", ",@"}) {
        size_t at = 0;
        while ((at = text.find(mark, at)) != std::string::npos) {
            text.erase(at + 1, 1);
            if (text.compare(at + 11, 9, " 00:00:00") == 0 && text[at + 5] == '-')
                text.erase(at + 11, 9);
        }
    }
    return text;
}

TEST(ReadXlsx, MatchesPandasReadExcel) {
    std::ifstream in(kFixtures + "excel_expected.txt");
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        // book|sheet|firstrow or empty|expected
        const size_t a = line.find('|'), b = line.find('|', a + 1), c = line.find('|', b + 1);
        const std::string book = line.substr(0, a), sheet = line.substr(a + 1, b - a - 1);
        SheetChoice choice;
        if (!sheet.empty()) choice.name = sheet;
        choice.header = line.substr(b + 1, c - b - 1) == "firstrow";
        EXPECT_EQ(read_text(kFixtures + book, choice), without_object_marks(line.substr(c + 1)))
            << line.substr(0, c);
        ++cases;
    }
    EXPECT_GE(cases, 15);
}

// A zip archive holding the given members.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& members,
                   const ScratchDir& dir, const std::string& name,
                   int32_t method = ZIP_CM_DEFAULT) {
    const std::string path = dir.file(name);
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [member, content] : members) {
        zip_source_t* source = zip_source_buffer(z, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(z, member.c_str(), source, ZIP_FL_OVERWRITE);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), method, 9);
    }
    zip_close(z);
    return path;
}

const char* kWorkbook =
    R"(<workbook xmlns:r="r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)";
const char* kRels =
    R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/s.xml"/></Relationships>)";

std::string book_with_sheet(const ScratchDir& dir, const std::string& name,
                            const std::string& sheet) {
    return zip_of(
        {{"xl/workbook.xml", kWorkbook},
         {"xl/_rels/workbook.xml.rels", kRels},
         {"xl/worksheets/s.xml", "<worksheet><sheetData>" + sheet + "</sheetData></worksheet>"}},
        dir, name);
}

TEST(ReadXlsx, BrokenAndHostileWorkbooksAreClearErrors) {
    ScratchDir dir;
    struct Case {
        std::string path;
        const char* expected;
    };
    const Case cases[] = {
        {dir.write("text.xlsx", "not a zip"), "BadZipFile: File is not a zip file"},
        {zip_of({{"other.txt", "x"}}, dir, "nobook.xlsx"),
         "ValueError: damaged workbook: it has no workbook part"},
        {zip_of({{"xl/workbook.xml", "<workbook><sheets>"}}, dir, "badxml.xlsx"),
         "ValueError: damaged workbook: xl/workbook.xml is not well-formed XML (Start-end tags "
         "mismatch)"},
        {book_with_sheet(dir, "ref.xlsx", R"(<row><c r="A0"><v>1</v></c></row>)"),
         "ValueError: damaged workbook: bad cell reference A0"},
        {book_with_sheet(dir, "far.xlsx", R"(<row><c r="XFE1"><v>1</v></c></row>)"),
         "ValueError: damaged workbook: bad cell reference XFE1"},
        {book_with_sheet(dir, "sst.xlsx", R"(<row><c t="s"><v>7</v></c></row>)"),
         "ValueError: damaged workbook: a cell refers to a shared string that does not exist"},
        // One cell far away would pad a table of 17 billion cells.
        {book_with_sheet(
             dir, "pad.xlsx",
             R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)"),
         "MemoryError: the sheet would make a table of 1048576 rows of 16384 columns, too many for "
         "its size"},
        // A cell in the last column of every row would make each row 16,384 cells wide.
        {book_with_sheet(dir, "wide.xlsx",
                         [] {
                             std::string rows;
                             for (int r = 1; r <= 3000; ++r)
                                 rows += "<row><c r=\"XFD" + std::to_string(r) +
                                         "\"><v>1</v></c></row>";
                             return rows;
                         }()),
         "MemoryError: the sheet would make a table of 3000 rows of 16384 columns, too many for "
         "its size"},
        // Cells far down forty columns: the gaps above them are counted as the sheet is read.
        {book_with_sheet(dir, "deep.xlsx",
                         [] {
                             std::string cells;
                             for (int c = 0; c < 40; ++c)
                                 cells += std::string("<c r=\"") + static_cast<char>('A' + c % 26) +
                                          (c >= 26 ? "A" : "") + "1048576\"><v>1</v></c>";
                             return "<row r=\"1048576\">" + cells + "</row>";
                         }()),
         "MemoryError: the sheet holds more cells than its size allows"},
        {book_with_sheet(dir, "open.xlsx", R"(<row><c><v>1</v></c><row>)"),
         "ValueError: damaged workbook: xl/worksheets/s.xml is not well-formed XML (Start-end "
         "tags mismatch)"},
        {book_with_sheet(dir, "cell.xlsx", R"(<row><c><v>1</v></row>)"),
         "ValueError: damaged workbook: xl/worksheets/s.xml is not well-formed XML (Start-end "
         "tags mismatch)"},
        {book_with_sheet(
             dir, "nested.xlsx",
             std::string("<row><c><v>1</v></c></row>") +
                 [] {
                     std::string nest;
                     for (int k = 0; k < 300; ++k) nest += "<x>";
                     return nest;
                 }()),
         "ValueError: damaged workbook: xl/worksheets/s.xml nests elements more than 256 deep"},
        {book_with_sheet(dir, "attr.xlsx", R"(<row><c r=A1><v>1</v></c></row>)"),
         "ValueError: damaged workbook: xl/worksheets/s.xml holds a bad attribute"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_text(c.path, {}), c.expected) << c.path;
}

TEST(ReadXlsx, AZipBombIsRefusedBeforeItUnpacks) {
    ASSERT_TRUE(zip_compression_method_supported(ZIP_CM_BZIP2, 1));
    ScratchDir dir;
    // 64 MB of zeros packs into a few dozen bytes: far more than a thousand times its size.
    const std::string path =
        zip_of({{"xl/workbook.xml", std::string(64u << 20, '0')}}, dir, "bomb.xlsx", ZIP_CM_BZIP2);
    EXPECT_EQ(read_text(path, {}),
              "BadZipFile: the member xl/workbook.xml unpacks to more than its size allows");
}

TEST(ReadXlsx, ReadsFromMemoryLikeFromAFile) {
    std::ifstream in(kFixtures + "book.xlsx", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SheetChoice choice{std::string("Totals"), true};
    EXPECT_EQ(frame_text(parse_xlsx(bytes, choice)),
              "region:object=north,south total:float64=10.0,20.25");
}

}  // namespace
}  // namespace quobel::io::excel

// ----- writing
#include "io/calendar.h"
#include "io/excel/xlsx_write.h"

namespace quobel::io::excel {
namespace {

TEST(WriteXlsx, RoundTripsAndNeverWritesAFormula) {
    Frame frame;
    frame.set("id", Column(std::vector<int64_t>{1, 2, 3}));
    frame.set("x", Column(std::vector<double>{0.5, kNaN, HUGE_VAL}));
    frame.set("ok", Column::bools({1, 0, 1}));
    ObjectData text;
    text.push_text("=1+1");
    text.push_missing();
    text.push_text("@SUM(A1)");
    frame.set("text", Column(std::move(text)));
    frame.set("when", Column::datetimes(
                          {days_from_civil(2020, 1, 2) * kNanosPerDay + 3600 * kNanosPerSecond,
                           kNaT, days_from_civil(1999, 12, 31) * kNanosPerDay}));
    ScratchDir dir;
    const std::string path = dir.write("out.xlsx", "old");
    write_xlsx(frame, path);
    EXPECT_EQ(
        frame_text(read_xlsx(path, {std::nullopt, true})),
        "id:int64=1,2,3 x:float64=0.5,NA,inf ok:bool=True,False,True text:object==1+1,NA,@SUM(A1) "
        "when:datetime64[ns]=2020-01-02 01:00:00,NA,1999-12-31 00:00:00");
    EXPECT_EQ(frame_text(read_xlsx(path, {std::string("Sheet1"), false})).substr(0, 24),
              "0:object=id,#1,#2,#3 1:o");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST(WriteXlsx, ATooLongTextFailsAndLeavesTheOldFile) {
    Frame frame;
    frame.set("t", Column(std::vector<std::string>{std::string(40000, 'a')}));
    ScratchDir dir;
    const std::string path = dir.write("keep.xlsx", "old");
    EXPECT_THROW(write_xlsx(frame, path), UnexpectedError);
    std::ifstream in(path);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "old");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

// The numbers of a written sheet's cells, in order.
std::vector<std::string> sheet_values(const std::string& path) {
    const std::string xml = *ZipArchive::open_file(path).read("xl/worksheets/sheet1.xml");
    std::vector<std::string> out;
    for (size_t at = xml.find("<v>"); at != std::string::npos; at = xml.find("<v>", at + 3))
        out.push_back(xml.substr(at + 3, xml.find("</v>", at) - at - 3));
    return out;
}

// dates_old.xlsx is written by openpyxl (fixtures/make_excel_dates.py): pandas keeps "far",
// whose dates lie outside the nanosecond range, as Python datetimes; we keep them as dates (in
// microseconds), never wrapping them into other dates.
TEST(ReadXlsx, DatesOutsideTheNanosecondRangeStayDates) {
    const Frame frame = read_xlsx(kFixtures + "dates_old.xlsx", {std::nullopt, true});
    EXPECT_EQ(frame_text(frame),
              "far:datetime64[ns]=1583-01-01 00:00:00,1600-01-01 12:30:00,9999-12-31 "
              "00:00:00,2000-01-02 00:00:00 early:datetime64[ns]=1900-01-01 00:00:00,1900-02-28 "
              "06:00:00,1900-03-01 00:00:00,1800-07-04 00:00:00");
    EXPECT_EQ(frame.column("far").datetime_values().resolution, TimeResolution::Microseconds);
}

// Workbooks of make_excel_mends.py: whole numbers written with a fraction read as integers (as
// pandas' convert_float makes them), dates beside text as dates (their text, midnight as the
// date alone), true/false with a gap as the numbers 1 and 0, the format's _xHHHH_ escapes
// decoded, and an archive with a byte after its end record (as Excel leaves one) opened.
TEST(ReadXlsx, SheetsOtherWritersMakeReadAsPandasAndReadxlReadThem) {
    struct Case {
        const char* book;
        const char* sheet;
        bool header;
        const char* expected;
    };
    const Case cases[] = {
        {"kinds.xlsx", "numbers", true, "year:int64=1952,1953,1954 x:float64=2.5,3.0,-0.25"},
        {"trailing.xlsx", "numbers", true, "year:int64=1952,1953,1954 x:float64=2.5,3.0,-0.25"},
        {"kinds.xlsx", "mixed", true, "when:object=2016-01-10,unknown,2016-01-10 08:30:00"},
        {"kinds.xlsx", "mixed", false, "0:object=when,2016-01-10,unknown,2016-01-10 08:30:00"},
        {"kinds.xlsx", "flags", true, "flag:float64=1.0,NA,0.0"},
        {"escapes.xlsx", nullptr, true,
         "note:object=col_name,line\r\nbreak,_x0041_ stays,tab\tandA,inline_xB"},
    };
    for (const Case& c : cases) {
        SheetChoice choice;
        if (c.sheet) choice.name = c.sheet;
        choice.header = c.header;
        EXPECT_EQ(read_text(kFixtures + c.book, choice), c.expected) << c.book << " " << c.sheet;
    }
    // Bytes after the end record that are not a record: the archive still opens; an archive
    // whose record is gone is damaged.
    std::ifstream in(kFixtures + "kinds.xlsx", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(frame_text(parse_xlsx(bytes + std::string(300, 'x'), {std::string("flags"), true})),
              "flag:float64=1.0,NA,0.0");
    try {
        parse_xlsx(bytes.substr(0, bytes.size() - 22), {});
        ADD_FAILURE() << "read";
    } catch (const UnexpectedError& e) {
        EXPECT_EQ(std::string(e.type_name()) + ": " + e.what(),
                  "BadZipFile: File is not a zip file");
    }
}

// A workbook of more cells than a sheet may make is refused as it is read, or once its size is
// known, before the table is made; the limit is stated. Its sheet is long (a comment of random
// letters), so that the limit of its size does not come first.
TEST(ReadXlsx, ASheetBeyondTheCellLimitIsRefusedBeforeItsTableIsMade) {
    ScratchDir dir;
    std::string filler = "<!-- ";
    uint64_t state = 83;
    for (size_t i = 0; i < (size_t{13} << 20); ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        filler += static_cast<char>('a' + (state >> 60));
    }
    filler += " -->";
    std::string deep;
    for (int c = 0; c < 100; ++c) {
        const std::string column =
            std::string(1, static_cast<char>('A' + c / 26)) + static_cast<char>('A' + c % 26);
        deep += "<c r=\"" + column + "1048576\"><v>1</v></c>";
    }
    const struct {
        std::string sheet;
        const char* expected;
    } cases[] = {
        {filler +
             R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)",
         "StataError: sheet S would make a table of 1,048,576 rows by 16,384 columns; import "
         "excel reads at most 100,000,000 cells"},
        {filler + "<row r=\"1048576\">" + deep + "</row>",
         "StataError: sheet S holds more than 100,000,000 cells (empty ones included); import "
         "excel reads at most 100,000,000 cells"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_text(book_with_sheet(dir, "big.xlsx", c.sheet), {}), c.expected);
}

// A column long enough that its cells move from the heap to pages of their own, and grow
// there, keeps every value and every gap in its place.
TEST(ReadXlsx, ALongColumnKeepsEveryCellAndGap) {
    ScratchDir dir;
    constexpr int kRows = 140'000;
    std::string rows;
    for (int r = 1; r <= kRows; ++r) {
        if (r % 1000 == 0) continue;  // a gap in every thousandth row
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
                std::to_string(r) + "</v></c><c r=\"B" + std::to_string(r) + "\"><v>" +
                std::to_string(r) + ".5</v></c></row>";
    }
    const Frame frame = read_xlsx(book_with_sheet(dir, "long.xlsx", rows), {});
    ASSERT_EQ(frame.nrows(), static_cast<size_t>(kRows - 1));  // the last row is a gap
    const std::vector<double> whole = frame.column("0").to_doubles();
    const std::vector<double> halves = frame.column("1").to_doubles();
    size_t wrong = 0;
    for (int r = 1; r < kRows; ++r) {
        const bool gap = r % 1000 == 0;
        const double a = whole[static_cast<size_t>(r - 1)], b = halves[static_cast<size_t>(r - 1)];
        if (gap ? !(std::isnan(a) && std::isnan(b)) : (a != r || b != r + 0.5)) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
}

// The serials of early dates are openpyxl's (make_excel_dates.py prints them), and our
// reader turns each back into its date.
TEST(WriteXlsx, EarlyDatesGetTheSerialsOpenpyxlWrites) {
    Frame frame;
    frame.set("early", Column::datetimes({days_from_civil(1900, 1, 1) * kNanosPerDay,
                                          days_from_civil(1900, 2, 28) * kNanosPerDay +
                                              6 * 3600 * kNanosPerSecond,
                                          days_from_civil(1900, 3, 1) * kNanosPerDay,
                                          days_from_civil(1800, 7, 4) * kNanosPerDay}));
    ScratchDir dir;
    const std::string path = dir.file("early.xlsx");
    write_xlsx(frame, path);
    EXPECT_EQ(sheet_values(path), (std::vector<std::string>{"1", "59.25", "61", "-36338"}));
    EXPECT_EQ(frame_text(read_xlsx(path, {std::nullopt, true})),
              "early:datetime64[ns]=1900-01-01 00:00:00,1900-02-28 06:00:00,1900-03-01 "
              "00:00:00,1800-07-04 00:00:00");
}

TEST(WriteXlsx, TheSizeMessageCountsTheHeaderRow) {
    Frame frame;
    frame.set("x", Column(std::vector<double>(1'048'576, 1.0)));
    ScratchDir dir;
    try {
        write_xlsx(frame, dir.file("big.xlsx"));
        FAIL() << "written";
    } catch (const UnexpectedError& e) {
        EXPECT_STREQ(e.what(),
                     "This sheet is too large! Your sheet size is: 1048577, 1 Max sheet size is: "
                     "1048576, 16384");
    }
}

}  // namespace
}  // namespace quobel::io::excel
