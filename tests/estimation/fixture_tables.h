/*
 * Gives the reference tests their three steps: read_fixture loads a table as rows of text, number
 * turns a field into a double, and close_to compares it with a computed value. Fields stay text
 * until a test converts them, because one row may mix names and numbers.
 */
#pragma once
// Reading the committed reference tables of tests/estimation/fixtures: tab-separated fields,
// lines starting with "#" skipped, numbers in Python's repr.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace quobel::estimation::fixtures {

inline std::vector<std::vector<std::string>> read_fixture(const std::string& name) {
    std::ifstream in(std::string(QUOBEL_TEST_DATA) + "/estimation/fixtures/" + name);
    // A missing file is recorded as a failure but does not stop the caller, which then gets no
    // rows; ASSERT_TRUE cannot be used in a function that returns a value.
    EXPECT_TRUE(in) << "missing fixture " << name;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        size_t start = 0;
        // A line with n tabs gives n + 1 fields. Empty fields are kept, also after a trailing tab,
        // so positions stay aligned with the columns.
        while (true) {
            const size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// Reads "nan" and "inf" as well as ordinary numbers, and throws on a field that does not start
// with a number.
inline double number(const std::string& field) {
    return std::stod(field);
}

// Agreement to a relative tolerance (absolute near zero).
inline ::testing::AssertionResult close_to(double expected, double actual, double tolerance) {
    // NaN never equals itself, so two NaNs need a branch of their own.
    if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
    // The floor keeps the scale above zero, so an expected 0 does not lead to a division by zero
    // in the message.
    const double scale = std::max(std::abs(expected), 1e-300);
    // Equality is tested first because the difference of two equal infinities is NaN, which would
    // fail the tolerance test.
    if (expected == actual || std::abs(expected - actual) <= tolerance * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected " << expected << " got " << actual << " (relative error "
           << std::abs(expected - actual) / scale << ")";
}

}  // namespace quobel::estimation::fixtures
