// The R read and write calls of each file type, run in a real R: R reads what Quobel wrote,
// and Quobel reads what R wrote, and both hold the same data. Parquet is left out (R's arrow
// package is not packaged for Debian), and so are the types without a writer on either side.
#include <gtest/gtest.h>

#include "equivalents/file_formats.h"
#include "equivalents/r_block.h"
#include "r_harness.h"
#include "session/session.h"

namespace quobel::rtest {
namespace {

// Missing numbers and a missing text, tied values, texts holding quotes, a comma, a
// backslash, blanks and a non-ASCII letter, whole numbers and fractions of full precision.
const std::string MIXED = std::string(QUOBEL_TEST_DATA) + "/fixtures/r_mixed.csv";

std::string use_line(const std::string& path) {
    return "use " + equivalents::quoted(path) + ", clear";
}

TEST(FileCallsInR, EachSideReadsWhatTheOtherWrote) {
    const ScratchFolder folder;
    Session quobel;
    quobel.run(use_line(MIXED));
    const std::string fixture = folder.file("mixed.dta");
    quobel.run("save " + equivalents::quoted(fixture));
    const Frame written = *quobel.df;

    struct Written {
        std::string path;
        std::string line;  // the Quobel command that writes it
    };
    const Written by_quobel[] = {
        {folder.file("q.dta"), "save \"" + folder.file("q.dta") + "\""},
        {folder.file("q.csv"), "save \"" + folder.file("q.csv") + "\""},
        {folder.file("q.txt"), "export delimited using \"" + folder.file("q.txt") + "\""},
    };
    std::vector<RCase> cases;
    for (const Written& file : by_quobel) {
        quobel.run(file.line);
        const auto calls = equivalents::read_calls(file.path);
        ASSERT_TRUE(calls.r) << file.path;
        cases.push_back({fixture, {"library(haven)"}, {"df <- " + *calls.r}, Want::Frame});
    }
    const std::vector<std::string> by_r = {folder.file("r.dta"), folder.file("r.csv"),
                                           folder.file("r.txt"), folder.file("r.tsv")};
    for (const std::string& path : by_r) {
        const auto calls = equivalents::write_calls(path);
        ASSERT_TRUE(calls.r) << path;
        cases.push_back({fixture, {"library(haven)"}, {*calls.r}, Want::Frame});
    }

    const RBatch batch = run_in_r(cases);
    ASSERT_EQ(batch.outcomes.size(), cases.size()) << batch.messages;
    for (size_t i = 0; i < std::size(by_quobel); ++i) {
        const ROutcome& outcome = batch.outcomes[i];
        ASSERT_FALSE(outcome.error) << by_quobel[i].path << ": " << *outcome.error;
        EXPECT_EQ(frame_difference(outcome.value, written), "") << "R read " << by_quobel[i].path;
    }
    for (size_t i = 0; i < by_r.size(); ++i) {
        const ROutcome& outcome = batch.outcomes[std::size(by_quobel) + i];
        ASSERT_FALSE(outcome.error) << by_r[i] << ": " << *outcome.error;
        Session reader;
        reader.run(use_line(by_r[i]));
        EXPECT_EQ(frame_difference(outcome.value, *reader.df), "") << "Quobel read " << by_r[i];
    }
}

}  // namespace
}  // namespace quobel::rtest
