#pragma once
// A mark of the dataset at one moment, which tells later whether anything the data browser
// shows has changed since: the rows, the columns, their values and the value labels.

#include <map>
#include <optional>
#include <string>

#include "frame/frame.h"
#include "session/value_labels.h"

namespace quobel {
class Session;
}

namespace quobel::controller {

class DataMark {
  public:
    // The mark shares the dataset's columns and copies no values. While it is held, a command
    // that writes into a column copies that column first (as every write into a shared column
    // does), so a written column is found at another address.
    explicit DataMark(const Session& session);

    // True when the dataset is not as it was: loaded or cleared, other rows, other columns or
    // column order, a column written or replaced, other value labels.
    bool changed(const Session& session) const;

  private:
    std::optional<Frame> frame_;
    std::map<std::string, ValueLabels> value_labels_;
};

}  // namespace quobel::controller
