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

}  // namespace quobel::rlang
