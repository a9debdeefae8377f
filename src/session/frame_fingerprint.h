#pragma once
// A 64-bit digest of everything a frame holds: its row count, column names and kinds, every
// cell, and its attributes. Two frames with the same content have the same digest; a change
// anywhere changes it (but for a chance of one in 2^64). Python mode compares digests to know
// whether the dataset changed since it last crossed into Python.

#include <cstdint>
#include <vector>

#include "frame/frame.h"

namespace quobel {

uint64_t frame_fingerprint(const Frame& frame);

// The same for one column: its kind and every cell.
uint64_t column_fingerprint(const Column& column);

// The digest of each of the frame's columns, and the frame's digest made from them:
// frame_fingerprint(frame, column_fingerprints(frame)) is frame_fingerprint(frame).
std::vector<uint64_t> column_fingerprints(const Frame& frame);
uint64_t frame_fingerprint(const Frame& frame, const std::vector<uint64_t>& columns);

}  // namespace quobel
