#pragma once
// The dataset: an ordered list of named columns of equal length, and an attribute map that
// travels with it (copied to sub-frames and kept when the session replaces the frame).
// Rows have no labels of their own: a row's label is its position.
// Columns are shared between copies of a frame until one of them is written: copying a frame
// copies no values, and the non-const column() gives the frame a column of its own first.
// Names are found through an index of names to positions, so that a frame of many columns
// finds each in constant time.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frame/column.h"

namespace quobel {

using Attributes = std::map<std::string, std::string>;

class Frame {
  public:
    Frame() = default;
    explicit Frame(size_t nrows) : nrows_(nrows) {}

    size_t nrows() const { return nrows_; }
    size_t ncols() const { return columns_.size(); }
    bool empty() const { return columns_.empty(); }

    const std::vector<std::string>& names() const { return names_; }
    bool has(std::string_view name) const { return find(name).has_value(); }
    std::optional<size_t> find(std::string_view name) const;

    // Throw std::out_of_range naming the column when it is absent.
    const Column& column(std::string_view name) const;
    Column& column(std::string_view name);
    const Column& column(size_t index) const { return *columns_.at(index); }
    Column& column(size_t index) {
        stamp_ = 0;
        return own(columns_.at(index));
    }
    const std::string& name(size_t index) const { return names_.at(index); }
    // True when another frame shares the column (writing it through column() copies it first).
    bool shares(size_t index) const { return columns_.at(index).use_count() > 1; }

    // Adds a column at the end (or at position), or replaces the one of that name in place.
    // The first column of an empty frame sets the row count; later ones must match it.
    void set(const std::string& name, Column column);
    void insert(size_t position, const std::string& name, Column column);
    void rename(std::string_view from, const std::string& to);
    void drop(std::string_view name);
    void drop(const std::vector<std::string>& names);
    // Puts the columns in this order; every column must be named exactly once.
    void reorder(const std::vector<std::string>& order);
    // A frame of the named columns in that order, sharing them with this one (nothing is
    // copied), with this frame's attributes. Throws std::out_of_range for an unknown name.
    Frame select(const std::vector<std::string>& names) const;

    // The same number while the frame is not written, another after any write: a column taken
    // through the non-const column(), set, inserted, renamed, dropped or reordered. A copy has
    // the stamp of its original until one of them is written; a frame made anew has one of
    // its own. No two frames that differ ever show the same stamp. (The attributes are not
    // counted.)
    uint64_t stamp() const;

    Attributes attrs;

  private:
    // Hashes names and the views of names alike, so that a view is looked up as it is.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    using NameIndex = std::unordered_map<std::string, size_t, NameHash, std::equal_to<>>;

    void check_length(const std::string& name, const Column& column);
    // The index of the names from position `from` on, made again after they moved.
    void index_from(size_t from);
    // The column, copied first when another frame shares it.
    static Column& own(std::shared_ptr<Column>& column);

    std::vector<std::string> names_;
    std::vector<std::shared_ptr<Column>> columns_;
    NameIndex positions_;
    size_t nrows_ = 0;
    // Given out on the first request after a write (0: none yet).
    mutable uint64_t stamp_ = 0;
};

}  // namespace quobel
