// Pipelines that dplyr ran on the same data (fixtures/make_dplyr_reference.R): R mode must give
// the same column names, row order and values (1e-12 relative; counts as numbers).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "../text/fixture_table.h"
#include "core/errors.h"
#include "fixture_cells.h"
#include "rlang/evaluator.h"
#include "rlang/parser.h"

namespace quobel::rlang {
namespace {

using testing::same_cell;
using testing::split;

std::string fixture(const std::string& name) {
    return std::string(QUOBEL_TEST_DATA) + "/rlang/fixtures/" + name;
}

// Each fixture row holds one column of one frame, with its cells joined by " | ". Rows naming the
// same frame add to the same object, so a frame is gathered over several rows before it goes into
// the environment.
Environment environment_from_fixture() {
    std::map<std::string, std::shared_ptr<Frame>> frames;
    for (const auto& row : quobel::testing::read_fixture(fixture("dplyr_data.tsv")).rows) {
        auto& frame = frames[row.at("frame")];
        // Indexing the map with a new name leaves a null pointer there, so the frame is made at
        // its first column.
        if (!frame) frame = std::make_shared<Frame>();
        const std::vector<std::string> cells = split(row.at("cells"), " | ");
        const std::string& type = row.at("type");
        if (type == "integer") {
            std::vector<int64_t> v;
            // Integer columns must come without "NA": std::stoll throws on it, and the int64
            // vector has no mark for a missing value.
            for (const auto& c : cells) v.push_back(std::stoll(c));
            frame->set(row.at("column"), Column(std::move(v)));
        } else if (type == "double") {
            std::vector<double> v;
            for (const auto& c : cells) v.push_back(c == "NA" ? kNaN : std::stod(c));
            frame->set(row.at("column"), Column(std::move(v)));
        } else {
            ObjectData o;
            // Every type other than integer and double lands here as text. The cell "NA" is read
            // as missing, so the fixture can't hold those two letters as an ordinary text.
            for (const auto& c : cells) c == "NA" ? o.push_missing() : o.push_text(c);
            frame->set(row.at("column"), Column(std::move(o)));
        }
    }
    Environment environment;
    for (auto& [name, frame] : frames) environment[name] = FramePtr(frame);
    return environment;
}

// Writes a cell the way the reference file spells it, so logicals become TRUE or FALSE.
// Missingness is tested first, before a NaN could reach the number format.
std::string our_cell(const Column& column, size_t row) {
    if (column.is_missing(row)) return "NA";
    const Cell cell = column.cell(row);
    switch (cell.tag) {
        case CellTag::Text:
            return cell.text;
        case CellTag::Bool:
            return cell.bool_value ? "TRUE" : "FALSE";
        case CellTag::Int:
            return std::to_string(cell.int_value);
        default:
            break;
    }
    if (column.kind() == Kind::Bool) return column.number(row) != 0 ? "TRUE" : "FALSE";
    char buffer[64];
    // Seventeen significant digits are enough to recover a double exactly, so the formatting adds
    // no error to the comparison. The longest such text is about 24 characters, well inside the
    // buffer.
    std::snprintf(buffer, sizeof buffer, "%.17g", column.number(row));
    return buffer;
}

struct Expected {
    std::string source;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

// A "line" record opens a pipeline, and the "columns" and "row" records after it fill the latest
// one. They must follow a "line", since back() on an empty vector is undefined. Other tags are
// skipped.
std::vector<Expected> read_expected() {
    std::ifstream in(fixture("dplyr_reference.txt"));
    std::vector<Expected> out;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields = split(line, "\t");
        const std::string tag = fields[0];
        fields.erase(fields.begin());
        if (tag == "line") {
            out.push_back({fields.at(0), {}, {}});
        } else if (tag == "columns") {
            out.back().columns = fields;
        } else if (tag == "row") {
            out.back().rows.push_back(fields);
        }
    }
    return out;
}

TEST(RModeAgainstDplyr, PipelinesGiveDplyrsFrames) {
    const Environment environment = environment_from_fixture();
    const std::vector<Expected> pipelines = read_expected();
    // A reference file that can't be opened yields an empty list, and the loop would then pass
    // without comparing anything. This lower limit turns that into a failure.
    ASSERT_GE(pipelines.size(), 30u);
    for (const Expected& expected : pipelines) {
        SCOPED_TRACE(expected.source);
        Value value;
        try {
            value = evaluate(*parse(expected.source), Scope(environment));
        } catch (const Error& e) {
            ADD_FAILURE() << e.type_name() << ": " << e.what();
            // A pipeline that throws is recorded and the next one still runs. The ASSERT checks
            // below differ: the first that fails leaves the whole test.
            continue;
        }
        // For a grouped result just the underlying frame is compared, not its keys. Otherwise the
        // pipeline has to end in a frame, as the result of frame() is dereferenced without a
        // check.
        const FramePtr frame = value.grouped() ? value.grouped()->frame : *value.frame();
        ASSERT_EQ(frame->names(), expected.columns);
        // Checked before the cell loop, because expected.rows is indexed there by our own row
        // number.
        ASSERT_EQ(frame->nrows(), expected.rows.size());
        for (size_t r = 0; r < frame->nrows(); ++r) {
            for (size_t c = 0; c < frame->ncols(); ++c) {
                const std::string ours = our_cell(frame->column(c), r);
                EXPECT_TRUE(same_cell(ours, expected.rows[r][c]))
                    << "row " << r << " column " << frame->name(c) << ": " << ours << " vs "
                    << expected.rows[r][c];
            }
        }
    }
}

}  // namespace
}  // namespace quobel::rlang
