#pragma once
// The working-directory commands: pwd, cd, dir and ls. The working directory is the process's
// own, shared by the whole program; relative paths of every other command start from it.

#include <cstdint>
#include <string>

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::data {

// A size in bytes as 512, 1.2k, 3.4M, 5.0G or 1.0T (one decimal from 1024 bytes on).
std::string human_size(uint64_t bytes);

// A leading "~" (the home directory) or "~user" (that user's) expanded; anything else, and a
// user that does not exist, unchanged.
std::string expand_user(const std::string& path);

// `pwd`: the absolute path of the working directory.
std::string do_pwd(Session& session, const Command& command);
// `cd [directory]`: changes the working directory and prints the new one.
std::string do_cd(Session& session, const Command& command);
// `dir [pattern]` and `ls [pattern]`: one line per matching entry with its size and time.
std::string do_dir(Session& session, const Command& command);
std::string do_ls(Session& session, const Command& command);

}  // namespace quobel::data
