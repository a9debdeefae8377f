#pragma once
// A whole file, unpacked when its name ends in a compression's ending, as pandas' readers do
// with compression="infer": ".gz" (gzip), ".bz2" (bzip2), ".xz" (xz), ".zip" (a zip archive
// holding exactly one file). Any other file is read as it is.

#include <cstdint>
#include <string>

namespace quobel::io {

// Refuses unpacked content beyond limit bytes (MemoryError); damaged data is an
// UnexpectedError with Python's type names (BadGzipFile, OSError, LZMAError, BadZipFile,
// ValueError for a zip archive with no file or more than one).
std::string read_maybe_compressed(const std::string& path,
                                  uint64_t limit = uint64_t{16} << 30 /* 16 GiB */);

}  // namespace quobel::io
