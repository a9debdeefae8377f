/*
 * Encodes dataset columns as Parquet column chunks in memory. plan_column runs first: it looks at
 * the whole column, picks one Source, and derives the schema element, the pandas description and,
 * for a category column, the dictionary bytes. write_column_chunk then takes that plan, the same
 * column and a row range, and appends an optional dictionary page and the data pages to out. A
 * missing row leaves only a 0 among the definition levels, so the values or codes that follow
 * cover present rows alone. The Source is what keeps the schema, the missing-value test and the
 * value encoding in step.
 */
#include "io/parquet/column_writer.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "frame/date_numbers.h"
#include "io/parquet/codec.h"
#include "io/parquet/encoding.h"
#include "io/parquet/parquet_error.h"

namespace quobel::parquet {

namespace {

using Source = ColumnPlan::Source;

// Pages hold about this many bytes of values before compression.
constexpr size_t kPageBytes = 1 << 20;

// Shifts the bytes out lowest first, so the result is little-endian on any machine: 258 becomes 02
// 01 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

template <class T>
void put_value(std::vector<uint8_t>& out, T v) {
    // Copies the value in the machine's own byte order, which is PLAIN's little-endian order on a
    // little-endian machine. memcpy is used because the end of the buffer need not be aligned for
    // T.
    size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &v, sizeof(T));
}

void put_text(std::vector<uint8_t>& out, std::string_view s) {
    // PLAIN stores a byte array as a four-byte length and then its bytes, with no terminator.
    // text_dictionary relies on this prefix to read a text back out of its page.
    put32(out, static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

SchemaElement leaf(const std::string& name, PhysicalType type) {
    SchemaElement e;
    e.type = type;
    // Each column is declared optional, even one without a missing value, so each data page has to
    // carry definition levels.
    e.repetition = Repetition::Optional;
    e.name = name;
    return e;
}

void annotate_integer(SchemaElement& e, int bits) {
    e.logical.id = LogicalType::Id::Integer;
    e.logical.bit_width = static_cast<int8_t>(bits);
    e.logical.is_signed = true;
    // Anything but 8 is marked as 16 bits, so callers may pass only 8 or 16. The converted type
    // repeats the logical type for readers that know only the older annotation.
    e.converted_type = bits == 8 ? ConvertedType::Int8 : ConvertedType::Int16;
}

void annotate_string(SchemaElement& e) {
    e.logical.id = LogicalType::Id::String;
    e.converted_type = ConvertedType::Utf8;
}

std::string type_of_cell(const Cell& c) {
    // The names are those of Python's types, because they go into an error message worded as
    // Python would show it.
    switch (c.tag) {
        case CellTag::Text:
            return "str";
        case CellTag::Int:
            return "int";
        case CellTag::Float:
            return "float";
        case CellTag::Bool:
            return "bool";
        case CellTag::Missing:
            return "NoneType";
    }
    return "object";
}

std::string repr_of_cell(const Cell& c) {
    switch (c.tag) {
        case CellTag::Text:
            return python_repr(c.text);
        case CellTag::Int:
            return std::to_string(c.int_value);
        case CellTag::Bool:
            return c.bool_value ? "True" : "False";
        default: {
            char buf[40];
            // Seventeen significant digits tell any two doubles apart, at the price of showing 0.1
            // as 0.10000000000000001. Missing cells would also land here, but object_source skips
            // them before it reports a cell.
            std::snprintf(buf, sizeof buf, "%.17g", c.float_value);
            return buf;
        }
    }
}

[[noreturn]] void conversion_failed(const std::string& name, const Cell& cell,
                                    const std::string& target) {
    // The message imitates the repr of a Python tuple of two strings. A text cell is therefore
    // quoted twice: once by repr_of_cell, and again when the whole sentence goes through
    // python_repr.
    std::string first = "Could not convert " + repr_of_cell(cell) + " with type " +
                        type_of_cell(cell) + ": tried to convert to " + target;
    std::string second = "Conversion failed for column " + name + " with type object";
    invalid("(" + python_repr(first) + ", " + python_repr(second) + ")");
}

// The storage of an object column, decided the way the data library infers it: any float
// makes it double, else any integer int64, else booleans, else texts; a cell that does not
// fit the chosen type is an error.
Source object_source(const std::string& name, const ObjectData& cells) {
    // Shortcut for columns of texts, which need neither of the two scans below.
    if (cells.all_text()) return Source::Text;
    bool any_float = false, any_int = false, any_bool = false, any_text = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells.is_missing(i)) continue;
        switch (cells.tag(i)) {
            case CellTag::Float:
                any_float = true;
                break;
            case CellTag::Int:
                any_int = true;
                break;
            case CellTag::Bool:
                any_bool = true;
                break;
            case CellTag::Text:
                any_text = true;
                break;
            case CellTag::Missing:
                break;
        }
    }
    // The order of these tests is the precedence. Cells 1 and 2.5 give ObjectFloat; 1 and True
    // give ObjectInt, and True is then refused below; a column with no present cell gives Null.
    Source source = any_float  ? Source::ObjectFloat
                    : any_int  ? Source::ObjectInt
                    : any_bool ? Source::ObjectBool
                    : any_text ? Source::Text
                               : Source::Null;
    // Text and Null also get "boolean" here, but it is never shown for them: Text is chosen only
    // when no other kind is present, and Null only when no cell is present at all.
    std::string target = source == Source::ObjectFloat ? "double"
                         : source == Source::ObjectInt ? "int64"
                                                       : "boolean";
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells.is_missing(i)) continue;
        CellTag t = cells.tag(i);
        // Integers are accepted in a double column, the one widening allowed. A text next to a
        // number or a boolean always ends in the error, since Text has the lowest precedence.
        bool fits = source == Source::Text          ? t == CellTag::Text
                    : source == Source::ObjectFloat ? (t == CellTag::Float || t == CellTag::Int)
                    : source == Source::ObjectInt   ? t == CellTag::Int
                                                    : t == CellTag::Bool;
        if (!fits) conversion_failed(name, cells.cell(i), target);
    }
    return source;
}


// How a date-time column is stored: dates (a %td format, every value a whole day) as DATE,
// times of day (a clock format, every value on 1960-01-01) as TIME, other date-times as
// TIMESTAMP, in microseconds when the nanoseconds cannot hold them.
Source datetime_source(const Datetimes& dates) {
    // Both flags start true and missing values are skipped, so for an empty or wholly missing
    // column the format alone decides between DATE, TIME and TIMESTAMP.
    bool whole_days = true, first_of_1960 = true;
    for (int64_t v : dates.values) {
        if (v == kNaT) continue;
        int64_t days = 0, within = 0;
        split_moment(v, dates.resolution, days, within);
        whole_days = whole_days && within == 0;
        // 1960-01-01 lies 3653 days before 1970-01-01: ten years of 365 days plus the leap days of
        // 1960, 1964 and 1968. A clock format on any other day has to stay a timestamp, or its
        // date would be lost.
        first_of_1960 = first_of_1960 && days == -3653;
    }
    const std::string_view format = dates.format;
    // The format and the values must both agree. A day format over a value with a time in it falls
    // through to a timestamp, so that the time is kept.
    if (!format.empty() && date_unit(dates) == DateUnit::Days && whole_days) return Source::Date;
    if ((format.starts_with("%tcHH") || format.starts_with("%tchh") ||
         format.starts_with("%tCHH") || format.starts_with("%tChh")) &&
        first_of_1960)
        return Source::TimeOfDay;
    return dates.resolution == TimeResolution::Nanoseconds ? Source::Datetime
                                                           : Source::DatetimeMicros;
}

// A stored value of a date-time column as its day since 1970, or its microseconds (since
// 1970, or into its day).
int64_t value_days(const Datetimes& dates, size_t i) {
    // The caller must have ruled out kNaT, as present does for both of these functions.
    int64_t days = 0, within = 0;
    split_moment(dates.values[i], dates.resolution, days, within);
    return days;
}
int64_t value_micros_of_day(const Datetimes& dates, size_t i) {
    int64_t days = 0, within = 0;
    split_moment(dates.values[i], dates.resolution, days, within);
    // The part within the day is in nanoseconds here, so dividing gives the microseconds that TIME
    // is declared with: 12:34:56.123456 becomes 45296123456.
    return within / 1000;
}

// The plain storage of a non-category column kind.
Source plain_source(const std::string& name, const Column& column) {
    switch (column.kind()) {
        case Kind::Bool:
            return Source::Bool;
        case Kind::Int8:
            return Source::Int8;
        case Kind::Int16:
            return Source::Int16;
        case Kind::Int32:
            return Source::Int32;
        case Kind::Int64:
            return Source::Int64;
        case Kind::Float32:
            return Source::Float32;
        case Kind::Float64:
            return Source::Float64;
        case Kind::Datetime:
            return datetime_source(column.datetime_values());
        case Kind::Object:
            // Unlike the numeric kinds, an object column has its cells read to find the storage,
            // and this call can fail with a conversion error before anything is written.
            return object_source(name, column.objects());
        case Kind::Category:
            return Source::Category;
    }
    return Source::Null;
}

// The schema element and pandas description of a plain storage.
void describe(Source source, const std::string& name, Kind kind, ColumnPlan& plan) {
    PandasColumn& p = plan.pandas;
    p.field_name = name;
    // A default that some cases below replace. For a category column plan_column calls this with
    // the kind of the categories, and afterwards overwrites both type names.
    p.numpy_type = std::string(kind_name(kind));
    switch (source) {
        case Source::Bool:
        case Source::ObjectBool:
            plan.element = leaf(name, PhysicalType::Boolean);
            p.pandas_type = "bool";
            break;
        case Source::Int8:
        case Source::Int16:
            plan.element = leaf(name, PhysicalType::Int32);
            // Parquet has no physical integer narrower than 32 bits, so the annotation is what
            // tells a reader to narrow the values again. append_plain must widen them to match.
            annotate_integer(plan.element, source == Source::Int8 ? 8 : 16);
            p.pandas_type = source == Source::Int8 ? "int8" : "int16";
            break;
        case Source::Int32:
            plan.element = leaf(name, PhysicalType::Int32);
            p.pandas_type = "int32";
            break;
        case Source::Int64:
        case Source::ObjectInt:
            plan.element = leaf(name, PhysicalType::Int64);
            p.pandas_type = "int64";
            break;
        case Source::Float32:
            plan.element = leaf(name, PhysicalType::Float);
            p.pandas_type = "float32";
            break;
        case Source::Float64:
        case Source::ObjectFloat:
            plan.element = leaf(name, PhysicalType::Double);
            p.pandas_type = "float64";
            break;
        case Source::Datetime:
        case Source::DatetimeMicros:
            plan.element = leaf(name, PhysicalType::Int64);
            plan.element.logical.id = LogicalType::Id::Timestamp;
            plan.element.logical.unit =
                source == Source::Datetime ? TimeUnit::Nanos : TimeUnit::Micros;
            // The values are wall-clock times without a zone, so they must not be marked as
            // moments in UTC; a reader could otherwise shift them.
            plan.element.logical.adjusted_to_utc = false;
            p.pandas_type = "datetime";
            // Replaces the kind's own name for columns held in microseconds.
            if (source == Source::DatetimeMicros) p.numpy_type = "object";
            break;
        case Source::Date:
            plan.element = leaf(name, PhysicalType::Int32);
            plan.element.logical.id = LogicalType::Id::Date;
            plan.element.converted_type = ConvertedType::Date;
            p.pandas_type = "date";
            p.numpy_type = "object";
            break;
        case Source::TimeOfDay:
            plan.element = leaf(name, PhysicalType::Int64);
            plan.element.logical.id = LogicalType::Id::Time;
            plan.element.logical.unit = TimeUnit::Micros;
            plan.element.logical.adjusted_to_utc = false;
            plan.element.converted_type = ConvertedType::TimeMicros;
            p.pandas_type = "time";
            p.numpy_type = "object";
            break;
        case Source::Text:
            plan.element = leaf(name, PhysicalType::ByteArray);
            annotate_string(plan.element);
            p.pandas_type = "unicode";
            break;
        case Source::Null:
            // The physical type is only a placeholder: present returns false for each row of a
            // Null column, so no value of it is ever written.
            plan.element = leaf(name, PhysicalType::Int32);
            plan.element.logical.id = LogicalType::Id::Unknown;
            p.pandas_type = "empty";
            break;
        case Source::Category:
            break;
    }
}

// Whether row i holds a value, and its PLAIN bytes appended to out.
bool present(Source source, const Column& c, size_t i) {
    // This test decides the definition level, and append_plain may be called only for rows where
    // it returns true. NaN counts as missing in float columns, whereas an object cell is asked
    // only through is_missing.
    switch (source) {
        case Source::Bool:
        case Source::Int8:
        case Source::Int16:
        case Source::Int32:
        case Source::Int64:
            return true;
        case Source::Float32:
            return !std::isnan(c.values<float>()[i]);
        case Source::Float64:
            return !std::isnan(c.values<double>()[i]);
        case Source::Datetime:
        case Source::DatetimeMicros:
        case Source::Date:
        case Source::TimeOfDay:
            return c.datetime_values().values[i] != kNaT;
        case Source::Text:
        case Source::ObjectBool:
        case Source::ObjectInt:
        case Source::ObjectFloat:
            return !c.objects().is_missing(i);
        case Source::Null:
            return false;
        case Source::Category:
            return c.category_data().codes[i] >= 0;
    }
    return false;
}

void append_plain(Source source, const Column& c, size_t i, std::vector<uint8_t>& out) {
    // Each case must produce exactly the physical type that describe declared for the same Source,
    // since a reader finds value boundaries from that type alone.
    switch (source) {
        case Source::Bool:
            // Booleans take a whole byte each at this stage. pack_bits turns them into PLAIN's
            // single bits once the page or dictionary is complete, because appending here works in
            // bytes.
            out.push_back(c.bool_values().values[i] ? 1 : 0);
            return;
        case Source::ObjectBool:
            out.push_back(c.objects().bool_value(i) ? 1 : 0);
            return;
        case Source::Int8:
            // Widened with its sign to the declared Int32, so -1 is written as FF FF FF FF.
            return put_value<int32_t>(out, c.values<int8_t>()[i]);
        case Source::Int16:
            return put_value<int32_t>(out, c.values<int16_t>()[i]);
        case Source::Int32:
            return put_value<int32_t>(out, c.values<int32_t>()[i]);
        case Source::Int64:
            return put_value<int64_t>(out, c.values<int64_t>()[i]);
        case Source::ObjectInt:
            return put_value<int64_t>(out, c.objects().int_value(i));
        case Source::Float32:
            return put_value<float>(out, c.values<float>()[i]);
        case Source::Float64:
            return put_value<double>(out, c.values<double>()[i]);
        case Source::ObjectFloat:
            return put_value<double>(out, c.objects().float_value(i));
        case Source::Datetime:
        case Source::DatetimeMicros:
            // Stored as held, with no conversion: the unit in the schema was chosen from the same
            // resolution in datetime_source.
            return put_value<int64_t>(out, c.datetime_values().values[i]);
        case Source::Date:
            return put_value<int32_t>(out,
                                      static_cast<int32_t>(value_days(c.datetime_values(), i)));
        case Source::TimeOfDay:
            return put_value<int64_t>(out, value_micros_of_day(c.datetime_values(), i));
        case Source::Text:
            return put_text(out, c.objects().text(i));
        case Source::Null:
        case Source::Category:
            return;
    }
}

bool is_boolean(Source s) {
    return s == Source::Bool || s == Source::ObjectBool;
}

// Packs 0/1 bytes into bits, least significant first.
std::vector<uint8_t> pack_bits(const std::vector<uint8_t>& bytes) {
    // The size is rounded up to whole bytes and the unused high bits stay 0. Nine values take two
    // bytes; 1, 0, 1, 1 gives the single byte 13.
    std::vector<uint8_t> bits((bytes.size() + 7) / 8, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i]) bits[i >> 3] |= static_cast<uint8_t>(1u << (i & 7));
    return bits;
}

// Writes one page (header and snappy-compressed body) to out; returns the header and body
// sizes before compression.
int64_t write_page(PageHeader header, const std::vector<uint8_t>& body, std::vector<uint8_t>& out,
                   std::vector<uint8_t>& scratch, int64_t& compressed_total) {
    // Compression comes before the header is encoded, because the header states both sizes. Only
    // the first length bytes of scratch belong to this page, as the buffer is reused from page to
    // page.
    const size_t length = compress_snappy(body.data(), body.size(), scratch);
    header.uncompressed_page_size = static_cast<int32_t>(body.size());
    header.compressed_page_size = static_cast<int32_t>(length);
    size_t start = out.size();
    encode_page_header(header, out);
    int64_t header_size = static_cast<int64_t>(out.size() - start);
    out.insert(out.end(), scratch.begin(), scratch.begin() + static_cast<ptrdiff_t>(length));
    // The caller's running total covers headers as well as bodies; write_column_chunk derives page
    // offsets from it, so nothing may be appended to the chunk except through this function.
    compressed_total += header_size + static_cast<int64_t>(length);
    return header_size + static_cast<int64_t>(body.size());
}

// One page of a column whose values are stored as the dataset holds them (float64, float32,
// int32, int64, date-times): its levels and values in bulk. Returns the rows taken, 0 for
// other columns.
template <class T, class Missing>
size_t fill_fixed(const std::vector<T>& data, size_t row, size_t end, Missing missing,
                  std::vector<uint32_t>& levels, std::vector<uint8_t>& values, bool& all_present) {
    // A page takes at most 131072 eight-byte or 262144 four-byte values. Missing rows count
    // towards that limit too, so a page with gaps holds fewer bytes of values.
    size_t count = std::min(end - row, kPageBytes / sizeof(T));
    const T* p = data.data() + row;
    size_t absent = 0;
    for (size_t i = 0; i < count; ++i) absent += missing(p[i]) ? 1 : 0;
    all_present = absent == 0;
    // Without gaps the values are copied in one block and levels is left empty. The caller must
    // then use all_present and the row count, not levels.
    if (all_present) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(p);
        values.assign(bytes, bytes + count * sizeof(T));
        return count;
    }
    levels.resize(count);
    values.reserve((count - absent) * sizeof(T));
    // Only present values are stored; the levels tell a reader where the gaps go. For 5, missing,
    // 7 the levels are 1, 0, 1 and the values 5, 7.
    for (size_t i = 0; i < count; ++i) {
        levels[i] = missing(p[i]) ? 0 : 1;
        if (levels[i]) put_value<T>(values, p[i]);
    }
    return count;
}

size_t fill_stored(Source source, const Column& c, size_t row, size_t end,
                   std::vector<uint32_t>& levels, std::vector<uint8_t>& values, bool& all_present) {
    // Plain integer columns have no missing marker, so each of their values counts as present.
    auto never = [](auto) { return false; };
    switch (source) {
        case Source::Float64:
            return fill_fixed(
                c.values<double>(), row, end, [](double x) { return std::isnan(x); }, levels,
                values, all_present);
        case Source::Float32:
            return fill_fixed(
                c.values<float>(), row, end, [](float x) { return std::isnan(x); }, levels, values,
                all_present);
        case Source::Int32:
            return fill_fixed(c.values<int32_t>(), row, end, never, levels, values, all_present);
        case Source::Int64:
            return fill_fixed(c.values<int64_t>(), row, end, never, levels, values, all_present);
        case Source::Datetime:
        case Source::DatetimeMicros:
            return fill_fixed(
                c.datetime_values().values, row, end, [](int64_t x) { return x == kNaT; }, levels,
                values, all_present);
        default:
            // Zero sends the caller to its cell-by-cell path. The cases above cannot return it as
            // long as row is below end, so the two paths never mix within a page.
            return 0;
    }
}

// A text column's rows as codes into its distinct texts, when that is smaller than the texts
// themselves (as other writers choose): the dictionary stays below 1 MiB, as theirs do.
struct TextDictionary {
    // Also serves as the store that texts are compared with while the dictionary is being built.
    std::vector<uint8_t> page;    // the distinct texts, PLAIN-encoded
    std::vector<uint32_t> codes;  // one per row; rows without a text are skipped when used
    int32_t size = 0;
};

// A quick hash of a text, eight bytes at a time.
uint64_t text_hash(std::string_view text) {
    // The length goes into the seed because the tail is padded with zeros: "a" and "a" followed by
    // a zero byte have the same tail and differ only in length.
    uint64_t h = 0x9e3779b97f4a7c15ull ^ text.size();
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        h = (h ^ word) * 0xff51afd7ed558ccdull;
        // Multiplication carries changes only towards the high bits, so the high half is folded
        // back down before the next word.
        h ^= h >> 32;
    }
    // The last 0 to 7 bytes, which the loop leaves over.
    uint64_t tail = 0;
    std::memcpy(&tail, text.data() + i, text.size() - i);
    // The finaliser of MurmurHash3, so that the low bits (the slot) depend on every byte.
    h ^= tail;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

std::optional<TextDictionary> text_dictionary(const Column& column, size_t begin, size_t end) {
    constexpr size_t kMaxDictionaryBytes = size_t{1} << 20;
    // Cannot collide with a real code: each text takes at least four bytes of the page, so a page
    // of 1 MiB holds no more than 262144 texts.
    constexpr uint32_t kEmpty = UINT32_MAX;
    const ObjectData& cells = column.objects();
    TextDictionary d;
    d.codes.resize(end - begin);
    // Open addressing over the distinct texts, each slot with its text's hash; a text is
    // compared with its copy in the dictionary page, which stays small and close together.
    std::vector<size_t> distinct;  // where each distinct text's bytes start in the page
    // Reads the length prefix just before the text. The view points into d.page and is valid only
    // until the next put_text, which may move the buffer.
    auto distinct_text = [&](uint32_t code) {
        const size_t at = distinct[code];
        uint32_t length;
        std::memcpy(&length, d.page.data() + at - 4, 4);
        return std::string_view(reinterpret_cast<const char*>(d.page.data() + at), length);
    };
    // The number of slots must stay a power of two, because the mask size - 1 stands in for a
    // remainder.
    std::vector<uint32_t> slot_code(size_t{1} << 12, kEmpty);
    std::vector<uint64_t> slot_hash(slot_code.size());
    // Skips the comparison of texts, so it is only for re-placing entries already known to be
    // distinct.
    auto place = [&](uint64_t h, uint32_t code) {
        const size_t mask = slot_code.size() - 1;
        size_t at = h & mask;
        while (slot_code[at] != kEmpty) at = (at + 1) & mask;
        slot_code[at] = code;
        slot_hash[at] = h;
    };
    size_t plain_bytes = 0, present_rows = 0;
    for (size_t r = begin; r < end; ++r) {
        if (cells.is_missing(r)) continue;
        const std::string_view text = cells.text(r);
        plain_bytes += 4 + text.size();
        ++present_rows;
        const uint64_t h = text_hash(text);
        const size_t mask = slot_code.size() - 1;
        size_t at = h & mask;
        // Linear probing stops at the same text or at a free slot. Comparing the hashes first
        // avoids most reads of the page, and the text itself settles equal hashes. A free slot
        // always exists because the table is kept at most half full.
        while (slot_code[at] != kEmpty &&
               (slot_hash[at] != h || distinct_text(slot_code[at]) != text))
            at = (at + 1) & mask;
        if (slot_code[at] == kEmpty) {
            const auto code = static_cast<uint32_t>(distinct.size());
            put_text(d.page, text);
            // Points past the length prefix: after "ab" and "c" the page is 11 bytes long and the
            // starts are 4 and 10.
            distinct.push_back(d.page.size() - text.size());
            // Gives up at once, so a column of mostly different texts does not cost a complete
            // scan.
            if (d.page.size() > kMaxDictionaryBytes) return std::nullopt;
            slot_code[at] = code;
            slot_hash[at] = h;
            // The first growth comes with the 2049th distinct text, from 4096 to 8192 slots. The
            // entries are gathered first because their positions depend on the mask.
            if (distinct.size() * 2 > slot_code.size()) {  // twice the slots, placed again
                std::vector<std::pair<uint64_t, uint32_t>> taken;
                for (size_t k = 0; k < slot_code.size(); ++k)
                    if (slot_code[k] != kEmpty) taken.emplace_back(slot_hash[k], slot_code[k]);
                slot_code.assign(slot_code.size() * 2, kEmpty);
                slot_hash.assign(slot_code.size(), 0);
                for (const auto& [hash, taken_code] : taken) place(hash, taken_code);
            }
            // Uses code rather than slot_code[at], since growing the table may have moved the
            // entry and left at out of date.
            d.codes[r - begin] = code;
        } else {
            d.codes[r - begin] = slot_code[at];
        }
    }
    d.size = static_cast<int32_t>(distinct.size());
    // The width must hold the largest code, which is one less than the number of texts; the
    // maximum guards the case of no texts at all.
    const int width = bit_width_for(static_cast<uint64_t>(std::max(d.size - 1, 0)));
    const size_t code_bytes = (present_rows * static_cast<size_t>(width) + 7) / 8;
    // With 1000 rows over three texts of four bytes, plain storage takes 8000 bytes, against 24
    // for the page and 250 for two-bit codes, so the dictionary is kept. When all texts differ, or
    // no row has one, the sizes show no gain and the texts are written plainly.
    if (d.page.size() + code_bytes >= plain_bytes) return std::nullopt;
    return d;
}

}  // namespace

std::string python_repr(const std::string& text) {
    // Python's choice of quote: double quotes only if the text has a single quote and no double
    // one. So it's appears as "it's", while a text with both kinds is put in single quotes with
    // its single quotes escaped.
    char quote =
        text.find('\'') != std::string::npos && text.find('"') == std::string::npos ? '"' : '\'';
    std::string out(1, quote);
    // Read as unsigned so that bytes from 0x80 up are not taken for control characters; they are
    // copied unchanged, which leaves UTF-8 sequences whole.
    for (unsigned char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == static_cast<unsigned char>(quote))
            out += std::string("\\") + quote;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back(quote);
    return out;
}

ColumnPlan plan_column(const std::string& name, const Column& column) {
    ColumnPlan plan;
    plan.source = plain_source(name, column);
    // Other columns need no dictionary in the plan; for texts write_column_chunk decides on one
    // separately for each chunk.
    if (plan.source != Source::Category) {
        describe(plan.source, name, column.kind(), plan);
        return plan;
    }
    const CategoryData& cat = column.category_data();
    const Column& categories = *cat.categories;
    // The categories are themselves a column, and their storage becomes the leaf's type in the
    // schema. plan.source stays Category, which makes the rows be written as codes.
    plan.category_source = plain_source(name, categories);
    if (plan.category_source == Source::Category || plan.category_source == Source::Null)
        not_implemented("Categories of this kind cannot be written to Parquet");
    describe(plan.category_source, name, categories.kind(), plan);
    size_t n = categories.size();
    // The dictionary page header counts its values in 32 bits, so this check has to precede the
    // cast.
    if (n > static_cast<size_t>(INT32_MAX)) invalid("Too many categories");
    plan.dictionary_size = static_cast<int32_t>(n);
    std::vector<uint8_t> values;
    // All categories are written, used or not, and in their own order, because the column's codes
    // are written unchanged as positions in this dictionary. A missing one is refused, as a
    // dictionary page has no levels to mark it.
    for (size_t i = 0; i < n; ++i) {
        if (!present(plan.category_source, categories, i))
            invalid("Categorical categories cannot be null");
        append_plain(plan.category_source, categories, i, values);
    }
    plan.dictionary = is_boolean(plan.category_source) ? pack_bits(values) : std::move(values);
    plan.pandas.pandas_type = "categorical";
    // The smallest signed type that holds the codes: 127 categories give int8, 128 give int16.
    plan.pandas.numpy_type = n < 128 ? "int8" : n < 32768 ? "int16" : "int32";
    plan.pandas.ordered = cat.ordered;
    plan.pandas.num_categories = static_cast<int64_t>(n);
    return plan;
}

ColumnMetaData write_column_chunk(const ColumnPlan& plan, const Column& column, size_t begin,
                                  size_t end, int64_t file_offset, std::vector<uint8_t>& out) {
    ColumnMetaData meta;
    meta.type = *plan.element.type;
    meta.path = {plan.element.name};
    meta.codec = Codec::Snappy;
    // Counts rows, missing ones included.
    meta.num_values = static_cast<int64_t>(end - begin);
    std::optional<TextDictionary> texts;
    // Built from this chunk's rows alone, so one chunk of a column may use a dictionary while the
    // next is written plainly.
    if (plan.source == Source::Text) texts = text_dictionary(column, begin, end);
    const bool dictionary = plan.source == Source::Category || texts;
    const int32_t dictionary_size = texts ? texts->size : plan.dictionary_size;
    meta.encodings =
        dictionary ? std::vector<Encoding>{Encoding::Plain, Encoding::Rle, Encoding::RleDictionary}
                   : std::vector<Encoding>{Encoding::Plain, Encoding::Rle};

    // Room for the chunk at eight bytes a row, which the pages of numbers never outgrow
    // (pages not written to cost no memory).
    out.reserve(out.size() + (end - begin) * 8 + (size_t{1} << 16));
    std::vector<uint8_t> scratch;
    int64_t uncompressed = 0;
    int64_t compressed = 0;
    // File position of the next page. It counts from this chunk's start and not from the size of
    // out, which may already hold other data.
    auto offset_now = [&] { return file_offset + compressed; };

    // The dictionary page must come first, since the codes in the data pages refer to it. The data
    // page offset is taken only after it has been written.
    if (dictionary) {
        meta.dictionary_page_offset = offset_now();
        PageHeader h;
        h.type = PageType::DictionaryPage;
        h.dictionary = DictionaryPageHeader{dictionary_size, Encoding::Plain};
        uncompressed +=
            write_page(h, texts ? texts->page : plan.dictionary, out, scratch, compressed);
    }
    meta.data_page_offset = offset_now();

    const Source source = plan.source;
    // Must cover the largest code: five categories have codes 0 to 4 and need three bits.
    const int index_width =
        dictionary ? bit_width_for(static_cast<uint64_t>(std::max(dictionary_size - 1, 0))) : 0;
    std::vector<uint32_t> levels;
    std::vector<uint8_t> values;
    std::vector<uint32_t> codes;
    std::vector<uint8_t> body;
    size_t row = begin;
    while (row < end) {
        // The buffers keep their memory between pages but must be emptied, because the code below
        // appends to them.
        levels.clear();
        values.clear();
        codes.clear();
        size_t page_begin = row;
        bool all_present = true;
        size_t bulk = fill_stored(source, column, row, end, levels, values, all_present);
        row += bulk;
        // Otherwise fill one page cell by cell: up to kPageBytes of values (or of rows, for
        // levels alone).
        while (bulk == 0 && row < end && values.size() < kPageBytes &&
               codes.size() * 4 < kPageBytes && row - page_begin < kPageBytes) {
            // The limits are tested before a row is added, so the last text may carry a page past
            // kPageBytes. For a Null column, which adds neither values nor codes, only the row
            // limit ends the page.
            bool here = present(source, column, row);
            levels.push_back(here ? 1 : 0);
            all_present = all_present && here;
            if (here) {
                if (texts)
                    codes.push_back(texts->codes[row - begin]);
                else if (dictionary)
                    codes.push_back(static_cast<uint32_t>(column.category_data().codes[row]));
                else
                    append_plain(source, column, row, values);
            }
            ++row;
        }
        size_t count = row - page_begin;
        body.clear();
        // Reserves room for the length of the encoded levels, which is known only after encoding
        // and is filled in afterwards. A reader needs it to find where the values begin.
        body.resize(4);
        if (all_present)
            encode_rle_constant(1, count, 1, body);
        else
            encode_rle(levels.data(), levels.size(), 1, body);
        uint32_t level_bytes = static_cast<uint32_t>(body.size() - 4);
        std::memcpy(body.data(), &level_bytes, 4);
        if (dictionary) {
            // The width of the codes goes in front of them in a single byte, as a reader cannot
            // decode the runs without it.
            body.push_back(static_cast<uint8_t>(index_width));
            encode_rle(codes.data(), codes.size(), index_width, body);
        } else if (is_boolean(source)) {
            std::vector<uint8_t> bits = pack_bits(values);
            body.insert(body.end(), bits.begin(), bits.end());
        } else {
            body.insert(body.end(), values.begin(), values.end());
        }
        PageHeader h;
        h.type = PageType::DataPage;
        // The count includes missing rows, so it can exceed the number of values or codes in the
        // body.
        h.data = DataPageHeader{static_cast<int32_t>(count),
                                dictionary ? Encoding::RleDictionary : Encoding::Plain,
                                Encoding::Rle, Encoding::Rle};
        uncompressed += write_page(h, body, out, scratch, compressed);
    }
    // Both totals include the page headers and the dictionary page, since write_page adds up each
    // page in full.
    meta.total_uncompressed_size = uncompressed;
    meta.total_compressed_size = compressed;
    return meta;
}

}  // namespace quobel::parquet
