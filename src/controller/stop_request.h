#pragma once
// A request to stop the whole program (an interrupt, or an exit asked for from inside a
// command). It is deliberately not a std::exception: every handler that turns failures into
// text catches std::exception, so this passes through them to the program's caller.

#include <string>

namespace quobel::controller {

struct StopRequest {
    std::string reason;
};

}  // namespace quobel::controller
