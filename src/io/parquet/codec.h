#pragma once
// Page compression: the codecs a Parquet page may use.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/parquet/metadata.h"

namespace quobel::parquet {

// Decompresses one page body into out (resized to exactly `expected` bytes). Throws
// ArrowInvalid when the data is corrupt or does not have the expected size, and
// ArrowNotImplementedError for a codec this reader does not support.
void decompress(Codec codec, const uint8_t* data, size_t size, size_t expected,
                std::vector<uint8_t>& out);

// Snappy compression for the writer: the compressed bytes at the start of out, which grows to
// the largest size they could need and is never shrunk (so that a buffer used page after page
// is not filled again each time); returns their number.
size_t compress_snappy(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

}  // namespace quobel::parquet
