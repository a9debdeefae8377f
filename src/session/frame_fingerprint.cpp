/*
 * Folds the content of a column, or of a whole frame, into one 64-bit number. Each column is
 * digested on its own; the frame digest is then built from those column digests with the sizes,
 * names and attributes, so a caller that already holds the column digests need not read the cells
 * again. Bytes go through std::hash, which promises equal results only within one run of the
 * program: compare digests in memory, do not store them.
 */
#include "session/frame_fingerprint.h"

#include <bit>
#include <functional>
#include <string_view>
#include <type_traits>

namespace quobel {

namespace {

class Digest {
  public:
    // The offset matters because mix(0) is 0: without it, adding a zero would put nothing new into
    // the state before the outer mix. Mixing the old state in makes order count, so 1 then 2 ends
    // differently from 2 then 1.
    void add(uint64_t value) { state_ = mix(state_ ^ mix(value + 0x9e3779b97f4a7c15ULL)); }
    void add_bytes(const void* data, size_t size) {
        add(std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size)) ^
            size);
    }
    void add_text(std::string_view text) { add_bytes(text.data(), text.size()); }
    uint64_t value() const { return state_; }

  private:
    // The finaliser of splitmix64.
    static uint64_t mix(uint64_t x) {
        // Each step can be undone, so two different inputs never give the same output.
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }
    uint64_t state_ = 0x2545f4914f6cdd1dULL;
};

void add_column(Digest& digest, const Column& column) {
    // The kind goes first, so columns of different kinds with the same bytes, such as all zeros,
    // start apart.
    digest.add(static_cast<uint64_t>(column.kind()));
    column.visit([&digest](const auto& data) {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, Bools> || std::is_same_v<T, Datetimes>) {
            digest.add_bytes(data.values.data(), data.values.size() * sizeof(data.values[0]));
        } else if constexpr (std::is_same_v<T, ObjectData>) {
            digest.add(data.size());
            // A text adds itself alone (the common case of a column of texts needs no tag);
            // any other cell adds its tag first.
            if (data.all_text()) {
                for (const std::string& text : data.texts()) digest.add_text(text);
                // Leaves only the lambda; the cell loop below is for mixed columns.
                return;
            }
            for (size_t i = 0; i < data.size(); ++i) {
                const CellTag tag = data.tag(i);
                if (tag == CellTag::Text) {
                    digest.add_text(data.text(i));
                    continue;
                }
                digest.add(static_cast<uint64_t>(tag));
                // The bits are added, not the number, so a NaN matches a NaN of the same bits and
                // 0.0 differs from -0.0. A missing cell is its tag alone.
                if (tag == CellTag::Float)
                    digest.add(std::bit_cast<uint64_t>(data.float_value(i)));
                else if (tag != CellTag::Missing)
                    digest.add(static_cast<uint64_t>(data.int_value(i)));
            }
        } else if constexpr (std::is_same_v<T, CategoryData>) {
            digest.add_bytes(data.codes.data(), data.codes.size() * sizeof(int32_t));
            digest.add(data.ordered ? 1 : 0);
            // The codes mean nothing without their categories, which are digested as a column of
            // their own by recursion.
            if (data.categories) add_column(digest, *data.categories);
        } else {
            digest.add_bytes(data.data(), data.size() * sizeof(data[0]));
        }
    });
}

}  // namespace

uint64_t column_fingerprint(const Column& column) {
    Digest digest;
    add_column(digest, column);
    return digest.value();
}

std::vector<uint64_t> column_fingerprints(const Frame& frame) {
    std::vector<uint64_t> out;
    out.reserve(frame.ncols());
    for (size_t i = 0; i < frame.ncols(); ++i) out.push_back(column_fingerprint(frame.column(i)));
    return out;
}

uint64_t frame_fingerprint(const Frame& frame) {
    return frame_fingerprint(frame, column_fingerprints(frame));
}

// `columns` must hold the digests of this frame's present columns, in column order. A shorter
// vector makes at() throw; extra entries are ignored.
uint64_t frame_fingerprint(const Frame& frame, const std::vector<uint64_t>& columns) {
    Digest digest;
    digest.add(frame.nrows());
    digest.add(frame.ncols());
    for (size_t i = 0; i < frame.ncols(); ++i) {
        digest.add_text(frame.name(i));
        digest.add(columns.at(i));
    }
    digest.add(frame.attrs.size());
    for (const auto& [key, value] : frame.attrs) {
        digest.add_text(key);
        digest.add_text(value);
    }
    return digest.value();
}

}  // namespace quobel
