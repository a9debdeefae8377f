// Our own reader of .dta releases 114 to 119. The header and the map come first (releases 114
// and 115 have no map: their sections follow one another); the map gives the offset of every
// section, so the variable descriptions, the data, the strLs and the value labels are each read
// in one piece (the data in large blocks, a range of rows per thread) and scattered straight
// into the columns.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>

#include "frame/large_vector.h"
#include "frame/missing_tag.h"
#include "frame/parallel.h"
#include "io/file_access.h"
#include "io/stata_spss/dta_readers.h"
#include "io/stata_spss/dta_text.h"
#include "io/stata_spss/moment_columns.h"
#include "io/write_checks.h"

namespace quobel::io::stata_spss {

namespace {

[[noreturn]] void damaged(const std::string& what) {
    throw UnexpectedError("ReadstatError", "damaged file: " + what);
}

// ----- where the bytes come from

class Source {
  public:
    virtual ~Source() = default;
    virtual uint64_t size() const = 0;
    // Exactly n bytes from offset into out; safe to call from several threads at once.
    virtual void read(uint64_t offset, size_t n, char* out) const = 0;

    std::string read(uint64_t offset, uint64_t n) const {
        if (offset > size() || n > size() - offset) damaged("a section lies beyond the file's end");
        std::string out(n, '\0');
        read(offset, n, out.data());
        return out;
    }
};

class FileSource : public Source {
  public:
    explicit FileSource(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw os_error(errno, path);
        struct stat info {};
        if (::fstat(fd_, &info) != 0) throw os_error(errno, path);
        if (S_ISDIR(info.st_mode)) throw os_error(EISDIR, path);
        size_ = static_cast<uint64_t>(info.st_size);
    }
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    uint64_t size() const override { return size_; }
    void read(uint64_t offset, size_t n, char* out) const override {
        while (n > 0) {
            const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw UnexpectedError("OSError", std::strerror(errno));
            if (got == 0) damaged("the file ends early");
            out += got;
            offset += static_cast<uint64_t>(got);
            n -= static_cast<size_t>(got);
        }
    }

  private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

class MemorySource : public Source {
  public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    uint64_t size() const override { return bytes_.size(); }
    void read(uint64_t offset, size_t n, char* out) const override {
        if (offset > bytes_.size() || n > bytes_.size() - offset) damaged("the file ends early");
        std::memcpy(out, bytes_.data() + offset, n);
    }

  private:
    std::string_view bytes_;
};

// ----- numbers in the file's byte order

template <class T>
T byteswapped(T v) {
    if constexpr (sizeof(T) == 1) {
        return v;
    } else {
        using U = std::conditional_t<sizeof(T) == 2, uint16_t,
                                     std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
        U u = std::bit_cast<U>(v);
        if constexpr (sizeof(T) == 2) u = __builtin_bswap16(u);
        if constexpr (sizeof(T) == 4) u = __builtin_bswap32(u);
        if constexpr (sizeof(T) == 8) u = __builtin_bswap64(u);
        return std::bit_cast<T>(u);
    }
}

template <bool Swap, class T>
inline T load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    if constexpr (Swap) v = byteswapped(v);
    return v;
}

// A cursor over a section held in memory, refusing to read past its end.
class Cursor {
  public:
    Cursor(std::string_view bytes, bool big_endian) : bytes_(bytes), big_(big_endian) {}

    size_t pos() const { return pos_; }
    size_t left() const { return bytes_.size() - pos_; }
    void need(size_t n, const char* what) const {
        if (n > left()) damaged(std::string("the file ends early, inside ") + what);
    }
    void expect(std::string_view tag) {
        if (tag.size() > left()) damaged("the file ends early");
        if (bytes_.substr(pos_, tag.size()) != tag)
            damaged("expected " + std::string(tag) + " at byte " + std::to_string(pos_));
        pos_ += tag.size();
    }
    bool at(std::string_view tag) const { return bytes_.substr(pos_, tag.size()) == tag; }
    uint64_t uint(size_t width, const char* what) {
        need(width, what);
        uint64_t v = 0;
        for (size_t k = 0; k < width; ++k) {
            const auto b = static_cast<uint8_t>(bytes_[pos_ + (big_ ? k : width - 1 - k)]);
            v = (v << 8) | b;
        }
        pos_ += width;
        return v;
    }
    std::string_view bytes(size_t n, const char* what) {
        need(n, what);
        const std::string_view out = bytes_.substr(pos_, n);
        pos_ += n;
        return out;
    }

  private:
    std::string_view bytes_;
    size_t pos_ = 0;
    bool big_;
};

uint64_t read_uint(std::string_view bytes, size_t width, bool big_endian) {
    uint64_t v = 0;
    for (size_t k = 0; k < width; ++k)
        v = (v << 8) | static_cast<uint8_t>(bytes[big_endian ? k : width - 1 - k]);
    return v;
}

// ----- the layout of one release

struct Release {
    int number = 0;
    size_t k_width, n_width, label_length_width;
    size_t name_width, format_width, label_width;
    size_t strl_v_width;  // of the variable number in a strL reference (the rest is the row)
    size_t gso_o_width;
    DtaEncoding encoding;
};

Release release_of(int number) {
    switch (number) {
        case 114:
        case 115:
            return {number, 2, 4, 0, 33, 49, 81, 0, 0, DtaEncoding::Windows1252};
        case 117:
            return {117, 2, 4, 1, 33, 49, 81, 4, 4, DtaEncoding::Windows1252};
        case 118:
            return {118, 2, 8, 2, 129, 57, 321, 2, 8, DtaEncoding::Utf8};
        default:
            return {119, 4, 8, 2, 129, 57, 321, 3, 8, DtaEncoding::Utf8};
    }
}

// The map's sections, by their position in it.
enum MapEntry : size_t {
    kTypes = 2,
    kNames = 3,
    kFormats = 5,
    kLabelNames = 6,
    kVariableLabels = 7,
    kCharacteristics = 8,
    kData = 9,
    kStrls = 10,
    kValueLabels = 11,
    kDataClose = 12,
};

// How a variable is stored in a row.
enum class Store : uint8_t { Int8, Int16, Int32, Float, Double, Str, StrL };

struct Variable {
    std::string name, format, label, label_set;
    Store store = Store::Double;
    size_t width = 0;   // bytes in a row
    size_t offset = 0;  // within the row
    // The values, by store: whole numbers and floats in their own width (missing codes as
    // stored), doubles (NaN where missing), texts, or strL references.
    std::vector<int8_t> int8s;
    std::vector<int16_t> int16s;
    std::vector<int32_t> int32s;
    std::vector<float> floats;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    std::vector<uint64_t> refs;
    bool any_missing = false;
    size_t latin1 = 0;  // texts read as Latin-1
};

Store store_of(uint64_t type, size_t& width) {
    if (type >= 1 && type <= 2045) {
        width = type;
        return Store::Str;
    }
    switch (type) {
        case 32768:
            width = 8;
            return Store::StrL;
        case 65526:
            width = 8;
            return Store::Double;
        case 65527:
            width = 4;
            return Store::Float;
        case 65528:
            width = 4;
            return Store::Int32;
        case 65529:
            width = 2;
            return Store::Int16;
        case 65530:
            width = 1;
            return Store::Int8;
        default:
            damaged("a variable has the unknown type " + std::to_string(type));
    }
}

// Stata's largest non-missing value of each whole-number type; the 27 codes above it are ., .a,
// ..., .z.
constexpr int64_t kMaxInt8 = 100, kMaxInt16 = 32740, kMaxInt32 = 2147483620;
constexpr uint32_t kFloatMissing = 0x7f000000;              // . as a float's bits
constexpr uint64_t kDoubleMissing = 0x7fe0000000000000ULL;  // . as a double's bits

double missing_of_code(int64_t code) {
    return code >= 1 && code <= 26 ? tagged_missing(static_cast<char>('a' + code - 1)) : kNaN;
}

// A float as stored is missing from 2^127 up (past the largest float Stata holds), or as a NaN.
inline bool float_is_missing(float f) {
    return !(f < 0x1p127f);
}

// The missing value of a float's bits: .a to .z by their code, else the system missing value.
inline double float_missing(uint32_t bits) {
    const bool coded = !(bits >> 31) && bits >= kFloatMissing;
    return missing_of_code(coded ? (bits - kFloatMissing) >> 11 : 0);
}

template <bool Swap>
inline double double_value(const char* p) {
    const uint64_t bits = load<Swap, uint64_t>(p);
    const double d = std::bit_cast<double>(bits);
    if (!(d < 0x1p1023)) {  // from 2^1023 up (past the largest double Stata holds), or a NaN
        const bool coded = !(bits >> 63) && bits >= kDoubleMissing;
        return missing_of_code(coded ? static_cast<int64_t>((bits - kDoubleMissing) >> 40) : 0);
    }
    return d;
}

// Where the sections of a file lie. Releases from 117 give every offset in their map;
// releases 114 and 115 put the sections one after the other, the value labels last.
struct Layout {
    Release release;
    bool big_endian = false;
    uint64_t k = 0, n = 0;
    std::array<uint64_t, 14> map{};
    uint64_t data_start = 0;
    bool xml() const { return release.number >= 117; }
};

// The tags that open and close each section of the map, by map entry; the stretch between them
// has a fixed length (fixed_body) or is a run of tagged records (walked by section_end).
constexpr std::array<std::string_view, 13> kOpening = {"<stata_dta>",
                                                       "<map>",
                                                       "<variable_types>",
                                                       "<varnames>",
                                                       "<sortlist>",
                                                       "<formats>",
                                                       "<value_label_names>",
                                                       "<variable_labels>",
                                                       "<characteristics>",
                                                       "<data>",
                                                       "<strls>",
                                                       "<value_labels>",
                                                       "</stata_dta>"};
constexpr std::array<std::string_view, 12> kClosing = {"",
                                                       "</map>",
                                                       "</variable_types>",
                                                       "</varnames>",
                                                       "</sortlist>",
                                                       "</formats>",
                                                       "</value_label_names>",
                                                       "</variable_labels>",
                                                       "</characteristics>",
                                                       "</data>",
                                                       "</strls>",
                                                       "</value_labels>"};

bool tag_at(const Source& source, uint64_t at, std::string_view tag) {
    return at <= source.size() && tag.size() <= source.size() - at &&
           source.read(at, tag.size()) == tag;
}

// a * b + c, or damaged when it overflows.
uint64_t checked(uint64_t a, uint64_t b, uint64_t c = 0) {
    uint64_t out;
    if (__builtin_mul_overflow(a, b, &out) || __builtin_add_overflow(out, c, &out))
        damaged("a section is longer than any file");
    return out;
}

// The bytes of one row: the widths of the stored types of the variable_types section.
uint64_t row_width_of(const Source& source, const Layout& layout) {
    const uint64_t at = layout.map[kTypes] + kOpening[kTypes].size();
    if (!tag_at(source, checked(layout.k, 2, at), "</variable_types>"))
        damaged("expected </variable_types>");
    const std::string types = source.read(at, checked(layout.k, 2));
    uint64_t width = 0;
    for (uint64_t i = 0; i < layout.k; ++i) {
        size_t w = 0;
        store_of(read_uint(std::string_view(types).substr(2 * i, 2), 2, layout.big_endian), w);
        width += w;
    }
    return width;
}

// Where the data of a file that ends too early stop: the observation and the variable, whose
// name is read from the variable names before the data.
std::string cut_short(const Source& source, const Layout& layout, uint64_t data) {
    const uint64_t row_width = row_width_of(source, layout);
    const uint64_t bytes = source.size() - std::min(data, source.size());
    const uint64_t observation = row_width == 0 ? 1 : bytes / row_width + 1;
    uint64_t within = row_width == 0 ? 0 : bytes % row_width;
    const uint64_t types = layout.map[kTypes] + kOpening[kTypes].size();
    const std::string widths = source.read(types, checked(layout.k, 2));
    uint64_t variable = 0;
    for (; variable + 1 < layout.k; ++variable) {
        size_t w = 0;
        store_of(read_uint(std::string_view(widths).substr(2 * variable, 2), 2, layout.big_endian),
                 w);
        if (within < w) break;
        within -= w;
    }
    std::string message =
        "the file is cut short: it ends in observation " + std::to_string(observation);
    const uint64_t name_width = layout.release.name_width;
    const uint64_t name_at =
        checked(variable, name_width, layout.map[kNames] + kOpening[kNames].size());
    if (layout.k > 0 && tag_at(source, name_at, "") && name_width <= source.size() - name_at) {
        std::string name = source.read(name_at, name_width);
        name = name.substr(0, name.find('\0'));
        message += ", variable " + printable_name(name);
    }
    return message;
}

// Where the section at map entry `entry` (placed at layout.map[entry]) ends: just past its
// closing tag.
uint64_t section_end(const Source& source, const Layout& layout, size_t entry) {
    const Release& r = layout.release;
    const uint64_t k = layout.k;
    uint64_t at = checked(1, layout.map[entry], kOpening[entry].size());
    // A file that ends inside a section before the data is cut short; later sections say so.
    auto past_end = [&]() {
        if (entry < kData) damaged("the file is cut short: it ends before its data");
        damaged("the section " + std::string(kOpening[entry]) + " runs past the file's end");
    };
    auto uint_at = [&](uint64_t offset, size_t width) {
        if (offset > source.size() || width > source.size() - offset) past_end();
        return read_uint(source.read(offset, width), width, layout.big_endian);
    };
    // Records of a tag, a length of `length_width` bytes at `length_at` past the tag's start,
    // and that many bytes after `header` bytes, closed by a tag, until the section's closing tag.
    auto records = [&](std::string_view open, size_t length_at, size_t length_width, size_t header,
                       std::string_view close) {
        while (!tag_at(source, at, kClosing[entry])) {
            if (at > source.size() || source.size() - at < kClosing[entry].size()) past_end();
            if (!tag_at(source, at, open)) damaged("expected " + std::string(open));
            at = checked(1, at, header + uint_at(checked(1, at, length_at), length_width));
            if (!close.empty()) {
                if (!tag_at(source, at, close)) damaged("expected " + std::string(close));
                at += close.size();
            }
        }
    };
    switch (entry) {
        case 1:
            at = checked(14, 8, at);
            break;
        case kTypes:
            at = checked(k, 2, at);
            break;
        case kNames:
        case kLabelNames:
            at = checked(k, r.name_width, at);
            break;
        case 4:  // the sort list: K + 1 entries of the width of K
            at = checked(k + 1, r.k_width, at);
            break;
        case kFormats:
            at = checked(k, r.format_width, at);
            break;
        case kVariableLabels:
            at = checked(k, r.label_width, at);
            break;
        case kCharacteristics:
            records("<ch>", 4, 4, 8, "</ch>");
            break;
        case kData: {
            const uint64_t data = at;
            at = checked(layout.n, row_width_of(source, layout), at);
            if (at > source.size()) damaged(cut_short(source, layout, data));
            break;
        }
        case kStrls:
            // "GSO", the variable (4 bytes), the observation, the type (1 byte), the length.
            records("GSO", 3 + 4 + r.gso_o_width + 1, 4, 3 + 4 + r.gso_o_width + 1 + 4, "");
            break;
        case kValueLabels:
            records("<lbl>", 5, 4, 5 + 4 + r.name_width + 3, "</lbl>");
            break;
        default:
            damaged("no section follows </stata_dta>");
    }
    if (!tag_at(source, at, kClosing[entry])) {
        if (at > source.size() || source.size() - at < kClosing[entry].size()) past_end();
        damaged("expected " + std::string(kClosing[entry]));
    }
    return at + kClosing[entry].size();
}

// Each section where the map says it is, when its opening tag is really there; else where the
// section before it ends. Stata 13 itself writes a wrong map entry for the variable labels (0,
// or an offset that does not point at the tag); other readers find that section by position too.
void place_sections(const Source& source, Layout& layout, uint64_t map_at) {
    layout.map[0] = 0;
    layout.map[1] = map_at;
    for (size_t entry = kTypes; entry <= kDataClose; ++entry) {
        if (tag_at(source, layout.map[entry], kOpening[entry])) continue;
        const uint64_t after = section_end(source, layout, entry - 1);
        if (!tag_at(source, after, kOpening[entry]))
            damaged("expected " + std::string(kOpening[entry]));
        layout.map[entry] = after;
    }
}

Layout read_xml_header(const Source& source, const std::string& head, int number) {
    Layout layout;
    layout.release = release_of(number);
    Cursor c(head, false);
    c.expect("<stata_dta><header><release>");
    c.bytes(3, "the release");
    c.expect("</release><byteorder>");
    const std::string_view order = c.bytes(3, "the byte order");
    if (order != "MSF" && order != "LSF") damaged("unknown byte order");
    layout.big_endian = order == "MSF";
    Cursor h(std::string_view(head).substr(c.pos()), layout.big_endian);
    h.expect("</byteorder><K>");
    layout.k = h.uint(layout.release.k_width, "the header");
    h.expect("</K><N>");
    layout.n = h.uint(layout.release.n_width, "the header");
    h.expect("</N><label>");
    h.bytes(h.uint(layout.release.label_length_width, "the header"), "the data label");
    h.expect("</label><timestamp>");
    h.bytes(h.uint(1, "the header"), "the time stamp");
    h.expect("</timestamp></header>");
    const uint64_t map_at = c.pos() + h.pos();
    h.expect("<map>");
    for (uint64_t& offset : layout.map) offset = h.uint(8, "the map");
    h.expect("</map>");
    place_sections(source, layout, map_at);
    layout.data_start = layout.map[kData] + 6;
    return layout;
}

// Releases 114 and 115: a header of 109 bytes, then the variables' types (one byte each),
// names, sort list, formats, value-label names and labels, the expansion fields, the data.
constexpr uint64_t kOldHeader = 109;

uint64_t old_descriptor_bytes(const Release& r, uint64_t k) {
    return k + r.name_width * k + 2 * (k + 1) + r.format_width * k + r.name_width * k +
           r.label_width * k;
}

Layout read_old_header(const Source& source, const std::string& head, int number) {
    Layout layout;
    layout.release = release_of(number);
    Cursor c(head, false);
    c.need(kOldHeader, "the header");
    layout.big_endian = head[1] == 1;
    Cursor h(std::string_view(head).substr(4), layout.big_endian);
    layout.k = h.uint(2, "the header");
    layout.n = h.uint(4, "the header");
    // The expansion fields: a type byte and a 4-byte length each, until type 0 and length 0.
    uint64_t at = kOldHeader + old_descriptor_bytes(layout.release, layout.k);
    while (true) {
        if (at > source.size() || source.size() - at < 5) damaged("the file ends early");
        const std::string field = source.read(at, 5);
        const uint64_t length = read_uint(std::string_view(field).substr(1), 4, layout.big_endian);
        at += 5;
        if (field[0] == 0 && length == 0) break;
        if (length > source.size() - at) damaged("the file ends early");
        at += length;
    }
    layout.data_start = at;
    return layout;
}

Layout read_layout(const Source& source) {
    const std::string head = source.read(0, std::min<uint64_t>(source.size(), 1 << 17));
    const int number = own_release(head);
    if (number == 0) damaged("not a Stata file of release 114 to 119");
    return number >= 117 ? read_xml_header(source, head, number)
                         : read_old_header(source, head, number);
}

// The bytes of the section at map entry `entry`, starting with its tag and holding at least
// `need` bytes after it.
std::string section(const Source& source, const Layout& layout, size_t entry, std::string_view tag,
                    uint64_t need) {
    const uint64_t at = layout.map[entry];
    if (at > source.size() || tag.size() + need > source.size() - at)
        damaged("the section " + std::string(tag) + " lies beyond the file's end");
    std::string bytes = source.read(at, tag.size() + need);
    if (!bytes.starts_with(tag)) damaged("expected " + std::string(tag));
    return bytes.substr(tag.size());
}

// A fixed-width text field of the metadata: up to its NUL, trailing blanks removed.
std::string field_text(std::string_view field, const Release& release, bool& fell_back) {
    std::string_view text = until_nul(field);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return decode_dta_text(text, release.encoding, fell_back);
}

// Stored types of releases 114 and 115, in the codes of the later releases.
uint64_t later_type(uint64_t old) {
    if (old >= 1 && old <= 244) return old;
    if (old >= 251) return 65530 - (old - 251);  // byte, int, long, float, double
    return 0;
}

std::vector<Variable> read_variables(const Source& source, const Layout& layout, bool& fell_back) {
    const Release& r = layout.release;
    const uint64_t k = layout.k;
    if (k > source.size() / 2) damaged("more variables than the file has bytes");
    std::string types, names, formats, sets, labels;
    size_t type_width = 2;
    if (layout.xml()) {
        types = section(source, layout, kTypes, "<variable_types>", 2 * k);
        names = section(source, layout, kNames, "<varnames>", r.name_width * k);
        formats = section(source, layout, kFormats, "<formats>", r.format_width * k);
        sets = section(source, layout, kLabelNames, "<value_label_names>", r.name_width * k);
        labels = section(source, layout, kVariableLabels, "<variable_labels>", r.label_width * k);
    } else {
        type_width = 1;
        const std::string all = source.read(kOldHeader, old_descriptor_bytes(r, k));
        size_t at = 0;
        auto next = [&](uint64_t n) {
            std::string out = all.substr(at, n);
            at += n;
            return out;
        };
        types = next(k);
        names = next(r.name_width * k);
        next(2 * (k + 1));
        formats = next(r.format_width * k);
        sets = next(r.name_width * k);
        labels = next(r.label_width * k);
    }
    std::vector<Variable> variables(k);
    size_t offset = 0;
    for (uint64_t i = 0; i < k; ++i) {
        Variable& v = variables[i];
        const uint64_t type = read_uint(std::string_view(types).substr(type_width * i, type_width),
                                        type_width, layout.big_endian);
        v.store = store_of(layout.xml() ? type : later_type(type), v.width);
        v.offset = offset;
        offset += v.width;
        auto field = [&](const std::string& s, size_t width) {
            return field_text(std::string_view(s).substr(width * i, width), r, fell_back);
        };
        v.name = field(names, r.name_width);
        v.format = field(formats, r.format_width);
        v.label_set = field(sets, r.name_width);
        v.label = field(labels, r.label_width);
    }
    return variables;
}

// ----- the data

struct RowStats {  // one thread's findings for one variable
    bool any_missing = false;
    size_t latin1 = 0;
};

template <bool Swap, class T>
bool scatter_ints(const char* base, size_t stride, size_t m, T* out, int64_t max) {
    bool missing = false;
    for (size_t i = 0; i < m; ++i) {
        const T v = load<Swap, T>(base + i * stride);
        out[i] = v;
        missing |= v > max;
    }
    return missing;
}

// Rows first .. first + m - 1 of variable v, from a block of rows of `stride` bytes each.
template <bool Swap>
void scatter(Variable& v, const Release& release, const char* rows, size_t stride, size_t m,
             size_t first, RowStats& stats) {
    const char* base = rows + v.offset;
    switch (v.store) {
        case Store::Int8:
            stats.any_missing |=
                scatter_ints<Swap, int8_t>(base, stride, m, v.int8s.data() + first, kMaxInt8);
            break;
        case Store::Int16:
            stats.any_missing |=
                scatter_ints<Swap, int16_t>(base, stride, m, v.int16s.data() + first, kMaxInt16);
            break;
        case Store::Int32:
            stats.any_missing |=
                scatter_ints<Swap, int32_t>(base, stride, m, v.int32s.data() + first, kMaxInt32);
            break;
        case Store::Float: {
            float* dst = v.floats.data() + first;
            bool missing = false;
            for (size_t i = 0; i < m; ++i) {
                dst[i] = std::bit_cast<float>(load<Swap, uint32_t>(base + i * stride));
                missing |= float_is_missing(dst[i]);
            }
            stats.any_missing |= missing;
            break;
        }
        case Store::Double: {
            double* dst = v.numbers.data() + first;
            for (size_t i = 0; i < m; ++i) dst[i] = double_value<Swap>(base + i * stride);
            break;
        }
        case Store::Str:
            for (size_t i = 0; i < m; ++i) {
                const std::string_view text =
                    until_nul(std::string_view(base + i * stride, v.width));
                bool fell_back = false;
                v.texts[first + i] = decode_dta_text(text, release.encoding, fell_back);
                stats.latin1 += fell_back;
            }
            break;
        case Store::StrL: {
            const size_t vw = release.strl_v_width;
            for (size_t i = 0; i < m; ++i) {
                const std::string_view ref(base + i * stride, 8);
                // The variable number, then the observation number, each in the file's order.
                const bool big = Swap == (std::endian::native == std::endian::little);
                const uint64_t var = read_uint(ref.substr(0, vw), vw, big);
                const uint64_t obs = read_uint(ref.substr(vw), 8 - vw, big);
                v.refs[first + i] = (var << (8 * (8 - vw))) | obs;
            }
            break;
        }
    }
}

void allocate(std::vector<Variable>& variables, size_t rows) {
    const size_t threads = std::min<size_t>(variables.size(), rows >= (1 << 20) ? 8 : 1);
    parallel_chunks(variables.size(), threads, [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            Variable& v = variables[i];
            switch (v.store) {
                case Store::Int8:
                    v.int8s = large_vector<int8_t>(rows);
                    break;
                case Store::Int16:
                    v.int16s = large_vector<int16_t>(rows);
                    break;
                case Store::Int32:
                    v.int32s = large_vector<int32_t>(rows);
                    break;
                case Store::Float:
                    v.floats = large_vector<float>(rows);
                    break;
                case Store::Double:
                    v.numbers = large_vector<double>(rows);
                    break;
                case Store::Str:
                    v.texts.resize(rows);
                    break;
                case Store::StrL:
                    v.refs = large_vector<uint64_t>(rows);
                    v.texts.resize(rows);
                    break;
            }
        }
    });
}

void read_data(const Source& source, const Layout& layout, std::vector<Variable>& variables,
               size_t rows, size_t row_width) {
    if (rows == 0 || row_width == 0) return;
    const uint64_t start = layout.data_start;
    constexpr size_t kBlockBytes = size_t{1} << 20;
    const size_t block_rows = std::max<size_t>(1, kBlockBytes / row_width);
    const size_t chunks = row_width > kBlockBytes ? 1 : chunk_count(rows);
    std::vector<std::vector<RowStats>> stats(chunks, std::vector<RowStats>(variables.size()));
    const bool swap = layout.big_endian != (std::endian::native == std::endian::big);
    parallel_chunks(rows, chunks, [&](size_t chunk, size_t begin, size_t end) {
        std::unique_ptr<char[]> buffer(new char[block_rows * row_width]);
        for (size_t r = begin; r < end; r += block_rows) {
            const size_t m = std::min(block_rows, end - r);
            source.read(start + r * row_width, m * row_width, buffer.get());
            for (size_t i = 0; i < variables.size(); ++i) {
                if (swap)
                    scatter<true>(variables[i], layout.release, buffer.get(), row_width, m, r,
                                  stats[chunk][i]);
                else
                    scatter<false>(variables[i], layout.release, buffer.get(), row_width, m, r,
                                   stats[chunk][i]);
            }
        }
    });
    for (size_t i = 0; i < variables.size(); ++i)
        for (const auto& chunk : stats) {
            variables[i].any_missing |= chunk[i].any_missing;
            variables[i].latin1 += chunk[i].latin1;
        }
}

// ----- strLs

void read_strls(const Source& source, const Layout& layout, std::vector<Variable>& variables,
                size_t rows) {
    const bool any = std::any_of(variables.begin(), variables.end(),
                                 [](const Variable& v) { return v.store == Store::StrL; });
    if (!any) return;
    if (!layout.xml()) damaged("a strL in a file of a release without them");
    const uint64_t at = layout.map[kStrls], end = layout.map[kValueLabels];
    if (end < at || end > source.size()) damaged("the strLs lie beyond the file's end");
    const std::string bytes = source.read(at, end - at);
    const Release& r = layout.release;
    Cursor c(bytes, layout.big_endian);
    c.expect("<strls>");
    std::unordered_map<uint64_t, size_t> index;  // reference to position in texts
    std::vector<std::string> texts;
    std::vector<uint8_t> fell_back;
    const size_t vw = r.strl_v_width;
    while (!c.at("</strls>")) {
        c.expect("GSO");
        const uint64_t var = c.uint(4, "a strL");
        const uint64_t obs = c.uint(r.gso_o_width, "a strL");
        const uint64_t type = c.uint(1, "a strL");
        const uint64_t length = c.uint(4, "a strL");
        std::string_view content = c.bytes(length, "a strL");
        if (type != 129 && type != 130) damaged("a strL has an unknown type");
        if (var >> (8 * vw) || obs >> (8 * (8 - vw))) continue;  // no reference can name it
        content = until_nul(content);
        bool latin1 = false;
        index[(var << (8 * (8 - vw))) | obs] = texts.size();
        texts.push_back(decode_dta_text(content, r.encoding, latin1));
        fell_back.push_back(latin1);
    }
    for (Variable& v : variables) {
        if (v.store != Store::StrL) continue;
        for (size_t i = 0; i < rows; ++i) {
            if (v.refs[i] == 0) continue;
            const auto found = index.find(v.refs[i]);
            if (found == index.end()) damaged("a strL of " + v.name + " is not in the file");
            v.texts[i] = texts[found->second];
            v.latin1 += fell_back[found->second];
        }
        v.refs = {};
    }
}

// ----- value labels

std::map<std::string, std::vector<ValueLabel>> read_value_labels(const Source& source,
                                                                 const Layout& layout,
                                                                 uint64_t value_labels_start,
                                                                 bool& fell_back) {
    std::map<std::string, std::vector<ValueLabel>> sets;
    // Releases from 117 mark the value labels with tags; 114 and 115 put them after the data,
    // up to the end of the file.
    const uint64_t at = layout.xml() ? layout.map[kValueLabels] : value_labels_start;
    const uint64_t end = layout.xml() ? layout.map[kDataClose] : source.size();
    if (end < at || end > source.size()) damaged("the value labels lie beyond the file's end");
    const std::string bytes = source.read(at, end - at);
    const Release& r = layout.release;
    Cursor c(bytes, layout.big_endian);
    if (layout.xml()) c.expect("<value_labels>");
    while (layout.xml() ? !c.at("</value_labels>") : c.left() > 0) {
        if (layout.xml()) c.expect("<lbl>");
        const uint64_t length = c.uint(4, "a value label");
        const std::string name = field_text(c.bytes(r.name_width, "a value label"), r, fell_back);
        c.bytes(3, "a value label");
        Cursor t(c.bytes(length, "a value label"), layout.big_endian);
        if (layout.xml()) c.expect("</lbl>");
        const uint64_t n = t.uint(4, "a value label");
        const uint64_t text_length = t.uint(4, "a value label");
        if (n > t.left() / 8) damaged("a value label holds more values than bytes");
        std::vector<uint64_t> offsets(n);
        std::vector<int64_t> values(n);
        for (uint64_t& o : offsets) o = t.uint(4, "a value label");
        for (int64_t& v : values) v = static_cast<int32_t>(t.uint(4, "a value label"));
        const std::string_view texts = t.bytes(text_length, "a value label");
        std::vector<ValueLabel>& entries = sets[name];
        for (uint64_t i = 0; i < n; ++i) {
            if (offsets[i] >= texts.size()) damaged("a value label's text is not in the file");
            ValueLabel entry;
            entry.label = field_text(texts.substr(offsets[i]), r, fell_back);
            const int64_t code = values[i] - kMaxInt32 - 1;
            if (code < 0)
                entry.value = Cell::of_int(values[i]);
            else if (code >= 1 && code <= 26)
                entry.value = Cell::of_text(std::string(".") + static_cast<char>('a' + code - 1));
            else
                continue;  // the system missing value carries no label
            entries.push_back(std::move(entry));
        }
    }
    return sets;
}

// ----- columns

// Whole numbers with Stata's missing codes (above max) as numbers with NaN where missing.
template <class T>
std::vector<double> ints_as_numbers(const std::vector<T>& ints, int64_t max) {
    std::vector<double> out = large_vector<double>(ints.size());
    parallel_chunks(out.size(), chunk_count(out.size()), [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const int64_t x = ints[i];
            out[i] = x > max ? missing_of_code(x - max - 1) : static_cast<double>(x);
        }
    });
    return out;
}

// Floats as stored with their missing values as doubles (.a to .z keep their letter).
std::vector<double> floats_as_numbers(const std::vector<float>& floats) {
    std::vector<double> out = large_vector<double>(floats.size());
    parallel_chunks(out.size(), chunk_count(out.size()), [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            out[i] = float_is_missing(floats[i]) ? float_missing(std::bit_cast<uint32_t>(floats[i]))
                                                 : floats[i];
    });
    return out;
}

// A float variable's missing values as NaN in place, when none of them is .a to .z (whose
// letter only a double keeps); false, with the floats untouched, when one is.
bool system_missing_only(std::vector<float>& floats) {
    for (float f : floats)
        if (float_is_missing(f) && missing_tag(float_missing(std::bit_cast<uint32_t>(f))) != 0)
            return false;
    for (float& f : floats)
        if (float_is_missing(f)) f = std::numeric_limits<float>::quiet_NaN();
    return true;
}

// byte, int, long and float variables keep their width (int8, int16, int32, float32) unless
// they hold missing values: whole numbers then become float64, as do floats holding .a to .z.
Column make_column(Variable& v, std::vector<std::string>& notes) {
    const MomentScale scale = stata_moment(v.format);
    const bool plain = scale.moment == Moment::None;
    switch (v.store) {
        case Store::Str:
        case Store::StrL:
            if (v.latin1 > 0)
                notes.push_back("(" + std::to_string(v.latin1) + " text" +
                                (v.latin1 == 1 ? "" : "s") + " of " + v.name +
                                " not valid UTF-8, read as Latin-1)");
            return Column(std::move(v.texts));
        case Store::Int8:
            if (!v.any_missing && plain) return Column(std::move(v.int8s));
            v.numbers = ints_as_numbers(v.int8s, kMaxInt8);
            v.int8s = {};
            break;
        case Store::Int16:
            if (!v.any_missing && plain) return Column(std::move(v.int16s));
            v.numbers = ints_as_numbers(v.int16s, kMaxInt16);
            v.int16s = {};
            break;
        case Store::Int32:
            if (!v.any_missing && plain) return Column(std::move(v.int32s));
            v.numbers = ints_as_numbers(v.int32s, kMaxInt32);
            v.int32s = {};
            break;
        case Store::Float:
            if (plain && (!v.any_missing || system_missing_only(v.floats)))
                return Column(std::move(v.floats));
            v.numbers = floats_as_numbers(v.floats);
            v.floats = {};
            break;
        case Store::Double:
            break;
    }
    if (scale.moment != Moment::None)
        return moment_column(v.numbers, scale, v.name, kept_format(scale, v.format), notes);
    return Column(std::move(v.numbers));
}

// Where the data of a file that ends too early stop: the observation and the variable.
std::string cut_short(const std::vector<Variable>& variables, uint64_t bytes, size_t row_width) {
    uint64_t within = bytes % row_width;
    std::string name = variables.front().name;
    for (const Variable& v : variables) {
        name = v.name;
        if (within < v.width) break;
        within -= v.width;
    }
    return "the file is cut short: it ends in observation " +
           std::to_string(bytes / row_width + 1) + ", variable " + name;
}

DataFile read_from(const Source& source) {
    const Layout layout = read_layout(source);
    bool metadata_latin1 = false;
    std::vector<Variable> variables = read_variables(source, layout, metadata_latin1);
    size_t row_width = 0;
    for (const Variable& v : variables) row_width += v.width;
    const uint64_t start = layout.data_start;
    uint64_t rows = layout.n;
    if (row_width == 0)
        rows = std::min<uint64_t>(rows, source.size());
    else if (start > source.size() || rows > (source.size() - start) / row_width)
        damaged(cut_short(variables, source.size() - std::min(start, source.size()), row_width));

    allocate(variables, rows);
    read_data(source, layout, variables, rows, row_width);
    read_strls(source, layout, variables, rows);
    const auto sets = read_value_labels(source, layout, start + rows * row_width, metadata_latin1);
    if (layout.xml() && source.read(layout.map[kDataClose], 12) != "</stata_dta>")
        damaged("expected </stata_dta>");

    DataFile result;
    result.frame = Frame(rows);
    for (Variable& v : variables) {
        if (result.frame.has(v.name)) damaged("the variable " + v.name + " appears twice");
        if (!v.label.empty()) result.variable_labels[v.name] = v.label;
        if (!v.label_set.empty()) {
            const auto set = sets.find(v.label_set);
            if (set != sets.end()) result.value_labels[v.name] = set->second;
        }
        result.frame.set(v.name, make_column(v, result.notes));
    }
    if (metadata_latin1)
        result.notes.push_back("(names or labels not valid UTF-8, read as Latin-1)");
    return result;
}

}  // namespace

int own_release(std::string_view head) {
    // 114 and 115: the release in the first byte, then the byte order (1 big-endian, 2
    // little-endian) and the file type (1).
    if (head.size() >= 4 && (head[0] == 114 || head[0] == 115) && (head[1] == 1 || head[1] == 2) &&
        head[2] == 1)
        return head[0];
    constexpr std::string_view prefix = "<stata_dta><header><release>";
    if (!head.starts_with(prefix) || head.size() < prefix.size() + 3) return 0;
    const std::string_view number = head.substr(prefix.size(), 3);
    if (number == "117") return 117;
    if (number == "118") return 118;
    if (number == "119") return 119;
    return 0;
}

DataFile read_dta_own(const std::string& path) {
    const FileSource source(path);
    return read_from(source);
}

DataFile read_dta_bytes(std::string_view bytes) {
    const MemorySource source(bytes);
    return read_from(source);
}

DataFile read_dta(const std::string& path) {
    try {
        {
            const FileSource source(path);
            char head[64] = {};
            const auto got = static_cast<size_t>(std::min<uint64_t>(source.size(), sizeof head));
            source.read(0, got, head);
            if (own_release(std::string_view(head, got)) != 0) return read_from(source);
        }
        return read_dta_with_readstat(path);
    } catch (const UnexpectedError& error) {
        // A damaged file is named, since a command may read several.
        constexpr std::string_view kDamaged = "damaged file: ";
        const std::string_view message = error.what();
        if (std::string_view(error.type_name()) != "ReadstatError" ||
            !message.starts_with(kDamaged))
            throw;
        throw UnexpectedError("ReadstatError", "damaged file " + path + ": " +
                                                   std::string(message.substr(kDamaged.size())));
    }
}

}  // namespace quobel::io::stata_spss
