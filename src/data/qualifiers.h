#pragma once
// The qualifiers a data command does not use are refused, never ignored: a command that takes
// no `if` or `in`, no weight or no `using` says so before it changes anything.

#include <string_view>

namespace quobel {
struct Command;
}

namespace quobel::data {

struct Takes {
    bool if_in = false;
    bool weight = false;
    bool using_files = false;
};

// StataError "<name> does not take if or in", "<name> does not take weights" or
// "<name> does not take using" for the first qualifier given that `takes` does not allow.
void refuse_unused(const Command& command, std::string_view name, Takes takes = {});

// StataError "write if and in before using" when a file name after using (not in double
// quotes) holds the word if or in, which the line meant as a qualifier: the file commands
// never write or read a file named "f.csv if x > 1".
void refuse_qualifier_in_file_name(const Command& command);

// StataError "<name> does not take a varlist (<words>)" when words is not blank: the words
// a command would otherwise leave unread.
void refuse_varlist(std::string_view name, std::string_view words);

}  // namespace quobel::data
