#pragma once
// The shapes of a command line and its data that a builder prints its R for, beside the pieces
// of R (r_forms.h) it is written with: a result named as a source that a later statistic reads,
// zero weights, a text key with capitals or punctuation, a missing group, a base outcome that
// is not the first. R that is right on one shape can be wrong on another (summarise() reads a
// result named as its source; arrange() collates by the locale), so a block's note says its R
// was run in a real R only when the comparison cases also ran every shape of that line.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::equivalents {

// The shapes of the line that has just run, as "<builder>: <shape>", from the table of the
// shapes each builder can print; empty for a builder with no table. `lines` are the R it
// printed, `session` the session after the command ran.
std::set<std::string> r_shapes(std::string_view name, const Command& command,
                               const Session& session, const std::vector<std::string>& lines);

// The shapes the comparison cases in tests/equivalents/r ran and found giving Quobel's
// results, kept in step with those cases by a test there.
extern const std::vector<std::string> COMMAND_CASE_R_SHAPES;
// The shapes that only the survey, survival and time-series cases ran.
extern const std::vector<std::string> SURVEY_CASE_R_SHAPES;

}  // namespace quobel::equivalents
