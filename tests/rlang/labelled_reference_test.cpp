// R lines that dplyr ran on a dataset with variable labels, value labels and missing values
// (fixtures/make_labelled_reference.R), run through a session in R mode on the same file: the
// dataset, its labels, the frames kept under a name and the printed values must be R's; where R
// mode refuses what R would answer (an argument it does not read, a text compared with a
// number), the refusal must be the one below and must leave the dataset as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "../text/fixture_table.h"
#include "fixture_cells.h"
#include "rlang/column_labels.h"
#include "rlang/r_mode.h"
#include "session/session.h"

namespace quobel::rlang {
namespace {

using testing::split;

// Path of a file in this test's own fixture folder. The std::string around QUOBEL_TEST_DATA makes
// the + join strings, which two plain literals would not allow. The dataset lies in another
// folder, so the test builds that path itself.
std::string fixture(const std::string& name) {
    return std::string(QUOBEL_TEST_DATA) + "/rlang/fixtures/" + name;
}

// What R mode prints for the compared line, where it prints more than nothing.
const std::map<std::string, std::string> SAID = {
    {"count_of_a_column_called_n",
     "(note: storing counts in nn, as n is already one of the columns counted)"},
    {"grouped_frame_into_df",
     "(note: the dataset holds no groups, so df keeps the rows but not the grouping by dept)"},
    {"count_weights",
     "Error: count(wt = ) is not in the subset R mode understands: sum the weights in "
     "summarise(), as in group_by(dept) %>% summarise(n = sum(salary, na.rm = TRUE))"},
    {"count_sort",
     "Error: count(sort = ) is not in the subset R mode understands: add %>% arrange(desc(n))"},
    {"count_name",
     "Error: count(name = ) is not in the subset R mode understands: add %>% rename(staff = n)"},
    {"distinct_keep_all",
     "Error: distinct(.keep_all = ) is not in the subset R mode understands: distinct() gives "
     "only the columns it names here"},
    {"summarise_groups",
     "Error: summarise(.groups = ) is not in the subset R mode understands: add %>% ungroup() "
     "to drop the grouping"},
    {"mutate_keep",
     "Error: mutate(.keep = ) is not in the subset R mode understands: follow it with select() "
     "naming the columns to keep"},
    {"sum_of_two",
     "Error: sum() with more than one positional argument is not in the subset R mode "
     "understands"},
    {"mean_trim",
     "Error: mean() with more than one positional argument is not in the subset R mode "
     "understands"},
    {"min_of_two",
     "Error: min() with more than one positional argument is not in the subset R mode "
     "understands"},
    {"n_distinct_of_two",
     "Error: n_distinct() with more than one positional argument is not in the subset R mode "
     "understands"},
    {"rename_same_new_name", "Error: rename(): a is given as a new name twice"},
    {"number_column_against_text",
     "Error: comparing text with a number: write as.numeric(level) == 1 or level == 1"},
    {"text_column_against_number",
     "Error: comparing text with a number: write as.numeric(name) == 5 or name == \"5\""},
    {"line_ends_in_pipe",
     "Error: the line ends inside a pipeline: R mode reads one line at a time"},
    {"line_ends_in_dollar", "Error: the line ends after $: name a column, as in df$age"},
    {"dotted_column_name",
     "Error: mutate(): a.b cannot be a variable name (it holds a character other than letters, "
     "digits and _)"},
    {"constant_as_column_name",
     "Error: mutate(): TRUE cannot be a variable name (R reads it as a constant)"},
};

// One column as R left it. The optionals keep "no label" apart from an empty one, and the cells
// stay as the fixture's text until same_as_r() compares them.
struct ColumnOfR {
    std::string name, type;
    std::optional<std::string> label;
    std::optional<ValueLabels> values;
    std::vector<std::string> cells;
};

// One block of the fixture. The `setup` lines run first and must be silent, then `line` is the one
// judged; `kind` decides whether the test then reads `columns`, `printed` or neither.
struct Case {
    std::string name, kind;
    std::vector<std::string> setup;
    std::string line;
    std::vector<ColumnOfR> columns;
    std::vector<std::string> printed;
};

// Reads the fields after the tag in order: name, type, label, value labels, cells. at() makes a
// line with too few fields throw instead of reading past the end.
ColumnOfR column_of(const std::vector<std::string>& fields) {
    ColumnOfR column{fields.at(1), fields.at(2), std::nullopt, std::nullopt, {}};
    if (fields.at(3) != "-") column.label = fields.at(3);
    if (fields.at(4) != "-") {
        column.values.emplace();
        // "1=Low; 2=High" gives 1 the label Low and 2 the label High. Only the first = splits a
        // pair, so a label may hold another, but not the "; " between pairs. std::stod throws on a
        // code that does not start with a number.
        for (const std::string& pair : split(fields.at(4), "; ")) {
            const size_t equals = pair.find('=');
            column.values->emplace(std::stod(pair.substr(0, equals)), pair.substr(equals + 1));
        }
    }
    column.cells = split(fields.at(5), " | ");
    return column;
}

// A "case" line opens a case and the lines after it fill the latest one, so it must come before
// any of them: back() needs a case to return. Lines with other tags are skipped, and a file that
// cannot be opened gives an empty list.
std::vector<Case> read_cases() {
    std::ifstream in(fixture("labelled_reference.txt"));
    std::vector<Case> cases;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = split(line, "\t");
        const std::string& tag = fields.at(0);
        if (tag == "case") {
            cases.push_back({fields.at(1), fields.at(2), {}, {}, {}, {}});
        } else if (tag == "run") {
            cases.back().setup.push_back(fields.at(1));
        } else if (tag == "line") {
            cases.back().line = fields.at(1);
        } else if (tag == "column") {
            cases.back().columns.push_back(column_of(fields));
        } else if (tag == "printed") {
            cases.back().printed.push_back(fields.at(1));
        }
    }
    return cases;
}

// A cell as the fixture writes it: %.17g for numbers, TRUE or FALSE for logical values.
std::string our_cell(const Column& column, size_t row) {
    // Tested before the kind, so that a missing cell reads NA in a text, logical or number column
    // alike.
    if (column.is_missing(row)) return "NA";
    const Cell cell = column.cell(row);
    if (cell.tag == CellTag::Text) return cell.text;
    if (cell.tag == CellTag::Bool) return cell.bool_value ? "TRUE" : "FALSE";
    // 17 significant digits are enough to read back the same double, and the longest such text,
    // with sign, point and exponent, fits well within 40 characters.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", column.number(row));
    return buffer;
}

// A cell against R's; R's logical values are our 1 and 0.
bool same_as_r(const std::string& ours, const std::string& theirs, bool logical) {
    // Without this, "1" against "TRUE" would fail in same_cell(), as the texts differ and TRUE is
    // no number. It applies only where R's column is logical, so a 1 in place of the text TRUE is
    // still a mismatch.
    if (logical && ((theirs == "TRUE" && ours == "1") || (theirs == "FALSE" && ours == "0")))
        return true;
    return testing::same_cell(ours, theirs);
}

// The columns, kinds, cells and labels of a frame against R's; `labels` gives a column's
// labels on our side.
template <class Labels>
void expect_columns(const Frame& frame, const std::vector<ColumnOfR>& theirs, Labels labels) {
    std::vector<std::string> names;
    for (const ColumnOfR& column : theirs) names.push_back(column.name);
    // The order of the columns counts too. ASSERT leaves this function before a column the frame
    // lacks is asked for, but the calling test goes on to its next case.
    ASSERT_EQ(frame.names(), names);
    for (const ColumnOfR& expected : theirs) {
        SCOPED_TRACE(expected.name);
        const Column& column = frame.column(expected.name);
        // R's logical column with NA lands as numbers; R's texts are texts.
        EXPECT_EQ(column.kind() == Kind::Object, expected.type == "character")
            << kind_name(column.kind());
        // Must hold before the loop, which uses the same row number to index R's cells.
        ASSERT_EQ(column.size(), expected.cells.size());
        for (size_t row = 0; row < column.size(); ++row) {
            EXPECT_TRUE(
                same_as_r(our_cell(column, row), expected.cells[row], expected.type == "logical"))
                << "row " << row << ": " << our_cell(column, row) << " vs R's "
                << expected.cells[row];
        }
        const ColumnLabels ours = labels(expected.name);
        // Both sides are optionals, so a label R does not have must be absent here as well.
        EXPECT_EQ(ours.variable, expected.label);
        EXPECT_EQ(ours.values, expected.values);
    }
}

// What a refused line must leave alone, taken as the column names in order, the number of rows and
// both kinds of labels. The defaulted == compares them member by member.
struct Dataset {
    std::vector<std::string> names;
    size_t rows = 0;
    std::map<std::string, std::string> variable_labels;
    std::map<std::string, ValueLabels> value_labels;
    bool operator==(const Dataset&) const = default;
};

// The result holds copies, so it keeps the earlier state while the session runs the next line.
Dataset dataset_of(const Session& session) {
    return {session.df->names(), session.df->nrows(), session.variable_labels,
            session.value_labels};
}

TEST(RModeAgainstLabelledDplyr, LinesGiveRsDatasetLabelsAndValues) {
    const std::vector<Case> cases = read_cases();
    // An unreadable fixture gives no cases, and the loop below would then pass without testing
    // anything.
    ASSERT_GE(cases.size(), 40u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.line);
        // A new session for each case, so that names, labels and groups from one line cannot reach
        // the next.
        Session session;
        session.run("use \"" + std::string(QUOBEL_TEST_DATA) +
                    "/fixtures/labelled_staff.dta\", clear");
        // Comes after `use`, which is a command of the session's own language; the lines run from
        // here on are read as R.
        session.run("set language r");
        // A setup line that prints or fails would make the comparison pointless, so the whole test
        // stops here.
        for (const std::string& line : c.setup) ASSERT_EQ(session.run(line), "") << line;
        // Taken after the setup, so that only the compared line can make a difference.
        const Dataset before = dataset_of(session);
        std::string said;
        // Text that is returned and text that is raised both land in `said`, so the checks below
        // need not know which way a message came.
        try {
            said = session.run(c.line);
        } catch (const Error& error) {
            said = error.what();  // a failed R line is raised with its text
        }
        const auto expected = SAID.find(c.name);
        // A line without an entry in SAID must print nothing. The printed kind is left out because
        // its text comes from the fixture and is compared at the end.
        if (c.kind != "printed") {
            EXPECT_EQ(said, expected == SAID.end() ? "" : expected->second);
        }

        if (c.kind == "refused" || c.kind == "r_error") {
            EXPECT_TRUE(dataset_of(session) == before) << "the dataset changed";
        } else if (c.kind == "dataset") {
            // The dataset's labels live in the session, in maps keyed by column name. count()
            // comes before at(), which would throw for a column without a label.
            expect_columns(*session.df, c.columns, [&](const std::string& name) {
                ColumnLabels labels;
                if (session.variable_labels.count(name))
                    labels.variable = session.variable_labels.at(name);
                if (session.value_labels.count(name)) labels.values = session.value_labels.at(name);
                return labels;
            });
        } else if (c.kind == "value") {
            // The cast to a reference throws if the session's R mode is another type, and at()
            // throws if the line kept nothing under `out`.
            const auto& mode = dynamic_cast<const RMode&>(*session.r);
            const Value& out = mode.environment().at("out");
            // A grouped value wraps its frame, so the frame is taken from inside it; otherwise the
            // value must itself be a frame.
            const FramePtr frame = out.grouped() ? out.grouped()->frame : *out.frame();
            expect_columns(*frame, c.columns, [&](const std::string& name) {
                // A kept frame carries its own labels, unlike the dataset. No labels at all
                // becomes an empty ColumnLabels, which equals a fixture column with "-" in both
                // fields.
                return labels_of(*frame, name).value_or(ColumnLabels{});
            });
        } else {
            std::string text;
            // Puts a line break between the printed lines but none after the last: lines a and b
            // become "a\nb".
            for (const std::string& line : c.printed) text += (text.empty() ? "" : "\n") + line;
            EXPECT_EQ(said, text);
        }
    }
}

}  // namespace
}  // namespace quobel::rlang
