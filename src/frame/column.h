#pragma once
// One column of the dataset: a kind and its values in one contiguous vector.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quobel {

// Column kinds, named as users see them (the pandas dtype names).
enum class Kind : uint8_t {
    Bool,
    Int8,
    Int16,
    Int32,
    Int64,
    Float32,
    Float64,
    Object,
    Datetime,
    Category,
};

std::string_view kind_name(
    Kind kind);                   // "bool" ... "float64", "object", "datetime64[ns]", "category"
bool is_integer_kind(Kind kind);  // int8 .. int64
bool is_float_kind(Kind kind);    // float32, float64
bool is_numeric_kind(Kind kind);  // bool, integers and floats

// The missing date-time: the smallest int64, as in pandas.
inline constexpr int64_t kNaT = std::numeric_limits<int64_t>::min();
inline const double kNaN = std::numeric_limits<double>::quiet_NaN();

// What one cell of an object column holds.
enum class CellTag : uint8_t { Text, Missing, Int, Float, Bool };

// One value of an object column, for code that handles single cells (never in a hot loop).
struct Cell {
    CellTag tag = CellTag::Missing;
    std::string text;
    int64_t int_value = 0;
    double float_value = 0.0;
    bool bool_value = false;

    static Cell missing() { return {}; }
    static Cell of_text(std::string t) { return {CellTag::Text, std::move(t), 0, 0.0, false}; }
    static Cell of_int(int64_t v) { return {CellTag::Int, {}, v, 0.0, false}; }
    static Cell of_float(double v) { return {CellTag::Float, {}, 0, v, false}; }
    static Cell of_bool(bool v) { return {CellTag::Bool, {}, 0, 0.0, v}; }
    bool is_missing() const {
        return tag == CellTag::Missing || (tag == CellTag::Float && std::isnan(float_value));
    }
    // The cell as a number (truth values as 1 and 0); none for a text or a missing cell.
    std::optional<double> number() const {
        switch (tag) {
            case CellTag::Int:
                return static_cast<double>(int_value);
            case CellTag::Float:
                return float_value;
            case CellTag::Bool:
                return bool_value ? 1.0 : 0.0;
            default:
                return std::nullopt;
        }
    }
    // The cell as a number, NaN for a text or a missing cell.
    double number_or_nan() const { return number().value_or(kNaN); }
    bool operator==(const Cell& other) const = default;
};

// Python's == between two cell values: missing equals missing, texts by text, numbers (and
// truth values) by value, two whole numbers exactly.
bool same_value(const Cell& a, const Cell& b);

// The cells of an object column. A column of plain texts is a vector of strings and nothing
// more; tags appear once a cell is missing or not a text, payloads once a cell holds a number.
class ObjectData {
  public:
    ObjectData() = default;
    explicit ObjectData(std::vector<std::string> texts) : text_(std::move(texts)) {}

    size_t size() const { return text_.size(); }
    void reserve(size_t n) { text_.reserve(n); }

    CellTag tag(size_t i) const { return tags_.empty() ? CellTag::Text : tags_[i]; }
    bool is_missing(size_t i) const;
    bool is_text(size_t i) const { return tag(i) == CellTag::Text; }
    // Every cell is a text (none missing, none a number).
    bool all_text() const { return tags_.empty(); }
    // Every cell is a text or missing.
    bool texts_or_missing() const;

    const std::string& text(size_t i) const { return text_[i]; }  // "" unless the cell is a text
    int64_t int_value(size_t i) const { return payload_.empty() ? 0 : payload_[i]; }
    double float_value(size_t i) const;
    bool bool_value(size_t i) const { return int_value(i) != 0; }
    Cell cell(size_t i) const;

    void push_text(std::string text);
    void push_missing();
    void push_int(int64_t value);
    void push_float(double value);
    void push_bool(bool value);
    void push(const Cell& cell);
    void set(size_t i, const Cell& cell);
    void set_text(size_t i, std::string text);
    void set_missing(size_t i);

    // Bulk row operations that keep the plain-text fast path (no tags unless needed).
    // take: rows[i] == -1 gives a missing cell; positions must be valid.
    ObjectData take(std::span<const int64_t> rows) const;
    ObjectData take(std::span<const uint32_t> rows) const;
    ObjectData take(std::span<const uint64_t> rows) const;
    // filter: keeps the cells where mask is nonzero; count is the number of those cells.
    ObjectData filter(const std::vector<uint8_t>& mask, size_t count) const;
    void append(const ObjectData& other);
    // Appends n missing cells.
    void append_missing(size_t n);

    // The text storage, for bulk builders that fill it directly.
    std::vector<std::string>& texts() { return text_; }
    const std::vector<std::string>& texts() const { return text_; }

  private:
    void ensure_tags();
    void ensure_payload();
    template <class Index>
    ObjectData take_rows(std::span<const Index> rows) const;

    std::vector<std::string> text_;
    std::vector<CellTag> tags_;
    std::vector<int64_t> payload_;  // int value, bool as 0/1, or a double's bits
};

class Column;

// A categorical column: codes into a list of categories (-1 is missing).
struct CategoryData {
    std::vector<int32_t> codes;
    std::shared_ptr<const Column> categories;
    bool ordered = false;
};

struct Bools {
    std::vector<uint8_t> values;  // 0 or 1
};
// How finely a date-time column counts: nanoseconds (the data library's own kind, 1677-09-22 to
// 2262-04-11), or microseconds for a column holding a date beyond that range (a far "open end"
// such as 9999-12-31, a 1583 date), which keeps any year of the calendar.
enum class TimeResolution : uint8_t { Nanoseconds, Microseconds };

struct Datetimes {
    std::vector<int64_t> values;  // units of the resolution since 1970-01-01, kNaT when missing
    // The display format the data came with ("%td", "%tc", "%tdCCYY-NN-DD"), or "" for none;
    // it travels with the values through row operations (date_numbers.h reads it).
    std::string format;
    TimeResolution resolution = TimeResolution::Nanoseconds;
};

class Column {
  public:
    // The alternatives follow the order of Kind.
    using Storage = std::variant<Bools, std::vector<int8_t>, std::vector<int16_t>,
                                 std::vector<int32_t>, std::vector<int64_t>, std::vector<float>,
                                 std::vector<double>, ObjectData, Datetimes, CategoryData>;

    Column() : data_(std::vector<double>{}) {}
    explicit Column(Storage data) : data_(std::move(data)) {}
    explicit Column(std::vector<int8_t> v) : data_(std::move(v)) {}
    explicit Column(std::vector<int16_t> v) : data_(std::move(v)) {}
    explicit Column(std::vector<int32_t> v) : data_(std::move(v)) {}
    explicit Column(std::vector<int64_t> v) : data_(std::move(v)) {}
    explicit Column(std::vector<float> v) : data_(std::move(v)) {}
    explicit Column(std::vector<double> v) : data_(std::move(v)) {}
    explicit Column(std::vector<std::string> texts) : data_(ObjectData(std::move(texts))) {}
    explicit Column(ObjectData cells) : data_(std::move(cells)) {}

    static Column bools(std::vector<uint8_t> values) {
        return Column(Storage(Bools{std::move(values)}));
    }
    static Column datetimes(std::vector<int64_t> ns, std::string format = {},
                            TimeResolution resolution = TimeResolution::Nanoseconds) {
        return Column(Storage(Datetimes{std::move(ns), std::move(format), resolution}));
    }
    // A column of these values with the format and resolution of `like`.
    static Column datetimes_like(const Datetimes& like, std::vector<int64_t> values) {
        return datetimes(std::move(values), like.format, like.resolution);
    }
    static Column category(std::vector<int32_t> codes, Column categories, bool ordered = false);
    // A column of n missing values (n zeros for integer and bool kinds, which hold no missing).
    static Column of_kind(Kind kind, size_t n);

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    size_t size() const;

    const Storage& storage() const { return data_; }
    Storage& storage() { return data_; }
    template <class F>
    decltype(auto) visit(F&& f) const {
        return std::visit(std::forward<F>(f), data_);
    }
    template <class F>
    decltype(auto) visit(F&& f) {
        return std::visit(std::forward<F>(f), data_);
    }

    // Typed access; throws std::bad_variant_access on the wrong kind.
    template <class T>
    const std::vector<T>& values() const {
        return std::get<std::vector<T>>(data_);
    }
    template <class T>
    std::vector<T>& values() {
        return std::get<std::vector<T>>(data_);
    }
    const Bools& bool_values() const { return std::get<Bools>(data_); }
    const ObjectData& objects() const { return std::get<ObjectData>(data_); }
    ObjectData& objects() { return std::get<ObjectData>(data_); }
    const Datetimes& datetime_values() const { return std::get<Datetimes>(data_); }
    const CategoryData& category_data() const { return std::get<CategoryData>(data_); }

    bool is_numeric() const { return is_numeric_kind(kind()); }

    // Single-cell access for code that is not a hot loop.
    bool is_missing(size_t i) const;
    // A numeric cell as a double (bool as 0/1, missing as NaN); NaN for other kinds.
    double number(size_t i) const;
    // Any cell as an object cell (date-times as Int nanoseconds, or as the text of the date when
    // nanoseconds cannot hold it; categories as their value).
    Cell cell(size_t i) const;

    // 1 where the cell is missing.
    std::vector<uint8_t> missing_mask() const;
    // A numeric column as float64 values (bool as 0/1), a date-time column as the command
    // language's day or millisecond numbers (date_numbers.h); throws for other kinds.
    std::vector<double> to_doubles() const;

  private:
    Storage data_;
};

}  // namespace quobel
