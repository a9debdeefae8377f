// R lines that dplyr 1.0.10 ran on three of R's published datasets written by haven
// (fixtures/make_published_reference.R), run by R mode on the same files through Quobel's own
// reader: each value's columns, kinds and cells, the "# Groups:" line it prints and the messages
// dplyr gives must be R's. dplyr's summarise() points to its .groups argument, which R mode does
// not read; R mode points to ungroup() instead, and that is the one difference allowed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/errors.h"
#include "fixture_cells.h"
#include "frame/date_numbers.h"
#include "io/calendar.h"
#include "rlang/column_labels.h"
#include "rlang/evaluator.h"
#include "rlang/parser.h"
#include "rlang/printing.h"
#include "rlang/r_mode.h"
#include "rlang/r_numbers.h"
#include "session/session.h"

namespace quobel::rlang {
namespace {

using testing::split;

// Parses a tab-separated fixture of R lines and R's recorded answers into cases, then replays each
// case in a session of its own. The setup lines go through the session, while the line under test
// is parsed and evaluated directly, so that its value and notes can be inspected rather than just
// its printed text. Messages are compared first, then the printed grouping line, then the value
// itself. Both sides are reduced to a shared vocabulary of type words and cell texts before
// comparison, so storage differences such as integer against double do not count.
struct ColumnOfR {
    std::string name;
    std::string type;
    std::vector<std::string> cells;
};

// An empty `groups` is an expectation too: the printed value must then have no "# Groups:" line.
// `frame` tells a data frame from a single value, because a one-column frame and a lone vector
// both hold one entry in `columns`.
struct Case {
    std::string name;
    std::string file;
    std::vector<std::string> setup;
    std::string line;
    std::vector<std::string> messages;
    std::string groups;
    std::vector<ColumnOfR> columns;  // a frame's, or the one value's (with an empty name)
    bool frame = false;
};

// Empty text means no cells at all, not one empty cell, so a column without rows compares as size
// 0.
std::vector<std::string> cells_of(const std::string& text) {
    return text.empty() ? std::vector<std::string>{} : split(text, " | ");
}

// Each tagged line adds to the case opened last, so the fixture has to begin with a `case` line. A
// line with too few fields throws from `at`, and a line with another tag is ignored. An unreadable
// file yields no cases, which the count check in the test turns into a failure.
std::vector<Case> read_cases() {
    std::ifstream in(std::string(QUOBEL_TEST_DATA) + "/rlang/fixtures/published_reference.txt");
    std::vector<Case> cases;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = split(line, "\t");
        const std::string& tag = fields.at(0);
        if (tag == "case") {
            // Sets the name and file alone; the other members start empty and `frame` starts false
            // until a `column` line appears.
            cases.push_back({fields.at(1), fields.at(2)});
        } else if (tag == "run") {
            cases.back().setup.push_back(fields.at(1));
        } else if (tag == "line") {
            cases.back().line = fields.at(1);
        } else if (tag == "message") {
            cases.back().messages.push_back(fields.at(1));
        } else if (tag == "groups") {
            cases.back().groups = fields.at(1);
        } else if (tag == "column") {
            cases.back().frame = true;
            cases.back().columns.push_back({fields.at(1), fields.at(2), cells_of(fields.at(3))});
        } else if (tag == "value") {
            cases.back().columns.push_back({"", fields.at(1), cells_of(fields.at(2))});
        }
    }
    return cases;
}

// R's message, with the pointer to .groups made the pointer to ungroup().
std::string as_r_mode_says(std::string message) {
    const std::string groups = "You can override using the `.groups` argument.";
    // A message without the phrase comes back unchanged, so dplyr's other messages must match word
    // for word.
    if (const size_t at = message.find(groups); at != std::string::npos)
        message.replace(at, groups.size(), "You can override using `ungroup()`.");
    return message;
}

// Writes the date, and on request the time of day, from a nanosecond count. Fractions of a second
// are cut off, not rounded.
std::string date_text(int64_t ns, bool with_time) {
    int64_t days = 0, nanos = 0, year = 0;
    unsigned month = 0, day = 0;
    io::split_nanos(ns, days, nanos);
    io::civil_from_days(days, year, month, day);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", static_cast<long long>(year), month,
                  day);
    std::string text = buffer;
    if (with_time) {
        // With 45,296 seconds into the day, the hours are 45296 / 3600 = 12, the minutes 45296 /
        // 60 % 60 = 34 and the seconds 45296 % 60 = 56, giving " 12:34:56".
        const int64_t seconds = nanos / 1'000'000'000;
        std::snprintf(
            buffer, sizeof buffer, " %02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
            static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
        text += buffer;
    }
    return text;
}

// Our kind in R's words: character, logical, Date, POSIXct, or number for the numeric kinds.
std::string our_type(const Vector& vector) {
    const Column& column = vector.column();
    if (column.kind() == Kind::Datetime)
        return date_unit(column.datetime_values()) == DateUnit::Days ? "Date" : "POSIXct";
    if (column.kind() == Kind::Bool) return "logical";
    if (column.is_numeric()) return "number";
    if (column.kind() != Kind::Object) return std::string(kind_name(column.kind()));
    // An object column has no single kind, so its cells decide. Missing cells set none of the
    // flags, which makes a column of nothing but missing values "character".
    bool texts = false, logical = false, numbers = false;
    for (size_t i = 0; i < column.size(); ++i) {
        const Cell cell = column.cell(i);
        texts = texts || cell.tag == CellTag::Text;
        logical = logical || cell.tag == CellTag::Bool;
        numbers = numbers || cell.tag == CellTag::Int || cell.tag == CellTag::Float;
    }
    // The flags add up as 0 or 1, so a column with one text and one number sums to 2 and is
    // reported as mixed.
    if (texts + logical + numbers > 1) return "mixed";
    if (logical) return "logical";
    if (numbers) return "number";
    return "character";
}

// R separates double from integer, but `our_type` has one word for both, so the two are folded
// together here.
std::string r_type(const std::string& type) {
    return type == "double" || type == "integer" ? "number" : type;
}

// Gives a cell as text, with "NA" for a missing one. The order of the checks matters: dates are
// handled first from their raw nanoseconds, and R's NaN is picked out before the general test for
// missing values.
std::string our_cell(const Vector& vector, size_t i) {
    const Column& column = vector.column();
    if (column.kind() == Kind::Datetime) {
        const int64_t ns = column.datetime_values().values[i];
        if (ns == kNaT) return "NA";
        return date_text(ns, date_unit(column.datetime_values()) == DateUnit::Milliseconds);
    }
    // R prints NaN and NA differently, so a float cell is examined for R's NaN before it can be
    // reported as "NA". This applies just to vectors that carry no separate missing mask.
    if (is_float_kind(column.kind()) && !vector.na() && is_r_nan(column.number(i))) return "NaN";
    if (vector.is_missing(i)) return "NA";
    const Scalar e = vector.element(i);
    if (const auto* text = std::get_if<std::string>(&e)) return *text;
    if (const auto* b = std::get_if<bool>(&e)) return *b ? "TRUE" : "FALSE";
    if (const auto* integer = std::get_if<int64_t>(&e)) return std::to_string(*integer);
    char buffer[40];
    // Seventeen significant digits are enough to restore a double exactly. The text can be longer
    // than R's, as 0.1 becomes 0.10000000000000001, so the caller compares with `same_cell` and
    // not by plain text equality.
    std::snprintf(buffer, sizeof buffer, "%.17g", std::get<double>(e));
    return buffer;
}

void expect_vector(const Vector& vector, const ColumnOfR& theirs) {
    EXPECT_EQ(our_type(vector), r_type(theirs.type));
    // Has to be an assertion, because the loop below indexes R's cells by our size. It leaves this
    // helper but not the test that called it.
    ASSERT_EQ(vector.size(), theirs.cells.size());
    for (size_t i = 0; i < vector.size(); ++i) {
        const std::string ours = our_cell(vector, i);
        EXPECT_TRUE(testing::same_cell(ours, theirs.cells[i]))
            << "element " << i << ": " << ours << " vs R's " << theirs.cells[i];
    }
}

// A single value as a vector of one.
Vector as_one(const Value& value) {
    // A value that is neither vector nor list is dereferenced as a scalar below, so the caller
    // must rule out frames first.
    if (const Vector* v = value.vector()) return *v;
    if (const List* l = value.list()) return list_as_vector(*l);
    return repeated(*value.scalar(), 1);
}

TEST(RModeAgainstPublishedDplyr, GroupingKindsAndDatesAreRs) {
    const std::vector<Case> cases = read_cases();
    // Without this floor, a missing or truncated fixture would leave the loop with little or
    // nothing to do and the test would pass.
    ASSERT_GE(cases.size(), 50u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.line);
        Session session;
        session.run("use \"" + std::string(QUOBEL_TEST_DATA) + "/fixtures/r_" + c.file +
                    ".dta\", clear");
        session.run("set language r");
        // A setup line that prints anything, an error or a note included, ends the test, since the
        // case would then start from a different state than R's.
        for (const std::string& line : c.setup) ASSERT_EQ(session.run(line), "") << line;
        // The line itself, evaluated as R mode evaluates it, so that its value can be read.
        Environment environment = dynamic_cast<const RMode&>(*session.r).environment();
        // The dataset is bound to `df` in the local environment by hand, because the line bypasses
        // the session. `insert_or_assign` replaces a `df` that the setup lines may have left
        // there.
        const auto df = std::make_shared<const Frame>(labelled_dataset(session));
        environment.insert_or_assign("df", Value(FramePtr(df)));
        Notes notes;
        Value value;
        try {
            // The address of `notes` is handed to the scope so that messages raised during
            // evaluation can be compared as a list, apart from the printed value.
            value = evaluate(*parse(c.line), Scope(environment, nullptr, df->nrows(), &notes));
        } catch (const Error& error) {
            ADD_FAILURE() << error.type_name() << ": " << error.what();
            // There is no value to compare after an error, so this case ends here and the next one
            // still runs.
            continue;
        }
        std::vector<std::string> expected_notes;
        for (const std::string& message : c.messages)
            expected_notes.push_back(as_r_mode_says(message));
        EXPECT_EQ(notes, expected_notes);

        std::string groups;
        // `groups` stays empty when no printed line matches, so an unexpected grouping line and a
        // missing one both fail the comparison below.
        for (const std::string& line : split(show(value), "\n"))
            if (line.starts_with("# Groups:")) groups = line;
        EXPECT_EQ(groups, c.groups);

        if (!c.frame) {
            ASSERT_FALSE(value.frame() || value.grouped()) << "R gives a single value";
            ASSERT_EQ(c.columns.size(), 1u);
            expect_vector(as_one(value), c.columns.front());
            continue;
        }
        ASSERT_TRUE(value.frame() || value.grouped()) << "R gives a data frame";
        // A grouped value wraps its frame, and the plain frame is needed here; the grouping was
        // already checked through the printed text.
        const FramePtr frame = value.grouped() ? value.grouped()->frame : *value.frame();
        std::vector<std::string> names;
        for (const ColumnOfR& column : c.columns) names.push_back(column.name);
        // Names are compared in order, and a mismatch stops the test before the loop below looks
        // up columns that might not exist.
        ASSERT_EQ(frame->names(), names);
        for (const ColumnOfR& column : c.columns) {
            SCOPED_TRACE(column.name);
            expect_vector(Vector(frame->column(column.name)), column);
        }
    }
}

}  // namespace
}  // namespace quobel::rlang
