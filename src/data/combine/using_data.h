#pragma once
// The second dataset that merge and append bring in: a reader seam, so that the combining
// logic reads its using files through one function and tests can hand it frames directly.

#include <functional>
#include <string>

#include "data/files/read_any.h"
#include "session/session.h"

namespace quobel::data {

// One using file as the combining commands need it: its frame and labels.
using UsingData = DataFileRead;

// Reads the file at the path as the user wrote it; failures are the reader's own errors.
using UsingReader = std::function<UsingData(const std::string& path)>;

// merge and append with the using files read by `read`.
std::string merge_using(Session& session, const Command& command, const UsingReader& read);
std::string append_using(Session& session, const Command& command, const UsingReader& read);

}  // namespace quobel::data
