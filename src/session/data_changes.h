#pragma once
// The session's mark of data changed since they were last read or written: whether a command
// changed the rows, the columns and their values, or the labels. While the mark is set there is
// nothing to watch; while it is clear, each command is watched (the data's stamp and a copy of
// the labels, so no value is held or copied).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "session/value_labels.h"

namespace quobel {

class Session;

// The commands after which the data in memory are those of a file (or there are none): a
// command of these that works clears the mark.
bool reads_or_writes_the_data(std::string_view command);

// Watches one command of a session whose mark is clear; sets the mark on leaving when the
// command changed the data (whether it worked or failed), and clears it when the command
// was one of reads_or_writes_the_data and worked. `by_content` is for lines that hand back a
// new dataset of the same values (Python mode): a new frame then counts only when its values
// differ.
class DataChangeWatch {
  public:
    explicit DataChangeWatch(Session& session, bool by_content = false);
    ~DataChangeWatch();
    DataChangeWatch(const DataChangeWatch&) = delete;
    DataChangeWatch& operator=(const DataChangeWatch&) = delete;

    // The command that ran and worked, by its full name.
    void worked(std::string_view command);

  private:
    bool changed() const;

    Session& session_;
    // What the data were before the command; none while the mark is set.
    struct Before {
        std::optional<uint64_t> stamp;
        std::optional<uint64_t> fingerprint;
        std::map<std::string, std::string> variable_labels;
        std::map<std::string, ValueLabels> value_labels;
        std::map<std::string, ValueLabels> label_sets;
        std::map<std::string, std::string> label_uses;
    };
    std::optional<Before> before_;
    bool read_or_written_ = false;
};

}  // namespace quobel
