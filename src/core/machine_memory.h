#pragma once
// The memory this machine has, and byte counts written for a message ("160 GB"), so that a
// command can refuse a size it cannot hold before it allocates anything.

#include <cstddef>
#include <string>

namespace quobel {

// The machine's physical memory in bytes (0 when the system does not say).
size_t machine_memory_bytes();

// A byte count in decimal units: "160 GB", "2.4 GB", "512 MB", "40 KB", "12 bytes"; whole units
// from 10 up, one decimal below.
std::string byte_count_text(double bytes);

}  // namespace quobel
