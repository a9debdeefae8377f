// Our own .dta reader against ReadStat's on every .dta fixture, and what both readers do with
// the values a frame cannot hold as the file's kind: dates outside the date-time range, times of
// day, extended missing values and texts that are not UTF-8. Fixtures: fixtures/make_dta_reading.py
// (pandas 1.5.3 and GNU PSPP) and fixtures/make_stata_spss.py.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/errors.h"
#include "frame/date_numbers.h"
#include "frame/missing_tag.h"
#include "io/stata_spss/dta_readers.h"
#include "io/stata_spss/moment_columns.h"
#include "io/stata_spss/stata_spss.h"
#include "io_test_util.h"

namespace quobel::io::stata_spss {
namespace {

using testing::frame_text;
using testing::labels_text;
using testing::ScratchDir;

const std::string kIoFixtures = std::string(QUOBEL_TEST_DATA) + "/io/fixtures/";
const std::string kSharedFixtures = std::string(QUOBEL_TEST_DATA) + "/fixtures/";
const std::string kDatasets = std::string(QUOBEL_SOURCE_DIR) + "/resources/datasets/";

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The letters of the missing values of a float64 column, "." where a value is missing
// without one and "-" where it is not missing.
std::string missing_letters(const Column& column) {
    std::string out;
    if (column.kind() != Kind::Float64) return out;
    for (double v : column.values<double>())
        out += !std::isnan(v) ? '-' : missing_tag(v) ? missing_tag(v) : '.';
    return out;
}

// What a reader gives, in one text: the frame (texts without their trailing blanks when
// strip is set, as ReadStat gives them), the letters of missing values, labels and notes.
std::string read_text(const DataFile& file, bool strip) {
    Frame frame = file.frame;
    std::string out;
    for (size_t c = 0; c < frame.ncols(); ++c) {
        const Column& column = frame.column(c);
        out += missing_letters(column);
        if (strip && column.kind() == Kind::Object) {
            ObjectData cells = column.objects();
            for (size_t i = 0; i < cells.size(); ++i)
                if (cells.is_text(i)) {
                    std::string t = cells.text(i);
                    while (!t.empty() && t.back() == ' ') t.pop_back();
                    cells.set_text(i, t);
                }
            frame.set(frame.name(c), Column(std::move(cells)));
        }
    }
    out += " " + frame_text(frame) + " " + labels_text(file);
    for (const std::string& note : file.notes) out += "\n" + note;
    return out;
}

std::vector<std::string> own_release_fixtures() {
    std::vector<std::string> paths;
    for (const std::string& folder : {kIoFixtures, kSharedFixtures, kDatasets})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".dta" &&
                own_release(file_bytes(entry.path().string()).substr(0, 64)) != 0)
                paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(OwnDtaReader, AgreesWithReadStatOnEveryFixture) {
    const std::vector<std::string> paths = own_release_fixtures();
    ASSERT_GE(paths.size(), 16u);
    for (const std::string& path : paths) {
        // Texts that are not UTF-8 are read as Latin-1 by our reader only.
        if (path.ends_with("latin1.dta")) continue;
        std::string ours, theirs;
        try {
            ours = read_text(read_dta_own(path), true);
            theirs = read_text(read_dta_with_readstat(path), true);
        } catch (const std::exception& e) {
            ADD_FAILURE() << path << ": " << e.what();
        }
        EXPECT_EQ(ours, theirs) << path;
    }
}

TEST(OwnDtaReader, AgreesWithReadStatOnAMillionRowsReadOnSeveralThreads) {
    const size_t rows = (size_t{1} << 20) + 17;
    std::vector<int32_t> whole(rows);
    std::vector<double> numbers(rows);
    std::vector<std::string> texts(rows);
    for (size_t i = 0; i < rows; ++i) {
        whole[i] = static_cast<int32_t>(i * 7919 % 100003) - 50000;
        numbers[i] =
            i % 97 == 0 ? (i % 2 ? tagged_missing('c') : kNaN) : 0.25 * static_cast<double>(i);
        texts[i] = "t" + std::to_string(i % 1000);
    }
    const int64_t whole_last = whole[rows - 1];
    Frame frame;
    frame.set("whole", Column(std::move(whole)));
    frame.set("numbers", Column(std::move(numbers)));
    frame.set("texts", Column(std::move(texts)));
    ScratchDir dir;
    const std::string path = dir.file("many.dta");
    write_dta(frame, path);
    const DataFile ours = read_dta_own(path);
    EXPECT_EQ(read_text(ours, false), read_text(read_dta_with_readstat(path), false));
    EXPECT_EQ(ours.frame.column("whole").values<int32_t>()[rows - 1], whole_last);
}

TEST(OwnDtaReader, KeepsTrailingBlanksOfTexts) {
    const DataFile file = read_dta(kIoFixtures + "blanks.dta");
    const ObjectData& tags = file.frame.column("tag").objects();
    const ObjectData& notes = file.frame.column("note").objects();
    EXPECT_EQ(tags.text(0), "a  ");
    EXPECT_EQ(tags.text(1), "  b");
    EXPECT_EQ(tags.text(3), " ");
    EXPECT_EQ(notes.text(0), std::string(2100, 'x') + "  ");
    EXPECT_EQ(notes.text(1), " y ");
}

TEST(OwnDtaReader, DamagedFilesAreErrorsWhereverTheyAreCut) {
    for (const char* name : {"people118.dta", "big119.dta", "people117.dta", "people114.dta"}) {
        const std::string bytes = file_bytes(kIoFixtures + name);
        // Release 114 has no closing tag: a cut between two value labels leaves a whole file.
        const bool closed = bytes[0] != 114;
        for (size_t cut = 0; cut < bytes.size(); cut += 7) {
            try {
                read_dta_bytes(bytes.substr(0, cut));
                if (closed) ADD_FAILURE() << name << " cut at " << cut << " was read";
            } catch (const UnexpectedError& e) {
                EXPECT_STREQ(e.type_name(), "ReadstatError") << name << " " << cut;
            }
        }
        if (!closed) continue;
        // A map that points outside the file, at a section whose tag is not where the section
        // before it ends either.
        std::string wrong = bytes;
        const size_t map = wrong.find("<map>") + 5 + 9 * 8;
        for (size_t k = 0; k < 8; ++k) wrong[map + k] = '\x7f';
        wrong[wrong.find("<data>") + 1] = 'D';
        try {
            read_dta_bytes(wrong);
            ADD_FAILURE() << name << " with a map pointing nowhere was read";
        } catch (const UnexpectedError& e) {
            EXPECT_NE(std::string(e.what()).find("expected <data>"), std::string::npos)
                << name << ": " << e.what();
        }
    }
}

// The bytes with map entry `entry` (0 for <stata_dta> ... 13 for the file's end) set to `offset`.
std::string with_map_entry(std::string bytes, size_t entry, uint64_t offset) {
    const size_t at = bytes.find("<map>") + 5 + 8 * entry;
    const bool big = bytes.find("<byteorder>MSF") != std::string::npos;
    for (size_t k = 0; k < 8; ++k)
        bytes[at + (big ? 7 - k : k)] = static_cast<char>((offset >> (8 * k)) & 0xff);
    return bytes;
}

// A release-118 file with a note added as Stata keeps notes, in a characteristic: <ch>, the
// length, the variable name and the characteristic name (129 bytes each), the text, </ch>; the
// map entries of the sections after it moved on by as many bytes.
std::string with_note(std::string bytes) {
    std::string body = std::string("_dta") + std::string(125, '\0') + "note1" +
                       std::string(124, '\0') + "checked by hand" + '\0';
    std::string record = "<ch>";
    for (size_t k = 0; k < 4; ++k) record += static_cast<char>((body.size() >> (8 * k)) & 0xff);
    record += body + "</ch>";
    bytes.insert(bytes.find("<characteristics>") + std::string("<characteristics>").size(), record);
    for (size_t entry = 9; entry <= 13; ++entry) {
        const size_t slot = bytes.find("<map>") + 5 + 8 * entry;
        uint64_t offset = 0;
        for (size_t k = 0; k < 8; ++k)
            offset |= uint64_t{static_cast<uint8_t>(bytes[slot + k])} << (8 * k);
        bytes = with_map_entry(bytes, entry, offset + record.size());
    }
    return bytes;
}

// Stata 13 writes a wrong map entry for the variable labels (0, or an offset that does not
// point at the tag): each section is taken from the map only when its tag is there, otherwise
// from where the section before it ends. The fixtures with such a map, written by pandas
// (release 117) and patched, read exactly as the untouched file; so does every release with any
// one map entry set to 0, to an offset inside another section or past the file's end.
TEST(OwnDtaReader, SectionsTheMapMisplacesAreFoundWhereTheSectionBeforeEnds) {
    const std::string untouched = read_text(read_dta(kIoFixtures + "map117.dta"), false);
    for (const char* name : {"map117_labels_zero.dta", "map117_labels_wrong.dta"})
        EXPECT_EQ(read_text(read_dta(kIoFixtures + name), false), untouched) << name;

    for (const char* name : {"map117.dta", "people117.dta", "people118.dta", "people119.dta",
                             "big119.dta", "people118.dta with a note"}) {
        const std::string file = name;
        std::string bytes = file_bytes(kIoFixtures + file.substr(0, file.find(' ')));
        if (file.ends_with(" with a note")) bytes = with_note(bytes);
        const std::string expected = read_text(read_dta_bytes(bytes), false);
        const uint64_t inside_formats = bytes.find("<formats>") + 3;
        for (size_t entry = 2; entry <= 12; ++entry)
            for (const uint64_t offset : {uint64_t{0}, inside_formats, uint64_t{1} << 40}) {
                try {
                    EXPECT_EQ(
                        read_text(read_dta_bytes(with_map_entry(bytes, entry, offset)), false),
                        expected)
                        << name << " entry " << entry << " at " << offset;
                } catch (const std::exception& e) {
                    ADD_FAILURE() << name << " entry " << entry << " at " << offset << ": "
                                  << e.what();
                }
            }
    }
}

// A file cut short is named, and where its data stop: the observation and the variable.
TEST(ReadDta, AFileCutShortIsNamedWithWhereItsDataStop) {
    ScratchDir dir;
    Frame frame;
    frame.set("id", Column(std::vector<double>(100, 1.0)));
    frame.set("x", Column(std::vector<int32_t>(100, 7)));
    const std::string whole = dir.file("whole.dta");
    write_dta(frame, whole);
    const std::string bytes = file_bytes(whole);
    const size_t data = bytes.find("<data>") + 6;  // then rows of 8 + 4 bytes
    struct Case {
        size_t length;
        std::string message;
    };
    const Case cases[] = {
        {data + 12 * 12 + 3, "the file is cut short: it ends in observation 13, variable id"},
        {data + 12 * 12 + 9, "the file is cut short: it ends in observation 13, variable x"},
        {data + 12 * 99, "the file is cut short: it ends in observation 100, variable id"},
        {data - 10, "the file is cut short: it ends before its data"},
    };
    for (const Case& c : cases) {
        const std::string cut = dir.write("cut.dta", bytes.substr(0, c.length));
        try {
            read_dta(cut);
            ADD_FAILURE() << c.length << " was read";
        } catch (const UnexpectedError& error) {
            EXPECT_STREQ(error.type_name(), "ReadstatError");
            EXPECT_EQ(std::string(error.what()), "damaged file " + cut + ": " + c.message)
                << c.length;
        }
    }
}

// A Stata number is never infinite: the writer names the column, the row and the file, and
// writes nothing.
TEST(WriteDta, AnInfiniteValueIsRefusedByColumnAndFile) {
    ScratchDir dir;
    for (Kind kind : {Kind::Float64, Kind::Float32}) {
        Frame frame;
        frame.set("fine", Column(std::vector<double>{1, 2, 3}));
        if (kind == Kind::Float64)
            frame.set("v", Column(std::vector<double>{1, 2, -INFINITY}));
        else
            frame.set("v", Column(std::vector<float>{1, 2, -INFINITY}));
        const std::string target = dir.file("out.dta");
        try {
            write_dta(frame, target);
            ADD_FAILURE() << "written";
        } catch (const UnexpectedError& error) {
            EXPECT_STREQ(error.type_name(), "ValueError");
            EXPECT_EQ(std::string(error.what()),
                      "column v holds an infinite value (observation 3), which a Stata file "
                      "cannot hold; " +
                          target + " was not written");
        }
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

// ----- values the frame cannot hold as the file's kind

// A date column's numbers (days, or milliseconds for date-times, since 1960), its format and
// resolution, in one text.
std::string date_column_text(const Column& column) {
    const Datetimes& dates = column.datetime_values();
    std::string out =
        dates.format + (dates.resolution == TimeResolution::Microseconds ? " us:" : " ns:");
    for (double x : date_numbers(dates)) out += " " + (std::isnan(x) ? "." : fmt::format("{}", x));
    return out;
}

TEST(ReadStataAndSpss, DatesOutsideTheNanosecondRangeStayDatesAndSaveBackAsTheyCame) {
    // 1583-01-01 is day -137696, 9999-12-31 day 2936549; 2020-01-02 03:04:05.5 is millisecond
    // 1893553445500 (Python's datetime arithmetic).
    const DataFile dta = read_dta(kIoFixtures + "dates_outside.dta");
    EXPECT_EQ(frame_text(dta.frame),
              "day:datetime64[ns]=1583-01-01,2000-01-01,NA,9999-12-31 "
              "moment:datetime64[ns]=1583-01-01 00:00:00.000,2020-01-02 03:04:05.500,9999-12-31 "
              "23:59:59.000,NA "
              "fine:datetime64[ns]=1990-05-17,NA,1677-09-22,2262-04-11");
    EXPECT_EQ(date_column_text(dta.frame.column("day")), "%td us: -137696 14610 . 2936549");
    EXPECT_EQ(date_column_text(dta.frame.column("moment")),
              "%tc us: -11896934400000 1893553445500 253717919999000 .");
    EXPECT_EQ(date_column_text(dta.frame.column("fine")), "%td ns: 11094 . -103098 110404");
    EXPECT_TRUE(dta.notes.empty());

    ScratchDir dir;
    write_dta(dta.frame, dir.file("again.dta"));
    const DataFile again = read_dta(dir.file("again.dta"));
    for (const char* name : {"day", "moment", "fine"})
        EXPECT_EQ(date_column_text(again.frame.column(name)),
                  date_column_text(dta.frame.column(name)))
            << name;

    // SPSS counts seconds from 1582-10-14; the same dates (PSPP writes no fraction of a second).
    const DataFile sav = read_sav(kIoFixtures + "dates_outside.sav");
    EXPECT_EQ(date_column_text(sav.frame.column("day")), "%td us: -137696 14610 . 2936549");
    EXPECT_EQ(date_column_text(sav.frame.column("moment")),
              "%tc us: -11896934400000 1893553445000 253717919999000 .");
    EXPECT_TRUE(sav.notes.empty());
}

TEST(ReadStataAndSpss, OnlyCountsBeyondAnyCalendarYearAreReadAsText) {
    const MomentScale days = stata_moment("%td");
    struct Case {
        std::vector<double> counts;
        std::string kind;
        std::vector<std::string> notes;
    };
    const std::vector<Case> cases = {
        {{0, kNaN}, "datetime64[ns]", {}},
        {{-137696, 2936547}, "datetime64[ns]", {}},
        {{1e12, 0},
         "object",
         {"(1 value of d lies beyond any year the dates can hold (290,000 years either side of "
          "1970); d is read as text)"}},
        {{1e12, -1e12, kNaN},
         "object",
         {"(2 values of d lie beyond any year the dates can hold (290,000 years either side of "
          "1970); d is read as text)"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> notes;
        const Column column = moment_column(c.counts, days, "d", "%td", notes);
        EXPECT_EQ(kind_name(column.kind()), c.kind) << c.counts[0];
        EXPECT_EQ(notes, c.notes) << c.counts[0];
    }
}

TEST(ReadStataAndSpss, TimesOfDayAreDatetimesOnTheFirstOf1960AndAreSavedAsTc) {
    const DataFile file = read_dta(kIoFixtures + "clock.dta");
    const char* expected =
        "clock:datetime64[ns]=1960-01-01 01:30:00,1960-01-01 00:00:05,NA,1960-01-01 23:59:59 "
        "brief:datetime64[ns]=1960-01-01 12:15:00,NA,1960-01-01 00:00:00,1960-01-01 08:00:00";
    EXPECT_EQ(frame_text(file.frame), expected);
    ScratchDir dir;
    write_dta(file.frame, dir.file("clock.dta"));
    EXPECT_EQ(frame_text(read_dta(dir.file("clock.dta")).frame), expected);
    // SPSS TIME variables alike (tests/io/fixtures/people.sav has one).
    Frame people = read_sav(kIoFixtures + "people.sav").frame;
    Frame dur;
    dur.set("dur", people.column("dur"));
    EXPECT_EQ(frame_text(dur), "dur:datetime64[ns]=1960-01-01 01:30:00,1960-01-01 00:00:05,NA");
}

TEST(ReadStataAndSpss, ExtendedMissingValuesKeepTheirLetterThroughReadingAndSaving) {
    const DataFile file = read_dta(kIoFixtures + "extended_missing.dta");
    EXPECT_EQ(frame_text(file.frame), "x:float64=1.5,NA,NA,NA q:float64=1.0,NA,2.0,NA");
    EXPECT_EQ(missing_letters(file.frame.column("x")), "-a.z");
    EXPECT_EQ(missing_letters(file.frame.column("q")), "-b-b");
    EXPECT_EQ(labels_text(file), " q{1:yes;2:no;'.a':refused;}");
    ScratchDir dir;
    write_dta(file.frame, dir.file("again.dta"), file.variable_labels, file.value_labels);
    const DataFile again = read_dta(dir.file("again.dta"));
    EXPECT_EQ(missing_letters(again.frame.column("x")), "-a.z");
    EXPECT_EQ(missing_letters(again.frame.column("q")), "-b-b");
    EXPECT_EQ(labels_text(again), labels_text(file));
}

TEST(ReadStataAndSpss, TextsThatAreNotUtf8AreReadAsLatin1) {
    const DataFile file = read_dta(kIoFixtures + "latin1.dta");
    EXPECT_EQ(frame_text(file.frame), "name:object=caf\u00e9,plain,Zo\u00eb n:int32=1,2,3");
    EXPECT_EQ(file.notes,
              std::vector<std::string>{"(1 text of name not valid UTF-8, read as Latin-1)"});
}

}  // namespace
}  // namespace quobel::io::stata_spss
