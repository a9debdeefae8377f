#pragma once
// The value and level encodings of Parquet pages. Every decoder checks the bytes it reads
// against the size it was given and throws ArrowInvalid when they run out.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quobel::parquet {

// Room for extra more elements, growing the capacity at least twofold, so that appending page
// after page copies each value a bounded number of times (an exact reserve per page would
// copy the whole column again for every page).
template <class T>
void reserve_more(std::vector<T>& v, size_t extra) {
    const size_t needed = v.size() + extra;
    if (needed > v.capacity()) v.reserve(std::max(needed, 2 * v.capacity()));
}

// The RLE / bit-packed hybrid: runs of one repeated value and groups of bit-packed values.
class RleDecoder {
  public:
    RleDecoder(const uint8_t* data, size_t size, int bit_width);
    // Reads exactly count values; throws when the data holds fewer.
    void decode(uint32_t* out, size_t count);
    void decode(uint8_t* out, size_t count);  // for levels (bit width at most 8)

  private:
    template <class T>
    void decode_into(T* out, size_t count);
    bool next_run();

    const uint8_t* pos_;
    const uint8_t* end_;
    int bit_width_;
    // The current run: a repeated value, or bit-packed values starting at packed_.
    bool packed_ = false;
    uint64_t remaining_ = 0;
    uint32_t repeated_ = 0;
    const uint8_t* packed_data_ = nullptr;
    size_t packed_bytes_ = 0;
    uint64_t packed_index_ = 0;
};

// The deprecated BIT_PACKED level encoding (most significant bit first). Returns the
// number of bytes it took.
size_t decode_bit_packed_levels(const uint8_t* data, size_t size, int bit_width, uint8_t* out,
                                size_t count);

// Bit-packed booleans, least significant bit first, as PLAIN stores them.
void decode_plain_booleans(const uint8_t* data, size_t size, size_t count, uint8_t* out);

// DELTA_BINARY_PACKED for INT32 (T = int32_t) or INT64. Appends the values its header
// announces (refusing more than `expected`) and returns the number of bytes they took.
template <class T>
size_t decode_delta_binary_packed(const uint8_t* data, size_t size, std::vector<T>& out,
                                  size_t expected);

// DELTA_LENGTH_BYTE_ARRAY and DELTA_BYTE_ARRAY: append count values.
void decode_delta_length_byte_array(const uint8_t* data, size_t size, size_t count,
                                    std::vector<std::string>& out);
void decode_delta_byte_array(const uint8_t* data, size_t size, size_t count,
                             std::vector<std::string>& out);

// BYTE_STREAM_SPLIT: count values of width bytes each, written to out (count * width bytes).
void decode_byte_stream_split(const uint8_t* data, size_t size, size_t count, size_t width,
                              uint8_t* out);

// The number of bits needed for values up to max_value.
int bit_width_for(uint64_t max_value);

// Encodes values with the RLE / bit-packed hybrid (no length prefix), appending to out.
void encode_rle(const uint32_t* values, size_t count, int bit_width, std::vector<uint8_t>& out);
// The same for a run of levels that are all equal: one RLE run.
void encode_rle_constant(uint32_t value, size_t count, int bit_width, std::vector<uint8_t>& out);

}  // namespace quobel::parquet
