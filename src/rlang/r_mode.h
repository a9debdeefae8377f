#pragma once
// R mode's runner: carries out one typed line of R against the session's dataset, held under
// the name `df`, and remembers the other names the user assigns for the life of the session.

#include <string>

#include "rlang/rtranslate.h"
#include "rlang/values.h"
#include "session/modes.h"

namespace quobel::rlang {

class RMode : public LanguageMode {
  public:
    // Returns the text to print, possibly empty. A line that fails is not raised but comes back
    // as a text beginning "Error: ", and leaves the dataset and the names as they were. After a
    // line that worked, the blocks switched on by `set show` follow, and the frame held under
    // `df` becomes the dataset, its rows renumbered.
    std::string run(Session& session, const std::string& source) override;

    const Environment& environment() const { return environment_; }

  private:
    Environment environment_;
};

// The result followed by the R, Stata and pandas renderings of the line that `set show` has
// switched on; the result unchanged when none is on, or when the line does not parse.
std::string _with_equivalents(const Session& session, const std::string& result,
                              const std::string& source);

// What the Stata and pandas renderings of a line know of the session's dataset: its columns in
// order and which of them hold dates.
LineStart line_start(const Session& session);

// A frame of R mode as a dataset: integer columns that took a missing value are floating.
Frame as_dataset(const Frame& frame);

}  // namespace quobel::rlang
