#pragma once
// The two readers behind read_dta: our own for releases 114 to 119, which reads the
// file in large blocks on several threads, and ReadStat's for the older releases. Both give
// the same frame and labels, except that ours keeps the trailing blanks of texts.

#include <string>
#include <string_view>

#include "io/data_file.h"

namespace quobel::io::stata_spss {

// The release a file's first bytes name when it is one our own reader reads (114, 115, 117,
// 118 or 119), else 0.
int own_release(std::string_view head);

// Our own reader; the file must be of a release own_release accepts.
DataFile read_dta_own(const std::string& path);
// Our own reader on bytes in memory (the fuzz target's entry).
DataFile read_dta_bytes(std::string_view bytes);

DataFile read_dta_with_readstat(const std::string& path);
// ReadStat's readers on bytes in memory (the fuzz target's entry): .dta of any release, .sav.
DataFile read_dta_with_readstat_bytes(std::string_view bytes);
DataFile read_sav_bytes(std::string_view bytes);

}  // namespace quobel::io::stata_spss
