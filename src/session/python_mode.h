#pragma once
// Python mode: lines of pandas code run against the dataset in the embedded interpreter, in one
// namespace per session that holds `__name__` ("__quobel__"), `pd` and `np` from the first
// line on, and every name the user's code makes after that. Before each line `df` is bound to
// the dataset (None when there is none); after a line that worked, the `df` it left becomes
// the dataset (its index turned into columns unless it is the plain 0..n-1 range), and the
// labels of columns that are gone are dropped; `del df` leaves no dataset.
//
// The dataset crosses at the boundary (see session/frame_bridge.h): after each line the
// DataFrame is read back into the session's Frame, and the DataFrame itself is kept beside a
// digest of that Frame. The next line gets the very same DataFrame as `df` when the dataset has
// not changed in between, so `a = df` on one line and `a is df` on the next holds; after a
// command that changed the data, `df` is a new DataFrame made from it. A text column that comes
// back holding the very cells it crossed with keeps the dataset's column as it was.

#include <memory>
#include <string>

#include "session/modes.h"

namespace quobel {

class PythonMode : public LanguageMode {
  public:
    PythonMode();
    ~PythonMode() override;

    // Runs one line or block of Python against the session and returns what it printed, then,
    // for a single expression whose value is not None, the value's repr; without trailing line
    // breaks. PythonError for code that does not compile or fails, for a `df` left as something
    // other than a DataFrame (None included), for a DataFrame the dataset cannot hold, and for
    // exit(); UnexpectedError for an interrupt. A line that fails in any way leaves the dataset
    // and its labels as they were before it, changes the code made in place included; `df` is
    // then that dataset again. Python's stdin is at its end: nothing waits for typing.
    std::string run(Session& session, const std::string& source) override;

  private:
    struct State;
    // Made at the first line that has something to run, when the interpreter starts.
    std::unique_ptr<State> state_;
};

}  // namespace quobel
