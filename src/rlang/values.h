#pragma once
// The values that R-mode evaluation passes around, and the context it evaluates in.
//
// Vectors carry no row labels: a row's label is its position. Two vectors pair element by
// element; a one-element vector or a single value repeats over the other side, as in R, and
// any other difference in length is an RError naming both lengths.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "frame/frame.h"
#include "rlang/scalar.h"

namespace quobel::rlang {

using FramePtr = std::shared_ptr<const Frame>;

// A one-dimensional column of values. Its column holds the data library's kinds (missing as
// NaN in floating columns and as a missing cell in object columns); a nullable vector also
// has an NA mask, which is how the logical type (bool with NA) and the nullable integer type
// (int64 with NA) hold their missing elements.
class Vector {
  public:
    explicit Vector(Column column);
    // A bool or int64 column with its NA mask (1 where the element is NA).
    static Vector nullable(Column column, std::vector<uint8_t> na);
    // The column of that position of a frame, shared with the frame rather than copied.
    static Vector of_frame_column(const FramePtr& frame, size_t index);

    const Column& column() const { return *column_; }
    Kind kind() const { return column_->kind(); }
    size_t size() const { return column_->size(); }
    bool is_nullable() const { return na_ != nullptr; }
    // The NA mask of a nullable vector; null otherwise.
    const std::vector<uint8_t>* na() const { return na_.get(); }
    // A logical vector: the bool kind, nullable or not.
    bool is_logical() const { return kind() == Kind::Bool; }

    bool is_missing(size_t i) const;
    // The column itself, moved out when this vector is its only holder, else copied.
    Column release_column() &&;
    // 1 where the element is missing.
    std::vector<uint8_t> missing_mask() const;
    // Element i as a single value (a missing element as the missing marker; categories as
    // their values, dates as R's numbers of them: days or seconds since 1970).
    Scalar element(size_t i) const;

    // What a vector read from a labelled column carries, as R's attributes: the variable label
    // of a column without value labels, which R's arithmetic and mathematical functions keep;
    // a column with value labels is R's labelled class, whose arithmetic keeps nothing.
    const std::string* label() const { return label_.get(); }
    bool value_labelled() const { return value_labelled_; }
    void carry(std::shared_ptr<const std::string> label, bool value_labelled) {
        label_ = std::move(label);
        value_labelled_ = value_labelled;
    }

  private:
    std::shared_ptr<const Column> column_;
    std::shared_ptr<const std::vector<uint8_t>> na_;
    std::shared_ptr<const std::string> label_;
    bool value_labelled_ = false;
};

// What group_by() hands on: a frame and the names of its grouping columns.
struct Grouped {
    Grouped(FramePtr frame, std::vector<std::string> keys)
        : frame(std::move(frame)), keys(std::move(keys)) {}
    FramePtr frame;
    std::vector<std::string> keys;
};

struct Value;

// What c() builds: plain values in order.
struct List {
    std::vector<Value> items;
};

struct Value {
    using Variant = std::variant<Scalar, Vector, List, FramePtr, Grouped>;

    Value() : data(Scalar(Missing{})) {}
    Value(Scalar scalar) : data(std::move(scalar)) {}
    Value(Missing m) : data(Scalar(m)) {}
    Value(bool b) : data(Scalar(b)) {}
    Value(int64_t i) : data(Scalar(i)) {}
    Value(double d) : data(Scalar(d)) {}
    Value(std::string s) : data(Scalar(std::move(s))) {}
    Value(const char* s) : data(Scalar(std::string(s))) {}
    Value(Vector v) : data(std::move(v)) {}
    Value(List l) : data(std::move(l)) {}
    Value(FramePtr f) : data(std::move(f)) {}
    Value(Grouped g) : data(std::move(g)) {}

    const Scalar* scalar() const { return std::get_if<Scalar>(&data); }
    const Vector* vector() const { return std::get_if<Vector>(&data); }
    const List* list() const { return std::get_if<List>(&data); }
    const FramePtr* frame() const { return std::get_if<FramePtr>(&data); }
    const Grouped* grouped() const { return std::get_if<Grouped>(&data); }

    Variant data;
};

// The names R mode remembers between lines: the data frame df and every name the user made.
using Environment = std::map<std::string, Value>;

// Lines a verb has to say about what it did (where dplyr would print a message), printed
// before the line's result.
using Notes = std::vector<std::string>;

// The context of one evaluation: names are looked up among the columns of `frame` first,
// then in `environment`; `rows` is what n() reports (by default the frame's row count, or 0
// without a frame). Notes go to `notes` when there is somewhere for them to go.
struct Scope {
    Scope(const Environment& environment, FramePtr frame = nullptr,
          std::optional<size_t> rows = std::nullopt, Notes* notes = nullptr);

    // A scope over another frame (or none), with the same names and the same place for notes.
    Scope over(FramePtr frame) const { return Scope(environment, std::move(frame), {}, notes); }
    void note(std::string line) const {
        if (notes) notes->push_back(std::move(line));
    }

    const Environment& environment;
    FramePtr frame;
    size_t rows;
    Notes* notes;
};

// The length two sides pair to: equal lengths, or the other side's length when one side has
// a single element. Anything else is an RError naming both lengths.
size_t paired_length(size_t left, size_t right);
// The RError of two lengths that do not pair.
[[noreturn]] void lengths_differ(size_t left, size_t right);

// A c() list read as a vector: int64 when every item is an integer, float64 when all are
// numbers (NaN for missing ones), a logical vector when all are logical values (NA for
// missing ones), otherwise an object column of the items. A list holding a data frame or
// another list is refused.
Vector list_as_vector(const List& list);

// The result of arithmetic or a mathematical function of `first` (and `second`) with the
// variable label R keeps: the first labelled operand's, unless an operand has value labels.
Value keeping_label(Value result, const Value& first, const Value* second = nullptr);

// A single value repeated n times as a vector of its own kind (a missing marker as NaN).
Vector repeated(const Scalar& value, size_t n);

}  // namespace quobel::rlang
