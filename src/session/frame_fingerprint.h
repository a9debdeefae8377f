#pragma once
// A 64-bit digest of everything a frame holds: its row count, column names and kinds, every
// cell, and its attributes. Two frames with the same content have the same digest; a change
// anywhere changes it (but for a chance of one in 2^64). Python mode compares digests to know
// whether the dataset changed since it last crossed into Python.

#include <cstdint>

#include "frame/frame.h"

namespace quobel {

uint64_t frame_fingerprint(const Frame& frame);

// The same for one column: its kind and every cell.
uint64_t column_fingerprint(const Column& column);

}  // namespace quobel
