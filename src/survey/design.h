#pragma once
// The survey design that `svyset` declares and every `svy:` command reads: which column holds
// the primary sampling unit, the probability weight and the stratum, and what to do with a
// stratum that has a single sampling unit. The record checks nothing: the estimators test the
// names against the data when they run.

#include <optional>
#include <string>

namespace quobel {

struct SurveyDesign {
    // Absent: every observation is its own sampling unit.
    std::optional<std::string> psu = std::nullopt;
    // Absent (or empty): every observation has weight 1.
    std::optional<std::string> weight = std::nullopt;
    // Absent: one stratum.
    std::optional<std::string> strata = std::nullopt;
    // The word given to singleunit(); the estimators accept "certainty", "scaled" and
    // "centered" alike. Absent: a stratum with one unit stops a svy: command.
    std::optional<std::string> singleunit = std::nullopt;

    // The svyset echo: six lines joined by line feeds, with no line feed at the end.
    std::string describe() const;
};

}  // namespace quobel
