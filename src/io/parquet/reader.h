#pragma once
// The reader's core, on bytes in memory (the whole file).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace quobel::parquet {

// notes, when given, receives the reader's lines for the user (see column_convert.h).
Frame read_parquet_bytes(const uint8_t* data, size_t size,
                         std::vector<std::string>* notes = nullptr);

}  // namespace quobel::parquet
