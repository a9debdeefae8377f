#pragma once
// The "same in R" block: the registry of R builders, one per command or family of commands,
// the assembly of a command's R from its builder's statements (library lines, the R
// definition of stata_missing where a statement uses it, statements wrapped for reading), the
// comment line that stands in when there is no R to show, and the note saying whether that
// R has been compared with a real R.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::equivalents {

// A builder writes the R of one command that has just run: complete statements, one per item,
// unwrapped. It throws NoRForm with a one-line reason when it cannot render the command
// faithfully; an empty list means it has nothing to show.
using Builder = std::function<std::vector<std::string>(const Command&, const Session&)>;

struct BuilderEntry {
    Builder build;
    std::vector<std::string> libraries;  // R packages, in the order of their library() lines
};

// Full command name (survey forms "svy_" + name) -> builder and R packages.
class Builders {
  public:
    // Stores the entry under each name; a name registered before is replaced.
    void add(std::initializer_list<std::string_view> names, Builder build,
             std::vector<std::string> libraries = {});
    const BuilderEntry* find(std::string_view name) const;
    // The names in the order they were first registered.
    std::vector<std::string> names() const;

  private:
    std::vector<std::pair<std::string, BuilderEntry>> entries_;
};

// Every builder, registered once at start-up in a fixed order.
const Builders& builders();

// The two R lines that define stata_missing: a missing number becomes Inf, larger than every
// number, and a missing text the empty text, as the command language orders them.
extern const std::vector<std::string> MISSING_HELPER;

// The comment line of a command that has no R form: "# no R form for `NAME` yet -- see
// `manual r-equivalents`", with every "svy_" in the name written "svy: ".
std::string no_r_form_line(std::string_view name);

// The R of a command in the form for running it: a preamble (library lines, then the
// stata_missing definition when a statement calls it) and the builder's statements as they
// came; or no preamble and one comment line saying why there is no R. Never throws.
struct RParts {
    std::optional<std::vector<std::string>> preamble;
    std::vector<std::string> body;
};
RParts r_parts(std::string_view name, const Command& command, const Session& session);
RParts r_parts(const Builders& registry, std::string_view name, const Command& command,
               const Session& session);

// The same R laid out for reading: the preamble, then every statement wrapped at 72 columns;
// or the one comment line. Never throws.
std::vector<std::string> r_for(std::string_view name, const Command& command,
                               const Session& session);
std::vector<std::string> r_for(const Builders& registry, std::string_view name,
                               const Command& command, const Session& session);

// Whether the block's first line is one of the comment lines that stand in for the R, under
// which no comparison note belongs.
bool is_refusal_line(std::string_view line);

// Every registered name in ascending character order, from "append" to "use".
std::vector<std::string> covered();

// Registered name -> one command line that exercises its builder on the sample datasets.
const std::map<std::string, std::string, std::less<>>& examples();

// The version of R the comparison cases run in, as R reports itself.
inline constexpr const char* R_CHECKED_VERSION = "4.2.2";

// Name -> the version of R in which a test ran the command's R and found the same numbers.
// Exactly the names with a passing comparison case in tests/equivalents/r.
const std::map<std::string, std::string, std::less<>>& checked_against_r();

// "This R was run in a real R (VERSION) and gave the same numbers." for a checked name, else
// "This R has NOT been run against a real R yet: read it as documentation."
std::string checked_note(std::string_view name);

// The pieces of R (r_forms.h) that the comparison cases in tests/equivalents/r ran and found
// giving Quobel's results: the pieces of the command and statistics cases, and those that
// only the survey, survival and time-series cases use. Each list is kept in step with its
// cases by a test there.
extern const std::vector<std::string> COMMAND_CASE_R_FORMS;
extern const std::vector<std::string> SURVEY_CASE_R_FORMS;
bool checked_r_form(std::string_view form);

// The note under a block of R: the checked sentence only for a checked name whose every piece
// and every shape (r_shapes.h) the comparison cases ran; else the other one.
std::string checked_note(std::string_view name, const std::vector<std::string>& lines,
                         const std::set<std::string>& shapes = {});

}  // namespace quobel::equivalents
