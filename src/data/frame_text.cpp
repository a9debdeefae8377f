/*
 * Renders frames as the aligned plain text that pandas prints, either without row labels or with
 * one or more levels of them. Both routes first turn whole columns into texts and then pad each
 * text to the widest in its column. Floating-point columns have to be formatted as a whole,
 * because the number of decimals and the choice of scientific notation depend on all their values.
 * Where a sign space is asked for, it is part of the text itself and so counts towards widths.
 */
#include "data/frame_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "data/cell_text.h"
#include "frame/date_numbers.h"
#include "output/text_table.h"
#include "output/value.h"
#include "text/utf8.h"

namespace quobel::data {

namespace {

// The decimals written before trimming. It also sets the length limit in float_texts beyond which
// large values turn scientific.
constexpr int kPrecision = 6;

// Counts code points, not bytes, so that "é" takes one place and not two.
int width_of(const std::string& text) {
    return static_cast<int>(text::code_point_length(text));
}

// "12.500000" -> true: digits, a point and digits only, after optional blanks and a sign.
bool is_number_with_decimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digits_from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // At least one digit must stand before the point. "NaN", "inf" and "1.5e+07" all fail the
    // test, so trimming leaves them as they are.
    if (i == digits_from || i >= text.size() || text[i] != '.') return false;
    // Nothing needs to follow the point: "12." still counts as a number, which is how
    // trim_zeros_together finds the texts that need a zero put back.
    for (++i; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Trailing zeros come off every decimal number together while all of them end in 0; one
// zero stays after a bare point.
void trim_zeros_together(std::vector<std::string>& texts) {
    auto should_trim = [&texts] {
        // Stays false when no text is a decimal number, as in a column of NaN alone. Without it
        // the trimming loop would have nothing to shorten and would never end.
        bool any = false;
        for (const std::string& t : texts) {
            if (!is_number_with_decimal(t)) continue;
            any = true;
            if (t.back() != '0') return false;
        }
        return any;
    };
    // "2.500000" and "10.250000" become "2.50" and "10.25" and stop there, because the second no
    // longer ends in 0. A column of whole values shrinks until "3." ends in the point, and the
    // last step makes it "3.0".
    while (should_trim())
        for (std::string& t : texts)
            if (is_number_with_decimal(t)) t.pop_back();
    for (std::string& t : texts)
        if (is_number_with_decimal(t) && t.back() == '.') t += '0';
}

// Writes the column in fixed notation first, then looks at the trimmed result and the magnitudes
// to decide whether the whole column is written again in scientific notation. One column never
// mixes the two.
std::vector<std::string> float_texts(const std::vector<double>& values, bool sign_space = false) {
    auto format_all = [&values, sign_space](bool scientific) {
        std::vector<std::string> texts;
        texts.reserve(values.size());
        for (double v : values) {
            // NaN gets no sign space even when one is asked for; row_label_texts adds it where it
            // matters.
            if (std::isnan(v))
                texts.emplace_back("NaN");
            else if (sign_space)
                texts.push_back(scientific ? fmt::format("{: .{}e}", v, kPrecision)
                                           : fmt::format("{: .{}f}", v, kPrecision));
            else
                texts.push_back(scientific ? fmt::format("{:.{}e}", v, kPrecision)
                                           : fmt::format("{:.{}f}", v, kPrecision));
        }
        // Scientific texts keep all their decimals; trimming is for fixed notation.
        if (!scientific) trim_zeros_together(texts);
        return texts;
    };
    std::vector<std::string> texts = format_all(false);
    int longest = 0;
    for (const std::string& t : texts) longest = std::max(longest, width_of(t));
    bool large = false, small = false;
    for (double v : values) {
        const double magnitude = std::fabs(v);
        if (magnitude > 1e6) large = true;
        // Zero is excluded, since it would otherwise count as tiny and turn each column that holds
        // it scientific.
        if (magnitude < 1e-6 && magnitude > 0) small = true;
    }
    // One tiny value is enough, but a large one also needs a text longer than 12 characters.
    // Without a sign space, 12345678.125 is exactly 12 long and stays fixed, while 123456789.125
    // is 13 long and becomes 1.234568e+08.
    if (small || (longest > kPrecision + 6 && large)) texts = format_all(true);
    return texts;
}

// A whole number after a sign space, as pandas writes an integer column beside its labels.
std::string signed_whole(int64_t value) {
    // 5 becomes " 5" and -5 stays "-5", so that the digits line up.
    return (value < 0 ? "" : " ") + std::to_string(value);
}

// A text with tabs, carriage returns and line feeds written as \t, \r and \n.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte cannot damage UTF-8 text, because the bytes of a multi-byte character are
    // never equal to these ASCII controls.
    for (char c : text) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Formats one value without regard to its neighbours, sign space included: 2.5 gives " 2.5" and
// 100 gives " 100.0". Stripping zeros stops at the point, so the zeros of 100 itself survive.
// Callers deal with NaN before they get here.
std::string single_float_text(double value) {
    std::string text = fmt::format("{: .{}f}", value, kPrecision);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text += '0';
    return text;
}

// Each cell follows its own tag, so one column may mix notations. A floating value carries a sign
// space here, while an integer does not.
std::string object_cell_text(const Cell& cell) {
    switch (cell.tag) {
        case CellTag::Text:
            return escaped(cell.text);
        case CellTag::Missing:
            return "None";
        case CellTag::Float:
            return std::isnan(cell.float_value) ? "NaN" : single_float_text(cell.float_value);
        case CellTag::Int:
            return std::to_string(cell.int_value);
        case CellTag::Bool:
            return cell.bool_value ? "True" : "False";
    }
    return {};
}

std::vector<std::string> column_texts(const Column& column) {
    const size_t n = column.size();
    std::vector<std::string> texts;
    switch (column.kind()) {
        case Kind::Float32:
        case Kind::Float64:
            // Passed as a whole column because its values share one format.
            return float_texts(column.to_doubles());
        case Kind::Datetime:
            return moment_texts(column.datetime_values());
        case Kind::Object: {
            const ObjectData& cells = column.objects();
            texts.reserve(n);
            for (size_t i = 0; i < n; ++i) texts.push_back(object_cell_text(cells.cell(i)));
            return texts;
        }
        case Kind::Category:
            texts.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                const Cell cell = column.cell(i);
                // A missing category shows as NaN, where a missing object cell shows as None.
                texts.push_back(cell.is_missing() ? "NaN" : escaped(cell_text_form(cell)));
            }
            return texts;
        case Kind::Bool: {
            const std::vector<uint8_t>& values = column.bool_values().values;
            texts.reserve(n);
            for (uint8_t v : values) texts.emplace_back(v ? "True" : "False");
            return texts;
        }
        // The remaining kinds are read through int_value. A new kind that does not keep its value
        // there needs a case of its own above.
        default:
            texts.reserve(n);
            for (size_t i = 0; i < n; ++i)
                texts.push_back(std::to_string(column.cell(i).int_value));
            return texts;
    }
}

// The cells of a column beside row labels: integers and floating values after a sign space,
// a masked copy cell by cell.
std::vector<std::string> labelled_column_texts(const Column& column) {
    const size_t n = column.size();
    std::vector<std::string> texts;
    texts.reserve(n);
    if (column.kind() == Kind::Float32 || column.kind() == Kind::Float64)
        return float_texts(column.to_doubles(), true);
    if (column.kind() == Kind::Object) {
        const ObjectData& cells = column.objects();
        for (size_t i = 0; i < n; ++i) {
            const Cell cell = cells.cell(i);
            // A number already brings its sign space from single_float_text, so none is added: 2.5
            // gives " 2.5". Other cells get one put in front, as in " a" or " 3", and a missing
            // cell is " NaN" here, not None.
            if (cell.tag == CellTag::Float && !std::isnan(cell.float_value))
                texts.push_back(single_float_text(cell.float_value));
            else if (cell.is_missing())
                texts.emplace_back(" NaN");
            else
                texts.push_back(" " + object_cell_text(cell));
        }
        return texts;
    }
    if (is_integer_kind(column.kind())) {
        for (size_t i = 0; i < n; ++i) texts.push_back(signed_whole(column.cell(i).int_value));
        return texts;
    }
    // Kinds not handled above, such as dates, categories and true/false, look the same with or
    // without row labels.
    return column_texts(column);
}

// The texts of one level of row labels: each value as in a column of its type (a missing
// value "NaN"), then the leading space they all share taken off, then long ones cut.
std::vector<std::string> row_label_texts(const Column& labels) {
    std::vector<std::string> texts;
    const size_t n = labels.size();
    if (labels.kind() == Kind::Float32 || labels.kind() == Kind::Float64) {
        // float_texts leaves NaN without a sign space. It gets one here, because a single missing
        // label would otherwise keep the shared space from coming off the others.
        texts = float_texts(labels.to_doubles(), true);
        for (std::string& t : texts)
            if (t == "NaN") t = " NaN";
    } else if (is_integer_kind(labels.kind())) {
        for (size_t i = 0; i < n; ++i) texts.push_back(signed_whole(labels.cell(i).int_value));
    } else {
        for (size_t i = 0; i < n; ++i) {
            const Cell cell = labels.cell(i);
            texts.push_back(cell.is_missing() ? "NaN" : escaped(cell_text_form(cell)));
        }
    }
    // Labels 1 and 2 arrive as " 1" and " 2" and lose the space; with 1 and -2 the space stays to
    // balance the sign. The test for an empty list is needed because all_of is true of an empty
    // range, which would make this loop endless.
    while (!texts.empty() && std::all_of(texts.begin(), texts.end(), [](const std::string& t) {
        return !t.empty() && t[0] == ' ';
    }))
        for (std::string& t : texts) t.erase(0, 1);
    return texts;
}

// A text of 51 or more characters is cut to 47 plus three dots, 50 in all. The cut is found as a
// byte offset of a code point, so no multi-byte character is split.
std::string cut_label(const std::string& text) {
    if (width_of(text) <= 50) return text;
    return text.substr(0, text::byte_offset_of(text, 47)) + "...";
}

}  // namespace

// Fills a grid of texts column by column, label levels first, and pads it at the end. Each grid
// column adds one cell to each line, which keeps the lines equally long and in step with `left`
// and `widths`. The row count comes from the first label level and the header height from the
// first column's labels, so other levels and columns must not be shorter. Without row labels no
// data rows are shown.
std::string pandas_labelled_text(const LabelledFrame& frame) {
    const size_t rows = frame.row_labels.empty() ? 0 : frame.row_labels.front().size();
    const size_t levels = frame.column_labels.empty() ? 1 : frame.column_labels.front().size();
    // The grid line of the first data row: two levels of column labels plus a line of names give
    // 3.
    const size_t head = levels + (frame.named_rows ? 1 : 0);
    // grid[line][grid column], with each grid column's alignment.
    std::vector<std::vector<std::string>> grid(head + rows);
    std::vector<bool> left;

    std::vector<std::vector<std::string>> label_texts;
    for (const Column& level : frame.row_labels) {
        std::vector<std::string> texts = row_label_texts(level);
        for (std::string& t : texts) t = cut_label(t);
        label_texts.push_back(std::move(texts));
    }
    // An outer label shows only where it, or one to its left, changes.
    for (size_t r = rows; r-- > 1;) {
        // Rows are taken from the bottom up, so the row above still has its text when it is
        // compared: North, North, North, South becomes North, blank, blank, South. The innermost
        // level is never blanked.
        for (size_t l = 0; l + 1 < label_texts.size(); ++l) {
            bool same = true;
            for (size_t k = 0; k <= l; ++k)
                same = same && label_texts[k][r] == label_texts[k][r - 1];
            if (same) label_texts[l][r].clear();
        }
    }
    for (size_t l = 0; l < label_texts.size(); ++l) {
        // Nothing stands above the row labels, but the blank cells are needed to keep the column
        // headers over their own columns.
        for (size_t line = 0; line < levels; ++line) grid[line].emplace_back();
        if (frame.named_rows)
            grid[levels].push_back(
                l < frame.row_label_names.size() ? cut_label(frame.row_label_names[l]) : "");
        for (size_t r = 0; r < rows; ++r) grid[head + r].push_back(label_texts[l][r]);
        left.push_back(true);
    }
    for (size_t c = 0; c < frame.columns.size(); ++c) {
        const Column& column = frame.columns[c];
        const std::vector<std::string>& labels = frame.column_labels[c];
        for (size_t line = 0; line < levels; ++line) {
            // A copy, since it may be blanked. The comparison below uses the labels in the frame,
            // not the blanked ones, so a run of three equal outer labels shows just the first.
            std::string label = labels[line];
            if (line + 1 < levels && c > 0 && frame.column_labels[c - 1][line] == label)
                label.clear();  // an outer label stands over the first of its columns only
            if (levels == 1 && column.is_numeric()) label = " " + label;
            grid[line].push_back(label);
        }
        // The line of label names has no text over the data columns, so a blank cell holds the
        // place.
        if (frame.named_rows) grid[levels].emplace_back();
        const std::vector<std::string> texts = labelled_column_texts(column);
        for (size_t r = 0; r < rows; ++r) grid[head + r].push_back(texts[r]);
        left.push_back(false);
    }
    // The widest text of each grid column, with header and name lines counted along with the data.
    std::vector<int> widths(left.size(), 0);
    for (const auto& line : grid)
        for (size_t g = 0; g < line.size(); ++g) widths[g] = std::max(widths[g], width_of(line[g]));
    std::string out;
    for (size_t line = 0; line < grid.size(); ++line) {
        if (line) out += "\n";
        for (size_t g = 0; g < grid[line].size(); ++g) {
            if (g) out += " ";
            out += left[g] ? output::left_align(grid[line][g], widths[g])
                           : output::right_align(grid[line][g], widths[g]);
        }
    }
    return out;
}

// Builds all lines at once, adding one padded column to each of them per pass; lines[0] is the
// header and row r is lines[r + 1].
std::string pandas_frame_text(const Frame& frame) {
    const size_t rows = frame.nrows();
    std::vector<std::string> lines(rows + 1);
    for (size_t c = 0; c < frame.ncols(); ++c) {
        const Column& column = frame.column(c);
        // The space before a numeric name counts towards the width: a column x holding 1 and 2 is
        // two places wide, not one.
        const std::string header = (column.is_numeric() ? " " : "") + frame.name(c);
        std::vector<std::string> texts = column_texts(column);
        int width = width_of(header);
        for (const std::string& t : texts) width = std::max(width, width_of(t));
        const std::string separator = c == 0 ? "" : " ";
        lines[0] += separator + output::right_align(header, width);
        for (size_t r = 0; r < rows; ++r)
            lines[r + 1] += separator + output::right_align(texts[r], width);
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

}  // namespace quobel::data
