// Printing: row blocks against the text pandas printed for the same frames
// (fixtures/make_printing.py), and the tibble, vector and single-value forms.
#include "rlang/printing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixture_cells.h"
#include "rlang/functions.h"
#include "rlang/logic.h"

namespace quobel::rlang {
namespace {

using testing::split;
using testing::unescaped;

// Builds a typed column for the three plain kinds and an object column for any other kind. The
// value of a cell starts at index 2, after a kind letter and one separator character.
Column column_of(const std::string& kind, const std::string& cells) {
    const std::vector<std::string> parts = split(cells, " | ");
    if (kind == "int64") {
        std::vector<int64_t> v;
        for (const auto& p : parts) v.push_back(std::stoll(p.substr(2)));
        return Column(std::move(v));
    }
    if (kind == "float64") {
        std::vector<double> v;
        // The "na" test has to come first: nothing is left of it after index 2, and std::stod
        // throws on an empty string.
        for (const auto& p : parts) v.push_back(p == "na" ? kNaN : std::stod(p.substr(2)));
        return Column(std::move(v));
    }
    if (kind == "bool") {
        std::vector<uint8_t> v;
        for (const auto& p : parts) v.push_back(p == "b:True");
        return Column::bools(std::move(v));
    }
    ObjectData o;
    for (const auto& p : parts) {
        if (p == "na") {
            o.push_missing();
        } else if (p[0] == 's') {
            // Text is unescaped after the cells are split, so what an escape stands for cannot be
            // taken for a separator.
            o.push_text(unescaped(p.substr(2)));
        } else if (p[0] == 'i') {
            o.push_int(std::stoll(p.substr(2)));
        } else if (p[0] == 'f') {
            o.push_float(std::stod(p.substr(2)));
        } else {
            o.push_bool(p == "b:True");
        }
    }
    return Column(std::move(o));
}

// A block in the fixture has one tab-separated line per column, then "--", the expected text, and
// "==" to close it. The loop gathers the frame and the text, and compares them at "==".
TEST(RPrinting, RowBlocksMatchPandas) {
    std::ifstream in(std::string(QUOBEL_TEST_DATA) + "/rlang/fixtures/printing.txt");
    ASSERT_TRUE(in);
    std::string line;
    Frame frame;
    std::string expected;
    bool in_text = false;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line == "==") {
            EXPECT_EQ(rows_text(frame), expected) << "case " << cases;
            ++cases;
            // The frame, the text and the flag all have to be cleared, or the next block would
            // start with this one's columns and expected lines.
            frame = Frame();
            expected.clear();
            in_text = false;
        } else if (line == "--") {
            in_text = true;
        } else if (in_text) {
            // The newline goes before a line, not after it, so the expected text has none at its
            // end.
            expected += (expected.empty() ? "" : "\n") + line;
        } else {
            const std::vector<std::string> fields = split(line, "\t");
            frame.set(fields[1], column_of(fields[2], fields[3]));
        }
    }
    // A case is counted when its "==" is reached, so a file cut short cannot pass with few
    // comparisons.
    EXPECT_GE(cases, 15);
}

// Makes columns c0, c1 and so on, each counting from 0 to rows - 1.
FramePtr numbered(size_t rows, size_t columns) {
    auto frame = std::make_shared<Frame>(rows);
    for (size_t c = 0; c < columns; ++c) {
        std::vector<int64_t> v(rows);
        for (size_t r = 0; r < rows; ++r) v[r] = static_cast<int64_t>(r);
        frame->set("c" + std::to_string(c), Column(std::move(v)));
    }
    return frame;
}

TEST(RPrinting, Tibbles) {
    EXPECT_EQ(show(numbered(2, 2)), "# A tibble: 2 x 2\n c0  c1\n  0   0\n  1   1");
    const std::string ten = show(numbered(10, 1));
    EXPECT_EQ(ten.find("more"), std::string::npos);
    // Ten rows are printed in full: the header, the names and ten rows make 12 lines, which is 11
    // newlines and no footer.
    EXPECT_EQ(std::count(ten.begin(), ten.end(), '\n'), 11);
    const std::string eleven = show(numbered(11, 1));
    EXPECT_EQ(eleven.substr(eleven.rfind('\n') + 1), "# ... 1 more rows");
    // With eleven rows ten are still printed, and a footer is added: 13 lines, 12 newlines.
    EXPECT_EQ(std::count(eleven.begin(), eleven.end(), '\n'), 12);
    const std::string big = show(numbered(12345, 3));
    EXPECT_EQ(big.substr(0, big.find('\n')), "# A tibble: 12,345 x 3");
    // 12345 rows less the ten printed leaves 12,335; both counts have a thousands separator.
    EXPECT_EQ(big.substr(big.rfind('\n') + 1), "# ... 12,335 more rows");
    EXPECT_EQ(show(Grouped(numbered(1, 2), {"c0", "c1"})),
              "# A tibble: 1 x 2\n# Groups:   c0, c1 [1]\n c0  c1\n  0   0");
    // A frame with no rows prints its header line and the line of column names.
    auto empty = std::make_shared<Frame>(0);
    empty->set("g", Column(std::vector<int64_t>{}));
    empty->set("name", Column(std::vector<std::string>{}));
    EXPECT_EQ(show(FramePtr(empty)), "# A tibble: 0 x 2\n g name");
    // A frame can have rows without columns. The line of names is then empty, so the text ends
    // with a newline.
    EXPECT_EQ(show(std::make_shared<const Frame>(3)), "# A tibble: 3 x 0\n");
}

// Vectors and single values as R 4.2's print() writes them (the first ten elements only).
TEST(RPrinting, VectorsAndSingleValues) {
    // The values run from 0.5 to 24.5; ten are printed and the footer counts the other 15.
    std::vector<double> numbers(25);
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<double>(i) + 0.5;
    EXPECT_EQ(show(Vector(Column(numbers))),
              "[1] 0.5 1.5 2.5 3.5 4.5 5.5 6.5 7.5 8.5 9.5\n# ... 15 more");
    // The elements of a vector share one format: 1.5, 2 and 3 take one decimal, and shorter
    // numbers are padded on the left. Text is padded on the right, and a missing text prints as NA
    // without quotes. Seven significant digits are kept, so 1234567.1 prints as 1234567. The
    // scientific form is used where it is shorter: 1e+05 has five characters, 100000 has six,
    // while 4000 stays as it is. A list holding a number and a text prints both as text.
    const std::pair<Value, std::string> cases[] = {
        {Vector(Column(std::vector<double>{1.5, 2, 3})), "[1] 1.5 2.0 3.0"},
        {Vector(Column(std::vector<double>{1, 10, 100})), "[1]   1  10 100"},
        {Vector(Column(std::vector<double>{1.5, kNaN, 3})), "[1] 1.5  NA 3.0"},
        {Vector(Column(std::vector<double>{1e10, 1.5e10})), "[1] 1.0e+10 1.5e+10"},
        {Vector(Column(std::vector<double>{0.00001, 1})), "[1] 1e-05 1e+00"},
        {Vector(Column(std::vector<double>{123456789, 1})), "[1] 123456789         1"},
        {Vector(Column(std::vector<double>{1234567.1, 2})), "[1] 1234567       2"},
        {Vector(Column(std::vector<double>{-1.5, 10})), "[1] -1.5 10.0"},
        {Vector(Column(std::vector<double>{HUGE_VAL, -HUGE_VAL, kNaN, 1})),
         "[1]  Inf -Inf   NA    1"},
        {compare("<", Vector(Column(std::vector<double>{1, 3, kNaN})), int64_t{2}),
         "[1]  TRUE FALSE    NA"},
        {Vector(Column(std::vector<std::string>{"a", "bbb"})), "[1] \"a\"   \"bbb\""},
        {testing::texts({"a", "bbb", std::nullopt}), "[1] \"a\"   \"bbb\" NA   "},
        {Vector(Column(std::vector<std::string>{"say \"hi\"\n"})), "[1] \"say \\\"hi\\\"\\n\""},
        {Vector(Column(std::vector<int64_t>{1, -2})), "[1]  1 -2"},
        {Vector(Column(std::vector<double>{})), "numeric(0)"},
        {Vector(Column(std::vector<std::string>{})), "character(0)"},
        {kNaN, "[1] NA"},
        {Missing{}, "[1] NA"},
        {true, "[1] TRUE"},
        {false, "[1] FALSE"},
        {int64_t{5}, "[1] 5"},
        {3.0, "[1] 3"},
        {4000.0, "[1] 4000"},
        {100000.0, "[1] 1e+05"},
        {1.0 / 3, "[1] 0.3333333"},
        {HUGE_VAL, "[1] Inf"},
        {"text", "[1] \"text\""},
        {List{{int64_t{1}, int64_t{2}, int64_t{3}}}, "[1] 1 2 3"},
        {List{{true, Missing{}}}, "[1] TRUE   NA"},
        {List{{int64_t{1}, "a"}}, "[1] \"1\" \"a\""},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(show(value), text) << text;
}

}  // namespace
}  // namespace quobel::rlang
