// Runs every tests/transcripts/**/NAME.do through quobel-run and compares what it prints with
// NAME.out beside it; a failure shows a unified diff of expected against actual.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> transcript_cases() {
    std::vector<std::string> cases;
    const fs::path root = fs::path(QUOBEL_TEST_DATA) / "transcripts";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".do" &&
            fs::exists(fs::path(entry.path()).replace_extension(".out")))
            cases.push_back(fs::relative(entry.path(), root).replace_extension("").string());
    }
    std::sort(cases.begin(), cases.end());
    return cases;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string capture(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "cannot start: " + command;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    pclose(pipe);
    return output;
}

std::string without_resource_root(std::string text) {
    const std::string root = std::string(QUOBEL_SOURCE_DIR) + "/resources/";
    for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
        text.erase(at, root.size());
    return text;
}

class Transcript : public testing::TestWithParam<std::string> {};

TEST_P(Transcript, PrintsExpectedText) {
    const fs::path root = fs::path(QUOBEL_TEST_DATA) / "transcripts";
    const fs::path script = root / (GetParam() + ".do");
    const fs::path expected_path = root / (GetParam() + ".out");
    // Each transcript runs in its own scratch folder, so files it writes never collide.
    const fs::path own =
        fs::temp_directory_path() / ("quobel-transcript-" + std::to_string(::getpid()));
    const fs::path scratch = own / GetParam();
    fs::create_directories(scratch);
    // The do-file runs from a copy in the scratch folder, beside a link to the shared fixtures,
    // so what it writes lands there and it reads data as fixtures/NAME.
    const fs::path copy = scratch / script.filename();
    fs::copy_file(script, copy, fs::copy_options::overwrite_existing);
    const fs::path fixtures = fs::path(QUOBEL_TEST_DATA) / "fixtures";
    if (fs::exists(fixtures) && !fs::exists(scratch / "fixtures"))
        fs::create_directory_symlink(fixtures, scratch / "fixtures");
    // The program's resource folders are written by their own names, as the manual writes
    // them: the printed code that reads a sample dataset names the checkout's folder.
    const std::string actual = without_resource_root(
        capture("cd " + shell_quote(scratch.string()) + " && QUOBEL_NO_BROWSER=1 " +
                shell_quote(QUOBEL_RUN) + " " + shell_quote(copy.filename().string()) + " 2>&1"));
    const std::string expected = read_file(expected_path);
    if (actual != expected) {
        const fs::path actual_path = scratch / "actual.out";
        std::ofstream(actual_path, std::ios::binary) << actual;
        ADD_FAILURE() << "transcript " << GetParam() << " differs:\n"
                      << capture("diff -u " + shell_quote(expected_path.string()) + " " +
                                 shell_quote(actual_path.string()));
    }
    fs::remove_all(scratch);
    // The folders above it go too, once nothing else is left in them.
    std::error_code ignored;
    for (fs::path up = scratch.parent_path(); up != own.parent_path(); up = up.parent_path())
        if (!fs::remove(up, ignored)) break;
}

std::string case_name(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Transcripts, Transcript, testing::ValuesIn(transcript_cases()), case_name);

}  // namespace
