#pragma once
// JSON text as Python's json.dumps writes it with ensure_ascii off: ", " between items, ": "
// after keys, characters outside ASCII as themselves, floats as repr, NaN and Infinity bare.

#include <string>

#include "io/json/json_value.h"

namespace quobel::io::json {

std::string dumps(const Value& value);
void append_dumps(std::string& out, const Value& value);
// The same with ensure_ascii on: every character outside the blank .. tilde range is a \u
// escape (surrogate pairs beyond the basic plane).
std::string dumps_ascii(const Value& value);

}  // namespace quobel::io::json
