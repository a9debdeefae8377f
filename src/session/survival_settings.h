#pragma once
// What stset declared: the time and failure variables and the failure codes. The session keeps
// one (Session::st); every survival command starts from it and the four marker columns.

#include <optional>
#include <string>
#include <vector>

namespace quobel {

struct SurvivalSettings {
    std::string time;  // the time column, as the varlist gave it
    std::string fail;  // the failure column, as written inside failure()
    // The codes after `==`, ascending and without repeats; absent means any present value
    // other than 0 is a failure.
    std::optional<std::vector<double>> values;
    // Text codes written in quotes after `==` (failure(status == "D")), in code-point order
    // without repeats; `values` is then absent and a row fails when its text is one of them.
    std::optional<std::vector<std::string>> texts = std::nullopt;
};

}  // namespace quobel
