// The Parquet reader and writer, on files written by other producers (the shared test data,
// from the Apache Parquet project's test files) and on our own round trips.
//
// Where a file has no expected CSV beside it, expected values were read from the same file
// with DuckDB 1.5 (SELECT ... FROM read_parquet(path)), an independent reader.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/errors.h"
#include "frame/date_numbers.h"
#include "io/parquet/column_convert.h"
#include "io/parquet/encoding.h"
#include "io/parquet/metadata.h"
#include "io/parquet/pandas_metadata.h"
#include "io/parquet/parquet.h"
#include "io/parquet/reader.h"

using namespace quobel;

namespace {

// The folder comes from the QUOBEL_SHARED_TESTDATA macro, joined without checking that the file
// exists, so a wrong setting shows up as the error the reader raises for an absent file.
std::string data_file(const std::string& name) {
    return std::string(QUOBEL_SHARED_TESTDATA) + "/parquet/data/" + name;
}
std::string bad_file(const std::string& name) {
    return std::string(QUOBEL_SHARED_TESTDATA) + "/parquet/bad_data/" + name;
}

// The stream is read in binary, byte for byte. A file that cannot be opened yields an empty vector
// instead of an error, so a caller that takes offsets or remainders from the size has to rule out
// zero first.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// One CSV field: its text, and whether it was empty and unquoted (a missing value).
struct CsvField {
    // The text after unquoting: the enclosing quotes are gone and a doubled quote has become one.
    std::string text;
    bool missing = false;
};

// Splits the text in one pass, character by character, keeping the header as row 0. Commas and
// line ends inside quotes belong to the field. A file that cannot be opened gives no rows, so
// callers compare the row count with ASSERT before they touch rows[0].
std::vector<std::vector<CsvField>> read_csv(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::vector<CsvField>> rows;
    std::vector<CsvField> row;
    CsvField field;
    // quoted says whether the scan is inside quotes now; was_quoted remembers until the field ends
    // that quotes were seen. The second is what separates a quoted empty field, an empty text,
    // from nothing between two commas, a missing value.
    bool quoted = false, was_quoted = false;
    auto end_field = [&] {
        field.missing = field.text.empty() && !was_quoted;
        row.push_back(field);
        field = {};
        was_quoted = false;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote character, and the extra
            // step skips its second half. This test has to come before the closing-quote test:
            // with the two swapped, "a""b" would close after a and lose the quote in the middle.
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                field.text += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field.text += c;
            }
        } else if (c == '"') {
            quoted = was_quoted = true;
        } else if (c == ',') {
            end_field();
        } else if (c == '\n') {
            end_field();
            rows.push_back(std::move(row));
            // A moved-from vector holds an unspecified value, so it is cleared before the next row
            // is gathered in it.
            row.clear();
        } else if (c != '\r') {
            // Carriage returns outside quotes are dropped, so CRLF and LF files give the same
            // fields; inside quotes they are kept by the branch above.
            field.text += c;
        }
    }
    // Keeps a last line that has no line end. After a final newline both the row and the field are
    // empty, so no extra blank row is added and the row count stays comparable with nrows() + 1.
    if (!row.empty() || !field.text.empty()) {
        end_field();
        rows.push_back(std::move(row));
    }
    return rows;
}

// A cell as text, for comparisons with expected files: integers and floats as digits,
// missing as "<NA>".
std::string cell_text(const Column& column, size_t i) {
    // Date-times are shown as the stored count, in whatever unit the column's resolution says, not
    // as a date. An expected text such as 1235865600000000000 therefore also pins the resolution
    // to nanoseconds.
    if (column.kind() == Kind::Datetime) {
        int64_t v = column.datetime_values().values[i];
        return v == kNaT ? "<NA>" : std::to_string(v);
    }
    Cell c = column.cell(i);
    switch (c.tag) {
        case CellTag::Missing:
            return "<NA>";
        case CellTag::Text:
            return c.text;
        case CellTag::Int:
            return std::to_string(c.int_value);
        case CellTag::Bool:
            return c.bool_value ? "True" : "False";
        case CellTag::Float: {
            // NaN and a missing value give the same text, so comparisons made through this
            // function cannot tell one from the other.
            if (std::isnan(c.float_value)) return "<NA>";
            char buf[40];
            // Nine significant digits are enough to tell any two float32 values apart, which is
            // why 1.1f reads as 1.10000002. Doubles are rounded to the same nine digits, so a
            // match here is weaker than equality for them; tests that need exact doubles compare
            // the values directly.
            std::snprintf(buf, sizeof buf, "%.9g", c.float_value);
            return buf;
        }
    }
    return "";
}

// Gives at most n texts. A column shorter than that gives fewer, so the comparison fails on length
// rather than reading past the end.
std::vector<std::string> column_texts(const Frame& f, const std::string& name, size_t n) {
    std::vector<std::string> out;
    const Column& c = f.column(name);
    for (size_t i = 0; i < std::min(n, c.size()); ++i) out.push_back(cell_text(c, i));
    return out;
}

// Turns the outcome of a read into one string, type name first, so a test can check the type and
// the whole message in one comparison. A read that succeeds gives "no error", which then shows in
// the failure output. Exceptions outside the Error family are not caught and fail the test.
std::string error_of(const std::string& path) {
    try {
        read_parquet(path);
    } catch (const Error& e) {
        return std::string(e.type_name()) + ": " + e.what();
    }
    return "no error";
}

}  // namespace

// ----- files from other producers: shape, kinds and leading values

struct FileCase {
    std::string file;
    // The row count of the whole file, not the length of the list of leading values below.
    size_t rows;
    std::string column;
    // Spelled as kind_name() gives it, for example datetime64[ns].
    std::string kind;
    std::vector<std::string> first;  // the column's first values
};

// Has no members of its own: it only ties the suite to its FileCase parameter. TEST_P below
// defines the one check, and the instantiation after it supplies the cases, each of which becomes
// a separate test.
class ParquetFiles : public testing::TestWithParam<FileCase> {};

TEST_P(ParquetFiles, ReadsKindsAndValues) {
    const FileCase& c = GetParam();
    Frame f = read_parquet(data_file(c.file));
    EXPECT_EQ(f.nrows(), c.rows);
    // ASSERT rather than EXPECT, because the lines below look the column up by name and make no
    // sense without it.
    ASSERT_TRUE(f.has(c.column)) << c.column;
    EXPECT_EQ(kind_name(f.column(c.column).kind()), c.kind);
    // Compares as many leading values as the case lists. An empty list, as in the case without
    // rows, leaves the row count and the kind as the checks that count.
    EXPECT_EQ(column_texts(f, c.column, c.first.size()), c.first);
}

// Each case reads its file afresh, so several cases may name one file to look at different
// columns. The texts are in the form of cell_text: truth values as True and False, floats to nine
// digits, date-times as raw counts, and missing values or NaN as <NA>.
INSTANTIATE_TEST_SUITE_P(
    Producers, ParquetFiles,
    testing::Values(
        // Impala: PLAIN v1 pages, INT96 timestamps, unannotated byte arrays.
        FileCase{"alltypes_plain.parquet", 8, "id", "int32", {"4", "5", "6", "7", "2", "3"}},
        FileCase{"alltypes_plain.parquet", 8, "bool_col", "bool", {"True", "False", "True"}},
        FileCase{"alltypes_plain.parquet", 8, "float_col", "float32", {"0", "1.10000002"}},
        FileCase{"alltypes_plain.parquet", 8, "date_string_col", "object", {"03/01/09"}},
        // 2009-03-01 00:00:00 and 00:01:00 as nanoseconds.
        FileCase{"alltypes_plain.parquet",
                 8,
                 "timestamp_col",
                 "datetime64[ns]",
                 {"1235865600000000000", "1235865660000000000"}},
        FileCase{"alltypes_plain.snappy.parquet", 2, "bigint_col", "int64", {"0", "10"}},
        FileCase{"alltypes_dictionary.parquet", 2, "string_col", "object", {"0", "1"}},
        // INT(8) and INT(16) annotations give the narrow kinds.
        FileCase{"alltypes_tiny_pages_plain.parquet", 7300, "tinyint_col", "int8", {"2", "3"}},
        FileCase{"alltypes_tiny_pages_plain.parquet", 7300, "smallint_col", "int16", {"2"}},
        // Decimals in each physical form become numbers.
        FileCase{"int32_decimal.parquet", 24, "value", "float64", {"1", "2", "3"}},
        FileCase{"int64_decimal.parquet", 24, "value", "float64", {"1", "2"}},
        FileCase{"byte_array_decimal.parquet", 24, "value", "float64", {"1", "2"}},
        FileCase{"fixed_length_decimal.parquet", 24, "value", "float64", {"1", "2"}},
        FileCase{"fixed_length_decimal_legacy.parquet", 24, "value", "float64", {"1"}},
        // FLOAT16 values, with a missing one and NaN.
        FileCase{"float16_nonzeros_and_nans.parquet",
                 8,
                 "x",
                 "float32",
                 {"<NA>", "1", "-2", "<NA>", "0", "-1", "-0", "2"}},
        // BYTE_STREAM_SPLIT under zstd.
        FileCase{"byte_stream_split.zstd.parquet", 300, "f32", "float32", {"1.76405239"}},
        FileCase{"byte_stream_split.zstd.parquet", 300, "f64", "float64", {"-1.30652685"}},
        // RLE-encoded booleans with a missing value: the numbers 1 and 0 with missing values.
        FileCase{"rle_boolean_encoding.parquet",
                 68,
                 "datatype_boolean",
                 "float64",
                 {"1", "0", "<NA>", "1", "1", "0"}},
        // Integers with missing values become float64.
        FileCase{"sort_columns.parquet", 6, "a", "float64", {"<NA>", "2", "1", "<NA>"}},
        // Codecs: gzip in two members, LZ4 raw, LZ4 with and without Hadoop's framing.
        FileCase{"concatenated_gzip_members.parquet", 513, "long_col", "int64", {"1", "2", "3"}},
        FileCase{"lz4_raw_compressed.parquet", 4, "c1", "object", {"abc", "def", "abc", "def"}},
        FileCase{"hadoop_lz4_compressed.parquet", 4, "v11", "float64", {"42", "7.7", "42.125"}},
        FileCase{"non_hadoop_lz4_compressed.parquet", 4, "c0", "int64", {"1593604800"}},
        FileCase{"lz4_raw_compressed_larger.parquet",
                 10000,
                 "a",
                 "object",
                 {"c7ce6bef-d5b0-4863-b199-8ea8c7fb117b"}},
        // Dictionary pages (v1 PLAIN_DICTIONARY and v2 RLE_DICTIONARY) and a dictionary page
        // whose offset is recorded as zero.
        FileCase{"rle-dict-snappy-checksum.parquet",
                 1000,
                 "binary_field",
                 "object",
                 {"c95e263a-f5d4-401f-8107-5ca7146a1f98"}},
        FileCase{"plain-dict-uncompressed-checksum.parquet", 1000, "long_field", "int64", {"0"}},
        FileCase{"dict-page-offset-zero.parquet", 39, "l_partkey", "int32", {"1552", "1552"}},
        // A v2 page whose values are all missing, its empty body compressed with zstd.
        FileCase{"page_v2_empty_compressed.parquet", 10, "integer_column", "float64", {"<NA>"}},
        // A logical type this reader does not know is read by its physical type.
        FileCase{"unknown-logical-type.parquet",
                 3,
                 "column with unknown type",
                 "object",
                 {"unknown string 1", "unknown string 2"}},
        // Raw bytes that are not text (here 0x00 to 0x0b) read as their hexadecimal digits.
        FileCase{"binary.parquet", 12, "foo", "object", {"00", "01", "02"}},
        // No rows at all.
        FileCase{"column_chunk_key_value_metadata.parquet", 0, "column1", "int32", {}},
        // Page checksums are not verified, so a bad one still reads.
        FileCase{"datapage_v1-corrupt-checksum.parquet", 5120, "a", "int32", {"50462976"}}));

// ----- files with the values their producer wrote beside them

TEST(ParquetExpected, DeltaBinaryPackedMatchesItsCsv) {
    Frame f = read_parquet(data_file("delta_binary_packed.parquet"));
    auto rows = read_csv(data_file("delta_binary_packed_expect.csv"));
    // The CSV has a header line, so it holds one row more than the frame, and frame row r is
    // compared with rows[r + 1]. Both sizes are asserted first because the loops index the CSV by
    // the frame's dimensions.
    ASSERT_EQ(f.nrows() + 1, rows.size());
    ASSERT_EQ(f.ncols(), rows[0].size());
    for (size_t c = 0; c < f.ncols(); ++c) {
        EXPECT_EQ(f.name(c), rows[0][c].text);
        // The field's text is compared as it stands, without looking at its missing flag. A
        // missing cell would read <NA> against an empty text and fail; the next test maps such
        // fields explicitly.
        for (size_t r = 0; r < f.nrows(); ++r)
            ASSERT_EQ(cell_text(f.column(c), r), rows[r + 1][c].text) << f.name(c) << " row " << r;
    }
}

TEST(ParquetExpected, DeltaByteArrayAndRequiredColumnsMatchTheirCsv) {
    // Both pairs follow one naming scheme, so the file and its expected values are derived from
    // the same stem, which also labels the failures.
    for (std::string name : {"delta_byte_array", "delta_encoding_required_column"}) {
        Frame f = read_parquet(data_file(name + ".parquet"));
        auto rows = read_csv(data_file(name + "_expect.csv"));
        ASSERT_EQ(f.nrows() + 1, rows.size()) << name;
        ASSERT_EQ(f.ncols(), rows[0].size()) << name;
        for (size_t c = 0; c < f.ncols(); ++c)
            for (size_t r = 0; r < f.nrows(); ++r) {
                // An unquoted empty field means missing and is expected as <NA>, while a quoted
                // empty field is expected as an empty text. The distinction read_csv keeps is used
                // here.
                const CsvField& want = rows[r + 1][c];
                ASSERT_EQ(cell_text(f.column(c), r), want.missing ? "<NA>" : want.text)
                    << name << " " << f.name(c) << " row " << r;
            }
    }
}

TEST(ParquetExpected, DeltaLengthByteArray) {
    Frame f = read_parquet(data_file("delta_length_byte_array.parquet"));
    ASSERT_EQ(f.nrows(), 1000u);
    EXPECT_EQ(column_texts(f, "FRUIT", 3),
              (std::vector<std::string>{"apple_banana_mango0", "apple_banana_mango1",
                                        "apple_banana_mango4"}));
}

// ----- failures: damaged files, values out of range

TEST(ParquetErrors, DamagedFilesFailWithAMessage) {
    // The Apache project's reproducers of broken files: each fails cleanly.
    for (std::string file :
         {"ARROW-GH-41317.parquet", "ARROW-GH-41321.parquet", "ARROW-RS-GH-6229-DICTHEADER.parquet",
          "ARROW-RS-GH-6229-LEVELS.parquet", "PARQUET-1481.parquet"}) {
        // The catch names UnexpectedError, so a different exception type escapes the loop and
        // fails the test. A file that is read without complaint is reported by name, and the loop
        // goes on to the rest.
        try {
            read_parquet(bad_file(file));
            ADD_FAILURE() << file << " was read";
        } catch (const UnexpectedError& e) {
            EXPECT_FALSE(std::string(e.what()).empty()) << file;
        }
    }
    // For this one the type and the full wording are fixed as well; the loop above asks only for
    // some message.
    EXPECT_EQ(error_of(bad_file("PARQUET-1481.parquet")),
              "ArrowInvalid: Couldn't deserialize thrift: unknown physical type");
}

TEST(ParquetErrors, DictionaryIndicesOfBitWidthZeroAllPointAtTheFirstValue) {
    // Listed with the broken files, but valid: every index is 0 (DuckDB reads the same).
    Frame f = read_parquet(bad_file("ARROW-GH-43605.parquet"));
    // The row count is asserted first because all_of is true for an empty vector: without it, a
    // reader that returned no rows would pass the check below.
    ASSERT_EQ(f.nrows(), 21186u);
    const auto& v = f.column("min_fl").values<int32_t>();
    // With zero bits per index the index data carries no information, so each row has to resolve
    // to entry 0 of the dictionary, whose value here is 0.
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](int32_t x) { return x == 0; }));
}

// Builds the decoded values by hand and calls to_column directly, so no file is needed to reach
// dates this far out.
TEST(ParquetRead, Int96TimestampsBeyondTheNanosecondRangeAreKeptInMicroseconds) {
    parquet::SchemaElement element;
    element.name = "stamp";
    element.type = parquet::PhysicalType::Int96;
    parquet::LeafColumn leaf;
    // The leaf keeps a pointer to the schema element, so the element is declared first and has to
    // outlive it.
    leaf.element = &element;
    leaf.type = parquet::PhysicalType::Int96;
    // Packs an INT96 timestamp: eight bytes of nanoseconds within the day, then four bytes of
    // Julian day number. The copies take the machine's own byte order, which matches the format's
    // little-endian order on a little-endian machine.
    auto stamp = [](int32_t julian_day, int64_t nanos) {
        parquet::Int96 v{};
        std::memcpy(v.bytes.data(), &nanos, 8);
        std::memcpy(v.bytes.data() + 8, &julian_day, 4);
        return v;
    };
    // Julian day 2440588 is 1970-01-01; 5373484 is 9999-12-31.
    parquet::ColumnValues values;
    // Two stored values serve three rows, because a missing row has no stored value. The valid
    // flags 1, 0, 1 send the first to row 0 and the second to row 2. Their times of day are 1.5
    // seconds and one hour, which gives 00:00:01.500 and 01:00:00.000 below.
    values.values = std::vector<parquet::Int96>{stamp(2440588, 1'500'000'000),
                                                stamp(5373484, 3'600'000'000'000)};
    values.rows = 3;
    values.any_missing = true;
    values.valid = {1, 0, 1};
    const Column column = parquet::to_column(values, leaf);
    // A signed 64-bit count of nanoseconds from 1970 ends in the year 2262, so 9999 does not fit.
    // The resolution belongs to the column, not to the value, so the one far date moves the 1970
    // value to microseconds as well.
    EXPECT_EQ(column.datetime_values().resolution, TimeResolution::Microseconds);
    EXPECT_EQ(moment_texts(column.datetime_values()),
              (std::vector<std::string>{"1970-01-01 00:00:01.500", "NaT", "9999-12-31 01:00:00.000"}));
}

TEST(ParquetErrors, AnInt96TimestampBeyondAnyYearIsRefusedByName) {
    // Its last value is damaged beyond the reach of any calendar (DuckDB wraps it around).
    EXPECT_EQ(error_of(data_file("int96_from_spark.parquet")),
              "ArrowInvalid: column a holds an INT96 timestamp beyond any year a date can hold "
              "(observation 6)");
}

TEST(ParquetErrors, NotAParquetFile) {
    namespace fs = std::filesystem;
    // The process number keeps test processes that run at the same time out of each other's
    // folder.
    fs::path dir = fs::temp_directory_path() / ("quobel_parquet_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Returns the path so that a call can sit inside error_of. The stream is a temporary,
    // destroyed at the end of its statement, so the bytes are flushed and the file is closed
    // before the path is handed to the reader.
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    // The eight bytes are the footer length and the closing magic, four each. Being shorter than
    // that is checked before any of the end is looked at.
    EXPECT_EQ(error_of(write("empty.parquet", "")),
              "ArrowInvalid: Parquet file size is 0 bytes, smaller than the minimum file footer (8 "
              "bytes)");
    // This text is longer than eight bytes, so it passes the size check and fails at the next one,
    // the magic at the end.
    EXPECT_EQ(error_of(write("text.parquet", "id,name\n1,Ann\n2,Bob\n")),
              "ArrowInvalid: Parquet magic bytes not found in footer. Either the file is corrupted "
              "or this is not a parquet file.");
    // Both magics are right and the length between them is wrong: ff ff ff 7f, read little-endian,
    // is 0x7fffffff or 2147483647, far beyond the 12 bytes present. The announced length has to be
    // compared with the file size before it is used as an offset.
    EXPECT_EQ(error_of(write("huge_footer.parquet", std::string("PAR1\xff\xff\xff\x7fPAR1", 12))),
              "ArrowInvalid: Parquet file size is 12 bytes, smaller than the size reported by "
              "footer's (2147483647bytes)");
    EXPECT_EQ(error_of((dir / "absent.parquet").string()),
              "FileNotFoundError: [Errno 2] No such file or directory: '" +
                  (dir / "absent.parquet").string() + "'");
    // rfind with start position 0 can match only at the beginning, so this is a starts-with test;
    // the rest of the message is left open.
    EXPECT_EQ(error_of(dir.string()).rfind("IsADirectoryError: [Errno 21]", 0), 0u);
    // A pipe named like a data file is refused at once rather than waited on.
    std::string pipe = (dir / "pipe.parquet").string();
    // Opening a pipe for reading normally blocks until a writer appears, and none does here. A
    // reader that opened the path before checking its type would hang this test instead of failing
    // it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(error_of(pipe), "OSError: '" + pipe + "' is not a regular file");
    fs::remove_all(dir);
}

// Damaged copies of real files (bytes overwritten, the file cut short) must fail with an
// error or read; never crash. Run under a sanitizer, this finds unchecked lengths.
TEST(ParquetErrors, MutatedFilesNeverCrash) {
    // The seed is fixed and the sequence of mt19937 is laid down by the C++ standard, so a failing
    // trial comes up again on the next run.
    std::mt19937 random(20240611);
    for (std::string name :
         {"alltypes_plain.parquet", "delta_byte_array.parquet", "datapage_v2.snappy.parquet",
          "rle-dict-snappy-checksum.parquet", "byte_stream_split.zstd.parquet",
          "delta_binary_packed.parquet", "fixed_length_decimal.parquet",
          "rle_boolean_encoding.parquet", "lz4_raw_compressed.parquet",
          "concatenated_gzip_members.parquet", "hadoop_lz4_compressed.parquet"}) {
        std::vector<uint8_t> original = file_bytes(data_file(name));
        // An empty vector would make the remainder below a division by zero, so a file that could
        // not be loaded stops the test here.
        ASSERT_FALSE(original.empty()) << name;
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<uint8_t> bytes = original;
            int changes = 1 + static_cast<int>(random() % 4);
            // One to four bytes are overwritten. A position can come up twice and a new byte can
            // equal the old one, so a trial may leave the file as it was; that is one reason why a
            // successful read is accepted.
            for (int k = 0; k < changes; ++k) bytes[random() % bytes.size()] = random() & 0xff;
            // Every tenth trial also cuts the end off, by at least one byte and at most half the
            // size. For 1000 bytes the cut is 1 to 500, so at least 500 remain.
            if (trial % 10 == 0) bytes.resize(bytes.size() - 1 - random() % (bytes.size() / 2));
            // Only Error is swallowed. A failed allocation or an out-of-range exception from the
            // standard library passes through and fails the test, so a length taken from the
            // damaged bytes without a check shows up even without a sanitizer.
            try {
                parquet::read_parquet_bytes(bytes.data(), bytes.size());
            } catch (const Error&) {
            }
        }
    }
}

// ----- the texts of values that pandas holds as Python objects

TEST(ParquetValueTexts, DecimalsAsPythonPrintsThem) {
    // Writes the number as eight big-endian two's complement bytes, the form decimal_text takes.
    // Step i = 0 puts the lowest byte at position 7, so -5 becomes seven ff bytes and fb. The cast
    // to unsigned makes the shift independent of the sign.
    auto be = [](int64_t v) {
        std::string s(8, '\0');
        for (int i = 0; i < 8; ++i)
            s[7 - i] = static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
        return s;
    };
    // str(Decimal("<unscaled>E-<scale>")) in Python 3.11 (built from the digits, unrounded).
    struct Case {
        int64_t unscaled;
        // The number of decimal digits after the point. A negative scale adds zeros instead: 15
        // with scale -2 is 1500, which Python prints as 1.5E+3.
        int32_t scale;
        std::string text;
    };
    // The cases sit on both sides of Python's switch to exponents, which comes when the leading
    // digit falls below the sixth decimal place: 1 with scale 6 stays 0.000001, with scale 7 it
    // becomes 1E-7. Zero keeps its scale, as 0.00 or 0E-8. INT64_MIN is there because its
    // magnitude does not fit in a signed 64-bit integer.
    for (const Case& c : std::vector<Case>{{100, 2, "1.00"},
                                           {-5, 2, "-0.05"},
                                           {0, 2, "0.00"},
                                           {123456, 0, "123456"},
                                           {1, 6, "0.000001"},
                                           {1, 7, "1E-7"},
                                           {0, 8, "0E-8"},
                                           {-12345, 9, "-0.000012345"},
                                           {15, -2, "1.5E+3"},
                                           {INT64_MIN, 0, "-9223372036854775808"}})
        EXPECT_EQ(parquet::decimal_text(be(c.unscaled), c.scale), c.text) << c.unscaled;
    // A 16-byte value: 2**100.
    std::string big(16, '\0');
    // Byte 3 of 16 has twelve bytes after it, which is 96 bits, and 0x10 is 2 to the 4th, so
    // together they make 2 to the 100th. The value needs more than 64 bits, so the digits have to
    // come from wider arithmetic.
    big[3] = 0x10;
    EXPECT_EQ(parquet::decimal_text(big, 0), "1267650600228229401496703205376");
}

TEST(ParquetValueTexts, DatesAndTimesAsPythonPrintsThem) {
    EXPECT_EQ(parquet::date_text(0), "1970-01-01");
    // Dates are day counts from 1970-01-01, and a negative count has to step back over the year
    // boundary.
    EXPECT_EQ(parquet::date_text(-1), "1969-12-31");
    EXPECT_EQ(parquet::date_text(18321), "2020-02-29");
    EXPECT_EQ(parquet::date_text(2932896), "9999-12-31");
    EXPECT_EQ(parquet::time_text(0, parquet::TimeUnit::Millis), "00:00:00");
    // 45296789 ms is 45296 s and 789 ms, and 45296 is 12 * 3600 + 34 * 60 + 56. A fraction is
    // printed with six digits whatever the unit; a time on the whole second, like the one above,
    // has none.
    EXPECT_EQ(parquet::time_text(45296789, parquet::TimeUnit::Millis), "12:34:56.789000");
    EXPECT_EQ(parquet::time_text(45296000001LL, parquet::TimeUnit::Micros), "12:34:56.000001");
    // The last three digits of the nanoseconds are cut off, not rounded. Rounding .999999999 up
    // would give 24:00:00, which is no time of day.
    EXPECT_EQ(parquet::time_text(86399999999999LL, parquet::TimeUnit::Nanos), "23:59:59.999999");
}

// ----- the level and value encodings

TEST(ParquetEncoding, RleRoundTripsRunsAndLiterals) {
    // The inputs go from nothing at all through a single value and one long run to mixtures where
    // a run begins or ends partway, so the encoder has to change between repeated runs and literal
    // groups.
    std::vector<std::vector<uint32_t>> inputs = {
        {},
        {1},
        std::vector<uint32_t>(1000, 1),
        {0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1},
        {5, 5, 5, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 1, 2, 3},
    };
    std::vector<uint32_t> mixed;
    // Each seventh value is 3, so at most six equal values stand in a row, while the values
    // between change from 0 to 1 and back every hundred. The result is a long stretch without long
    // runs.
    for (uint32_t i = 0; i < 3000; ++i) mixed.push_back(i % 7 == 0 ? 3 : (i / 100) % 2);
    inputs.push_back(mixed);
    // Literal groups of wide values (dictionary codes of many distinct texts).
    for (uint32_t top : {1000u, 1u << 20, 0x7fffffffu, 0xffffffffu}) {
        std::vector<uint32_t> wide;
        // The remainder is taken before the subtraction and is at most top / 2, so the values stay
        // in the upper half of the range and cannot wrap. For 1000 they lie between 500 and 1000
        // and need up to 10 bits; the other tops need 21, 31 and 32. The count 77 is no multiple
        // of eight, so the last literal group is only partly filled.
        for (uint32_t i = 0; i < 77; ++i) wide.push_back(top - i * 13 % (top / 2 + 1));
        inputs.push_back(wide);
    }
    for (const auto& in : inputs) {
        uint32_t max = 0;
        for (uint32_t v : in) max = std::max(max, v);
        // The width follows the largest value, as a dictionary's codes would have it. The empty
        // input has a maximum of 0, and the lower bound keeps its width at 1.
        int width = std::max(1, parquet::bit_width_for(max));
        std::vector<uint8_t> bytes;
        parquet::encode_rle(in.data(), in.size(), width, bytes);
        // The decoder is told how many values to produce: a literal group carries eight slots, so
        // the bytes alone do not say where the real values end.
        std::vector<uint32_t> out(in.size());
        parquet::RleDecoder(bytes.data(), bytes.size(), width).decode(out.data(), out.size());
        EXPECT_EQ(out, in);
    }
}

TEST(ParquetEncoding, RleRefusesToReadPastItsData) {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> in(10, 1);
    parquet::encode_rle(in.data(), in.size(), 1, bytes);
    // One more value is asked for than was encoded; the decoder has to throw rather than repeat
    // the last value or read on.
    std::vector<uint32_t> out(11);
    EXPECT_THROW(parquet::RleDecoder(bytes.data(), bytes.size(), 1).decode(out.data(), 11),
                 UnexpectedError);
    // Values are decoded into 32-bit integers, so a width of 33 is refused by the constructor,
    // before anything is decoded.
    EXPECT_THROW(parquet::RleDecoder(bytes.data(), bytes.size(), 33), UnexpectedError);
}

TEST(ParquetEncoding, DeltaBinaryPackedRefusesBrokenHeaders) {
    // block size 100 (not a multiple of 128), 4 miniblocks, 2 values, first value 1.
    std::vector<uint8_t> bad_block = {100, 4, 2, 2};
    // Shared by the three calls and never inspected, since each of them has to throw. The last
    // argument of the calls is the number of values the page holds.
    std::vector<int64_t> out;
    EXPECT_THROW(parquet::decode_delta_binary_packed(bad_block.data(), bad_block.size(), out, 2),
                 UnexpectedError);
    // A valid header announcing more values than the page holds.
    std::vector<uint8_t> too_many = {0x80, 0x01, 4, 200, 0x01, 2};
    EXPECT_THROW(parquet::decode_delta_binary_packed(too_many.data(), too_many.size(), out, 10),
                 UnexpectedError);
    // A block whose bit-packed values are missing.
    std::vector<uint8_t> cut = {0x80, 0x01, 4, 3, 2, 0, 8, 8, 8, 8};
    EXPECT_THROW(parquet::decode_delta_binary_packed(cut.data(), cut.size(), out, 3),
                 UnexpectedError);
}

// ----- files written by DuckDB (tests/io/parquet/README.md says how)

namespace {

// The files live in the project's own test data, under a different macro from the shared Parquet
// data used above.
std::string own_file(const std::string& name) {
    return std::string(QUOBEL_TEST_DATA) + "/io/parquet/" + name;
}

// The fixtures the transcripts read too (tests/fixtures/make_parquet_fixtures.mjs).
std::string shared_fixture(const std::string& name) {
    // Takes its files from the fixtures folder, so these tests and the transcripts check the same
    // bytes.
    return std::string(QUOBEL_TEST_DATA) + "/fixtures/" + name;
}

}  // namespace

TEST(ParquetDuckdb, LogicalTypesBecomeThePandasKinds) {
    Frame f = read_parquet(own_file("duckdb_types.parquet"));
    ASSERT_EQ(f.nrows(), 3u);
    struct Want {
        // Column name, expected kind and the texts of its three rows, in the order the
        // initialisers below give them.
        std::string column, kind;
        std::vector<std::string> values;
    };
    for (const Want& w : std::vector<Want>{
             // 2020-02-29 and 1969-12-31 as nanoseconds.
             {"d", "datetime64[ns]", {"1582934400000000000", "<NA>", "-86400000000000"}},
             // 12:34:56.789 and 00:00:00 on 1960-01-01 as nanoseconds.
             {"t", "datetime64[ns]", {"-315573903211000000", "<NA>", "-315619200000000000"}},
             // 2009-03-01 00:01:02.5 and 1999-12-31 23:59:59.000001 UTC as nanoseconds.
             {"ts", "datetime64[ns]", {"1235865662500000000", "<NA>", "0"}},
             {"tstz", "datetime64[ns]", {"1577836800000000000", "<NA>", "946684799000001000"}},
             {"dec", "float64", {"12.345", "<NA>", "-0.001"}},
             {"u8", "float64", {"200", "<NA>", "0"}},
             {"u64", "float64", {"1.84467441e+19", "<NA>", "1"}},
             {"i8", "float64", {"-5", "<NA>", "127"}},
             {"s", "object", {"ann", "<NA>", ""}},
             {"b", "float64", {"1", "<NA>", "0"}},
             {"big", "float64", {"-1.5", "<NA>", "1.23456789e+17"}}}) {
        // The second row is missing in each column listed. NumPy's integer and boolean kinds have
        // no missing value, so those columns come out as float64, whatever their width in the
        // file. The largest 64-bit unsigned number is then a rounded double, shown as
        // 1.84467441e+19.
        EXPECT_EQ(kind_name(f.column(w.column).kind()), w.kind) << w.column;
        EXPECT_EQ(column_texts(f, w.column, 3), w.values) << w.column;
    }
    // The three columns have the same kind, datetime64[ns], so the kind no longer tells a date or
    // a time of day from a full date-time. The format carries that difference, and a plain
    // timestamp has none.
    EXPECT_EQ(f.column("d").datetime_values().format, "%td");
    EXPECT_EQ(f.column("t").datetime_values().format, "%tcHH:MM:SS");
    EXPECT_EQ(f.column("ts").datetime_values().format, "");
}

TEST(ParquetDuckdb, DatesTimesDecimalsAndTruthValuesWithMissingOnesKeepTheirKind) {
    // Written by DuckDB (tests/fixtures/make_parquet_fixtures.mjs); the values as DuckDB reads
    // them back.
    std::vector<std::string> notes;
    // The optional second argument collects remarks about values that were read but changed on the
    // way. They are compared as a whole list, so an additional or reordered note fails too.
    Frame f = read_parquet(shared_fixture("duckdb_booleans_dates.parquet"), &notes);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "(tstz holds times in a time zone: read as UTC date-times)",
                         "(wide holds decimals with more digits than a double keeps; they are "
                         "read as the nearest double)"}));
    // Dates are compared as the text they display, which does not depend on the column's
    // resolution; the resolution is checked separately.
    auto dates = [&](const std::string& name) { return moment_texts(f.column(name).datetime_values()); };
    auto numbers = [&](const std::string& name) {
        return date_numbers(f.column(name).datetime_values());
    };
    EXPECT_EQ(kind_name(f.column("flag").kind()), "float64");
    EXPECT_EQ(column_texts(f, "flag", 4), (std::vector<std::string>{"1", "<NA>", "0", "1"}));
    // Dates beyond the nanoseconds' range stay dates (microseconds), day numbers from 1960.
    EXPECT_EQ(dates("d"),
              (std::vector<std::string>{"2020-02-29", "9999-12-31", "1583-01-01", "NaT"}));
    // The years 1583 and 9999 both lie outside what nanoseconds can count, so the column holds
    // microseconds, including the 2020 date that would have fitted.
    EXPECT_EQ(f.column("d").datetime_values().resolution, TimeResolution::Microseconds);
    // 9999-12-31 is day 2932896 from 1970, and 1960 to 1970 adds 3653 days (ten years with three
    // leap days), which makes 2936549.
    EXPECT_EQ(numbers("d")[1], 2936549);
    EXPECT_EQ(numbers("d")[2], -137696);
    // A time of day is placed on 1960-01-01. The decimals are a matter for the column: one value
    // with .250 gives the others .000, while the tstz column below has no fractions and shows
    // none.
    EXPECT_EQ(dates("t"), (std::vector<std::string>{"1960-01-01 12:34:56.000",
                                                    "NaT", "1960-01-01 00:00:00.250",
                                                    "1960-01-01 23:59:59.000"}));
    EXPECT_EQ(dates("ts"),
              (std::vector<std::string>{"2009-03-01 00:01:02.500", "9999-12-31 23:59:59.000",
                                        "1583-01-01 00:00:00.000", "NaT"}));
    // 12:00 at +02 is 10:00 UTC.
    EXPECT_EQ(dates("tstz"), (std::vector<std::string>{"2020-01-01 10:00:00", "NaT",
                                                       "1999-12-31 23:00:00", "NaT"}));
    EXPECT_EQ(column_texts(f, "price", 4),
              (std::vector<std::string>{"12.345", "<NA>", "-0.001", "100"}));
    // Nine digits are shown, so this check does not reveal the digits lost in the conversion to
    // double; the note checked above is what reports them.
    EXPECT_EQ(column_texts(f, "wide", 4),
              (std::vector<std::string>{"0.1", "1.23456789e+17", "<NA>", "-2.5"}));
}

TEST(ParquetDuckdb, V2PagesWithDeltaDictionaryAndByteStreamSplitOverRowGroups) {
    // The file spans several row groups, and the expected value of each row follows from its
    // number, so a page or group joined in the wrong place shows at its first row.
    Frame f = read_parquet(own_file("duckdb_v2_zstd.parquet"));
    ASSERT_EQ(f.nrows(), 5000u);
    EXPECT_EQ(f.column("id").kind(), Kind::Int32);
    // The column holds whole numbers with each seventh one missing, hence float64 and not int64.
    EXPECT_EQ(f.column("big").kind(), Kind::Float64);
    EXPECT_EQ(f.column("flag").kind(), Kind::Bool);
    for (size_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(f.column("id").values<int32_t>()[i], static_cast<int32_t>(i));
        // The largest product, 4999 * 1000003, is about 5 billion and far below 2 to the 53rd.
        // Doubles hold such integers exactly, so plain equality is a fair test.
        double big = f.column("big").values<double>()[i];
        if (i % 7 == 0)
            ASSERT_TRUE(std::isnan(big)) << i;
        else
            ASSERT_EQ(big, static_cast<double>(i) * 1000003) << i;
        const ObjectData& names = f.column("name").objects();
        if (i % 5 == 0)
            ASSERT_TRUE(names.is_missing(i)) << i;
        else
            ASSERT_EQ(names.text(i), "name" + std::to_string(i % 37)) << i;
        // Division by 8 is exact in binary, so no tolerance is needed here either.
        ASSERT_EQ(f.column("x").values<double>()[i], static_cast<double>(i) / 8.0);
        ASSERT_EQ(f.column("flag").bool_values().values[i], i % 3 == 0 ? 1 : 0);
    }
}

TEST(ParquetDuckdb, PandasMetadataDropsIndexColumnsAndRestoresCategories) {
    // The file's "pandas" key: {"index_columns": ["__index_level_0__"], "columns": [{"name":
    // "grade", "field_name": "grade", "pandas_type": "categorical", "numpy_type": "int8",
    // "metadata": {"num_categories": 3, "ordered": true}}, ...]}.
    Frame f = read_parquet(own_file("duckdb_pandas_metadata.parquet"));
    // The index column is in the file and named in its metadata, but does not appear among the
    // frame's columns.
    EXPECT_EQ(f.names(), (std::vector<std::string>{"grade", "n"}));
    const CategoryData& grade = f.column("grade").category_data();
    // The categories keep the order of the file, which is not alphabetical. That order is also
    // what the codes count in, so sorting the list would change what each row means.
    EXPECT_EQ(grade.categories->objects().texts(),
              (std::vector<std::string>{"low", "high", "mid"}));
    // Codes are positions in the category list and -1 marks a missing value: the rows read low,
    // high, missing, mid, low.
    EXPECT_EQ(grade.codes, (std::vector<int32_t>{0, 1, -1, 2, 0}));
    EXPECT_TRUE(grade.ordered);
}

// ----- writing

namespace {

// A folder that lives as long as the object. The destructor also runs when an ASSERT leaves the
// test early, so failed tests leave nothing behind.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // The process number separates processes, and the object's address separates two folders
        // in use at once within one process.
        path = std::filesystem::temp_directory_path() /
               ("quobel_parquet_write_" + std::to_string(::getpid()) + "_" +
                std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    // Counts the direct entries, without descending into folders. Tests use it to show that a
    // write, finished or refused, left no temporary file beside its target.
    size_t entries() const {
        size_t n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(path)) ++n;
        return n;
    }
};

// Builds an object column cell by cell, so that one column can mix types and missing values.
ObjectData cells(const std::vector<Cell>& list) {
    ObjectData out;
    for (const Cell& c : list) out.push(c);
    return out;
}

// Every kind the dataset holds, with missing values where the kind has them.
Frame every_kind() {
    // The columns are found by position as well as by name: the metadata test lists its expected
    // types in this order and takes number 13 to be "cat". A new column belongs at the end, with
    // the expectations there and in the read-back test extended. Each column has four rows.
    Frame f;
    f.set("b", Column::bools({1, 0, 1, 1}));
    f.set("i8", Column(std::vector<int8_t>{1, -128, 3, 127}));
    f.set("i16", Column(std::vector<int16_t>{100, -200, 32767, 400}));
    // INT32_MIN, INT64_MAX and the ends of int8 are ordinary values, so none of them may double as
    // a mark for missing.
    f.set("i32", Column(std::vector<int32_t>{1, 2, INT32_MIN, -4}));
    f.set("i64", Column(std::vector<int64_t>{int64_t{1} << 40, 2, INT64_MAX, -4}));
    f.set("f32", Column(std::vector<float>{1.5f, std::nanf(""), 3, -0.25f}));
    f.set("f64", Column(std::vector<double>{0.1, kNaN, -3e300, 4}));
    // The value -1 is one nanosecond before 1970 and a real moment; only kNaT is missing.
    f.set("dt", Column::datetimes({0, kNaT, 1235865600000000000LL, -1}));
    // An empty text and a missing one stand in the same column and have to stay apart. The
    // accented letter takes two bytes in UTF-8.
    f.set("s", Column(cells({Cell::of_text("a"), Cell::missing(),
                             Cell::of_text("h\xc3\xa9llo \"q\""), Cell::of_text("")})));
    f.set("ob", Column(cells({Cell::of_bool(true), Cell::missing(), Cell::of_bool(false),
                              Cell::missing()})));
    f.set("oi",
          Column(cells({Cell::of_int(7), Cell::missing(), Cell::of_int(-9), Cell::of_int(1)})));
    // Whole numbers beside a fraction, with NaN in place of a missing value: the column can be
    // stored as a number only as float64.
    f.set("of", Column(cells({Cell::of_int(7), Cell::of_float(2.5), Cell::of_float(kNaN),
                              Cell::of_int(1)})));
    f.set("none", Column::of_kind(Kind::Object, 4));
    // The third category is used by no row, which shows whether the writer stores the list itself
    // or just the values that occur.
    f.set("cat", Column::category({0, 1, -1, 0},
                                  Column(std::vector<std::string>{"lo", "hi", "unused"}), true));
    // Categories need not be texts. The first code is 1, so the column begins with 20, and a
    // mix-up of codes and values would show.
    f.set("icat", Column::category({1, 1, 0, -1}, Column(std::vector<int64_t>{10, 20})));
    return f;
}

}  // namespace

TEST(ParquetDuckdb, TextsThatAreNotUtf8AreReadAsWindows1252) {
    // DuckDB refuses this file ("value ... is not valid UTF8"); pandas' engines read it as
    // text decoded one way or another. Windows-1252 keeps every byte as a letter, so what is
    // read can be saved again.
    std::vector<std::string> notes;
    Frame f = read_parquet(shared_fixture("duckdb_latin1.parquet"), &notes);
    // The expected texts are UTF-8: the accented letter is one byte in Windows-1252 and two here,
    // and the dash, also a single byte there, takes three.
    EXPECT_EQ(column_texts(f, "restaurant", 4),
              (std::vector<std::string>{"Coco Pazzo Caf\xc3\xa9", "Le Bernardin", "<NA>",
                                        "Caf\xc3\xa9 de la Paix \xe2\x80\x93- Co"}));
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "(2 texts of restaurant not valid UTF-8, read as Windows-1252)"}));
    TempDir dir;
    write_parquet(f, dir.file("again.parquet"));
    std::vector<std::string> again;
    // The second read has to give the same texts and no note, because what was written is now
    // valid UTF-8 and no longer needs the fallback.
    EXPECT_EQ(column_texts(read_parquet(dir.file("again.parquet"), &again), "restaurant", 4),
              column_texts(f, "restaurant", 4));
    EXPECT_TRUE(again.empty());
}

TEST(ParquetWrite, EveryKindReadsBackAsPandasWouldReadIt) {
    TempDir dir;
    write_parquet(every_kind(), dir.file("all.parquet"));
    Frame back = read_parquet(dir.file("all.parquet"));
    struct Want {
        std::string column, kind;
        std::vector<std::string> values;
    };
    // The texts come from cell_text, so integers are compared digit for digit, which matters for
    // the largest int64. For a category column the text is the category's value, not its code.
    for (const Want& w :
         std::vector<Want>{{"b", "bool", {"True", "False", "True", "True"}},
                           {"i8", "int8", {"1", "-128", "3", "127"}},
                           {"i16", "int16", {"100", "-200", "32767", "400"}},
                           {"i32", "int32", {"1", "2", "-2147483648", "-4"}},
                           {"i64", "int64", {"1099511627776", "2", "9223372036854775807", "-4"}},
                           {"f32", "float32", {"1.5", "<NA>", "3", "-0.25"}},
                           {"f64", "float64", {"0.1", "<NA>", "-3e+300", "4"}},
                           {"dt", "datetime64[ns]", {"0", "<NA>", "1235865600000000000", "-1"}},
                           {"s", "object", {"a", "<NA>", "h\xc3\xa9llo \"q\"", ""}},
                           // Booleans with missing values are stored as BOOLEAN and read back
                           // as the numbers 1 and 0.
                           {"ob", "float64", {"1", "<NA>", "0", "<NA>"}},
                           // An object column of integers is stored as int64; with a missing value
                           // pandas reads it back as float64.
                           {"oi", "float64", {"7", "<NA>", "-9", "1"}},
                           {"of", "float64", {"7", "2.5", "<NA>", "1"}},
                           {"none", "object", {"<NA>", "<NA>", "<NA>", "<NA>"}},
                           {"cat", "category", {"lo", "hi", "<NA>", "lo"}},
                           {"icat", "category", {"20", "20", "10", "<NA>"}}}) {
        ASSERT_TRUE(back.has(w.column)) << w.column;
        EXPECT_EQ(kind_name(back.column(w.column).kind()), w.kind) << w.column;
        EXPECT_EQ(column_texts(back, w.column, 4), w.values) << w.column;
    }
    // The order of the columns is part of what has to survive, not just their names.
    EXPECT_EQ(back.names(), every_kind().names());
    // The categories come back whole and in order, used or not, with their order flag.
    const CategoryData& cat = back.column("cat").category_data();
    EXPECT_EQ(cat.categories->objects().texts(), (std::vector<std::string>{"lo", "hi", "unused"}));
    EXPECT_TRUE(cat.ordered);
    EXPECT_EQ(cat.codes, (std::vector<int32_t>{0, 1, -1, 0}));
    // The category list comes back with its own type, int64, although the column has a missing
    // row: the gap is in the codes, not in the list.
    EXPECT_EQ(back.column("icat").category_data().categories->values<int64_t>(),
              (std::vector<int64_t>{10, 20}));
    EXPECT_FALSE(back.column("icat").category_data().ordered);
}

TEST(ParquetWrite, ManyRowsSpanRowGroupsAndPages) {
    // 1,100,000 rows: two row groups of at most 1,048,576 rows, and text pages of about 1 MB.
    const size_t n = 1100000;
    // Each column gets a pattern of its own: the ids differ in each row, and the other three
    // repeat or have gaps with periods of 3, 11, 1000 and 1013. A shifted or repeated page cannot
    // match them all.
    std::vector<int64_t> ids(n);
    std::vector<double> x(n);
    std::vector<std::string> names(n);
    std::vector<int32_t> codes(n);
    for (size_t i = 0; i < n; ++i) {
        ids[i] = static_cast<int64_t>(i) * 3 - 7;
        x[i] = i % 1000 == 0 ? kNaN : static_cast<double>(i) / 3.0;
        names[i] = "name" + std::to_string(i % 1013);
        codes[i] = i % 11 == 0 ? -1 : static_cast<int32_t>(i % 3);
    }
    Frame f;
    f.set("id", Column(ids));
    f.set("x", Column(x));
    f.set("name", Column(names));
    f.set("c", Column::category(codes, Column(std::vector<std::string>{"a", "b", "c"})));
    TempDir dir;
    write_parquet(f, dir.file("big.parquet"));
    Frame back = read_parquet(dir.file("big.parquet"));
    ASSERT_EQ(back.nrows(), n);
    EXPECT_EQ(back.column("id").values<int64_t>(), ids);
    const auto& bx = back.column("x").values<double>();
    // NaN is unequal to itself, so the vectors cannot be compared as a whole; a missing value has
    // to be matched by isnan and the rest by exact equality.
    for (size_t i = 0; i < n; ++i)
        ASSERT_TRUE(std::isnan(x[i]) ? std::isnan(bx[i]) : bx[i] == x[i]) << i;
    EXPECT_EQ(back.column("name").objects().texts(), names);
    EXPECT_EQ(back.column("c").category_data().codes, codes);

    // The file ends with the metadata, then its length in four little-endian bytes, then four
    // bytes of magic. The length is therefore read eight bytes from the end, and the metadata
    // starts that many bytes before it. memcpy is used because the position need not be aligned.
    std::vector<uint8_t> bytes = file_bytes(dir.file("big.parquet"));
    uint32_t footer;
    std::memcpy(&footer, bytes.data() + bytes.size() - 8, 4);
    parquet::FileMetaData meta =
        parquet::decode_file_metadata(bytes.data() + bytes.size() - 8 - footer, footer);
    ASSERT_EQ(meta.row_groups.size(), 2u);
    // The first group is filled to its limit, which leaves 1,100,000 - 1,048,576 = 51,424 rows for
    // the second.
    EXPECT_EQ(meta.row_groups[0].num_rows, 1048576);
    EXPECT_EQ(meta.row_groups[0].columns[1].meta->codec, parquet::Codec::Snappy);
    // The texts, 1,013 distinct ones, are dictionary-encoded in each row group.
    for (const parquet::RowGroup& group : meta.row_groups) {
        // Chunks stand in the order in which the columns were set, so number 2 is "name". Its
        // encodings are a list, since one chunk can use several, and the test asks only that the
        // dictionary encoding is among them.
        const parquet::ColumnMetaData& name = *group.columns[2].meta;
        EXPECT_TRUE(name.dictionary_page_offset.has_value());
        EXPECT_NE(std::find(name.encodings.begin(), name.encodings.end(),
                            parquet::Encoding::RleDictionary),
                  name.encodings.end());
    }
}

// Row groups are read on several threads and joined: values missing in one row group only
// (either one), texts and whole numbers beside them, every value back in its row.
TEST(ParquetRead, RowGroupsJoinWhereOnlySomeHoldMissingValues) {
    // second is the first row of the second row group, given the writer's limit of 1,048,576 rows
    // per group. The gaps below are placed by it, so a change of that limit would leave the test
    // passing without testing the join.
    const size_t n = 1100000, second = 1048576;
    std::vector<double> late(n), early(n);
    std::vector<int32_t> whole(n);
    ObjectData texts;
    for (size_t i = 0; i < n; ++i) {
        // late is whole in the first group and has gaps in the second; early, on the next line, is
        // the reverse. Joining has to cope with a part that tracks missing values on either side
        // of one that does not.
        late[i] = i >= second && i % 3 == 0 ? kNaN : static_cast<double>(i) / 4.0;
        early[i] = i < second && i % 5 == 0 ? kNaN : -static_cast<double>(i);
        whole[i] = static_cast<int32_t>(i % 40000) - 7;
        if (i >= second && i % 2 == 0)
            texts.push_missing();
        else
            texts.push_text("t" + std::to_string(i));
    }
    Frame f;
    f.set("late", Column(late));
    f.set("early", Column(early));
    f.set("whole", Column(whole));
    f.set("texts", Column(texts));
    TempDir dir;
    write_parquet(f, dir.file("groups.parquet"));
    const Frame back = read_parquet(dir.file("groups.parquet"));
    ASSERT_EQ(back.names(), f.names());
    for (const char* name : {"late", "early"}) {
        const auto& want = f.column(name).values<double>();
        const auto& got = back.column(name).values<double>();
        ASSERT_EQ(got.size(), n) << name;
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(std::isnan(want[i]) ? std::isnan(got[i]) : got[i] == want[i])
                << name << " row " << i;
    }
    // This column has no gaps, so it stays int32 across both groups and can be compared as a
    // whole.
    EXPECT_EQ(back.column("whole").values<int32_t>(), whole);
    const ObjectData& got = back.column("texts").objects();
    ASSERT_EQ(got.size(), n);
    for (size_t i = 0; i < n; ++i) {
        // The missing flags are compared before the texts, and a text is looked at only where
        // there is one.
        ASSERT_EQ(got.is_missing(i), texts.is_missing(i)) << i;
        if (!texts.is_missing(i)) {
            ASSERT_EQ(got.text(i), texts.text(i)) << i;
        }
    }
}

// Of two damaged column chunks, the one met first in file order (a column's row groups in
// turn, column after column) is reported, however the threads met them.
TEST(ParquetRead, ReportsTheFirstDamagedChunkInFileOrder) {
    // Enough rows for two row groups, so that two columns give four chunks and the order of
    // reporting has something to decide.
    const size_t n = 1100000;
    std::vector<double> first(n), second(n);
    for (size_t i = 0; i < n; ++i) first[i] = second[i] = static_cast<double>(i);
    Frame f;
    f.set("first", Column(first));
    f.set("second", Column(second));
    TempDir dir;
    write_parquet(f, dir.file("damaged.parquet"));
    std::vector<uint8_t> bytes = file_bytes(dir.file("damaged.parquet"));
    uint32_t footer;
    std::memcpy(&footer, bytes.data() + bytes.size() - 8, 4);
    parquet::FileMetaData meta =
        parquet::decode_file_metadata(bytes.data() + bytes.size() - 8 - footer, footer);
    ASSERT_EQ(meta.row_groups.size(), 2u);
    // The damage lies crosswise: column "second" in the first group and column "first" in the
    // second group. Going group by group would meet "second" first; going column by column meets
    // "first". Offsets 1 and 2 both fall inside the four bytes of magic that open the file.
    meta.row_groups[0].columns[1].meta->data_page_offset = 1;
    meta.row_groups[1].columns[0].meta->data_page_offset = 2;
    // Takes off the old metadata, its length and the closing magic, and leaves the data pages
    // where they were. The other offsets in the metadata thus stay right when the new footer is
    // put behind them.
    bytes.resize(bytes.size() - 8 - footer);
    std::vector<uint8_t> encoded;
    parquet::encode_file_metadata(meta, encoded);
    const auto length = static_cast<uint32_t>(encoded.size());
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    // The length goes in lowest byte first, the order in which the reader takes it, followed by
    // the magic that has to be the last four bytes.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
    bytes.insert(bytes.end(), {'P', 'A', 'R', '1'});
    try {
        parquet::read_parquet_bytes(bytes.data(), bytes.size());
        FAIL() << "read a damaged file";
    } catch (const Error& e) {
        // Naming "first" proves the order. The search is for part of the message, so what
        // surrounds it may change.
        EXPECT_NE(std::string(e.what()).find("Column 'first' starts outside the file's data"),
                  std::string::npos)
            << e.what();
    }
}

// A text column is dictionary-encoded only where that is smaller: texts that never repeat
// stay plain; repeated texts with gaps read back as they were.
TEST(ParquetWrite, TextsAreDictionaryEncodedWhereThatIsSmaller) {
    ObjectData repeated;
    std::vector<std::string> distinct;
    for (int i = 0; i < 3000; ++i) {
        // Missing rows and empty texts both occur often, and the other rows share five short
        // texts. The dictionary is therefore tiny, and the read-back shows whether a gap was
        // confused with the empty text.
        if (i % 7 == 0)
            repeated.push_missing();
        else
            repeated.push_text(i % 3 == 0 ? "" : "t" + std::to_string(i % 5));
        // Each text occurs once, so a dictionary would hold all of them and the codes would come
        // on top.
        distinct.push_back("unique text number " + std::to_string(i));
    }
    Frame f;
    f.set("repeated", Column(repeated));
    f.set("distinct", Column(distinct));
    TempDir dir;
    write_parquet(f, dir.file("t.parquet"));
    const Frame back = read_parquet(dir.file("t.parquet"));
    for (size_t i = 0; i < 3000; ++i) {
        ASSERT_EQ(back.column("repeated").objects().is_missing(i), repeated.is_missing(i)) << i;
        ASSERT_EQ(back.column("repeated").objects().text(i), repeated.text(i)) << i;
    }
    EXPECT_EQ(back.column("distinct").objects().texts(), distinct);
    std::vector<uint8_t> bytes = file_bytes(dir.file("t.parquet"));
    uint32_t footer;
    std::memcpy(&footer, bytes.data() + bytes.size() - 8, 4);
    parquet::FileMetaData meta =
        parquet::decode_file_metadata(bytes.data() + bytes.size() - 8 - footer, footer);
    // The 3000 rows fit in one row group, so looking at the first is enough. Column 0 is
    // "repeated" and column 1 "distinct", and the presence of a dictionary page offset tells which
    // encoding was chosen.
    EXPECT_TRUE(meta.row_groups[0].columns[0].meta->dictionary_page_offset.has_value());
    EXPECT_FALSE(meta.row_groups[0].columns[1].meta->dictionary_page_offset.has_value());
}

TEST(ParquetWrite, AnEmptyFrameAndAFrameWithoutRows) {
    TempDir dir;
    // A frame without columns still has to produce a file that the reader accepts.
    write_parquet(Frame(), dir.file("none.parquet"));
    EXPECT_EQ(read_parquet(dir.file("none.parquet")).ncols(), 0u);
    Frame f;
    f.set("x", Column(std::vector<double>{}));
    f.set("s", Column(std::vector<std::string>{}));
    write_parquet(f, dir.file("zero.parquet"));
    Frame back = read_parquet(dir.file("zero.parquet"));
    EXPECT_EQ(back.nrows(), 0u);
    EXPECT_EQ(back.names(), (std::vector<std::string>{"x", "s"}));
    // There are no values to judge by, so the kind can come only from what the file records about
    // the column.
    EXPECT_EQ(back.column("x").kind(), Kind::Float64);
}

TEST(ParquetWrite, MixedObjectColumnsAreRefusedAndNothingIsWritten) {
    struct Case {
        std::vector<Cell> cells;
        std::string message;
    };
    // The cases differ in which cell is to blame. A text before an integer is refused itself, a
    // text after a float is measured against double, and a truth value does not count as an
    // integer. The quoting is that of Python's repr: a message that contains both kinds of quote
    // is put in single quotes, with the inner single quote escaped.
    for (const Case& c : std::vector<Case>{
             {{Cell::of_text("a"), Cell::of_int(1)},
              "(\"Could not convert 'a' with type str: tried to convert to int64\", "
              "'Conversion failed for column m with type object')"},
             {{Cell::of_float(1.5), Cell::missing(), Cell::of_text("it's")},
              "('Could not convert \"it\\'s\" with type str: tried to convert to double', "
              "'Conversion failed for column m with type object')"},
             {{Cell::of_int(1), Cell::of_bool(true)},
              "('Could not convert True with type bool: tried to convert to int64', "
              "'Conversion failed for column m with type object')"}}) {
        // A fresh folder for each case, so that the count of one entry at the end speaks for this
        // write alone.
        TempDir dir;
        std::string target = dir.file("out.parquet");
        std::ofstream(target) << "old contents";
        Frame f;
        // A column that can be written comes before the refused one, so a writer that put out
        // columns as it converted them would already have touched the target. It takes its length
        // from the case, because the columns of a frame go together row by row.
        f.set("ok", Column(std::vector<int64_t>(c.cells.size(), 1)));
        f.set("m", Column(cells(c.cells)));
        try {
            write_parquet(f, target);
            ADD_FAILURE() << "written";
        } catch (const UnexpectedError& e) {
            EXPECT_STREQ(e.type_name(), "ArrowInvalid");
            EXPECT_EQ(e.what(), c.message);
        }
        std::ifstream in(target);
        // The old file has to be untouched, neither cut short nor replaced, and the count below
        // shows that no partial file was left next to it.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old contents");
        EXPECT_EQ(dir.entries(), 1u);
    }
}

TEST(ParquetWrite, ReplacesTheTargetOnlyWhenComplete) {
    TempDir dir;
    std::string target = dir.file("out.parquet");
    std::ofstream(target) << "old contents";
    write_parquet(every_kind(), target);
    // The target held plain text before, so reading four rows from it shows that the contents were
    // replaced and not added to.
    EXPECT_EQ(read_parquet(target).nrows(), 4u);
    EXPECT_EQ(dir.entries(), 1u);  // no temporary file left beside it

    std::filesystem::create_directory(dir.path / "folder");
    try {
        write_parquet(every_kind(), dir.file("folder"));
        ADD_FAILURE() << "written over a folder";
    } catch (const UnexpectedError& e) {
        EXPECT_STREQ(e.type_name(), "IsADirectoryError");
    }
    // The Parquet file from above and the folder: the refused write added nothing.
    EXPECT_EQ(dir.entries(), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path / "folder"));

    // A missing parent folder is an error and is not created, and the message names the path as
    // the caller gave it.
    std::string nowhere = dir.file("missing/out.parquet");
    try {
        write_parquet(every_kind(), nowhere);
        ADD_FAILURE() << "written into a missing folder";
    } catch (const UnexpectedError& e) {
        EXPECT_STREQ(e.type_name(), "FileNotFoundError");
        EXPECT_EQ(std::string(e.what()), "[Errno 2] No such file or directory: '" + nowhere + "'");
    }
}

TEST(ParquetWrite, ThePandasMetadataDescribesEachColumn) {
    TempDir dir;
    write_parquet(every_kind(), dir.file("all.parquet"));
    std::vector<uint8_t> bytes = file_bytes(dir.file("all.parquet"));
    uint32_t footer;
    std::memcpy(&footer, bytes.data() + bytes.size() - 8, 4);
    parquet::FileMetaData meta =
        parquet::decode_file_metadata(bytes.data() + bytes.size() - 8 - footer, footer);
    // The file carries a single metadata entry, so the index 0 used below is the pandas one.
    ASSERT_EQ(meta.key_value_metadata.size(), 1u);
    EXPECT_EQ(meta.key_value_metadata[0].key, "pandas");
    auto pandas = parquet::parse_pandas_metadata(meta.key_value_metadata[0].value);
    ASSERT_TRUE(pandas);
    // No index is recorded, so a reader has no column to set aside and the frame's columns come
    // back complete.
    EXPECT_TRUE(pandas->index_columns.empty());
    std::vector<std::string> types, numpy;
    for (const auto& c : pandas->columns) {
        types.push_back(c.pandas_type);
        numpy.push_back(c.numpy_type);
    }
    // This list says what the values are, the next how pandas holds them. They part ways for
    // object columns: "ob" has truth values but is held as object, and "none", with nothing in it,
    // is called empty. For categories the second list gives the type of the codes, int8 for these
    // short lists.
    EXPECT_EQ(types, (std::vector<std::string>{"bool", "int8", "int16", "int32", "int64", "float32",
                                               "float64", "datetime", "unicode", "bool", "int64",
                                               "float64", "empty", "categorical", "categorical"}));
    EXPECT_EQ(numpy, (std::vector<std::string>{"bool", "int8", "int16", "int32", "int64", "float32",
                                               "float64", "datetime64[ns]", "object", "object",
                                               "object", "object", "object", "int8", "int8"}));
    // Column 13 is "cat". The count is 3 although just two categories occur in its rows.
    EXPECT_EQ(pandas->columns[13].num_categories, 3);
    EXPECT_TRUE(pandas->columns[13].ordered);
}

TEST(ParquetWrite, JsonTextsEscapeAsPythonDoes) {
    // json.dumps(s) in Python 3.11 (ensure_ascii).
    EXPECT_EQ(parquet::json_string("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
    // The two UTF-8 bytes are decoded to one character, U+00E9, and that is what gets escaped;
    // escaping byte by byte would give two wrong letters.
    EXPECT_EQ(parquet::json_string("h\xc3\xa9"), "\"h\\u00e9\"");
    // A character beyond U+FFFF does not fit in four hexadecimal digits. U+1F600 is split into a
    // surrogate pair: 0x1F600 - 0x10000 is 0xF600, whose upper ten bits give d83d and lower ten
    // bits de00.
    EXPECT_EQ(parquet::json_string("\xf0\x9f\x98\x80"), "\"\\ud83d\\ude00\"");
    // A control character without a short form such as \n is written with four digits, padded with
    // zeros.
    EXPECT_EQ(parquet::json_string(std::string("\x01", 1)), "\"\\u0001\"");
}
