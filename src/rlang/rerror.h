#pragma once
// The one error of R mode: a line of R that will not parse, or that asks for something absent.
// Its message is one line of plain English without a trailing full stop.

#include <string>

#include "core/errors.h"

namespace quobel::rlang {

class RError : public Error {
  public:
    explicit RError(const std::string& message) : Error(message) {}
    const char* type_name() const noexcept override { return "RError"; }
};

// Reading a token past the end of a line ("x ->" or "df$" at the end): the failure of a list
// index out of range, which R mode reports as "Error: IndexError: list index out of range".
inline UnexpectedError index_out_of_range() {
    return UnexpectedError("IndexError", "list index out of range");
}

}  // namespace quobel::rlang
