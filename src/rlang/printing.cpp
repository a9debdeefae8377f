/*
 * Turns an evaluated R value into the text shown for it. show picks the layout by what the value
 * holds: frames go through rows_text, which gets the strings of each column from column_cells and
 * pads them, while vectors, lists and single values end in vector_text and printed_cells. The
 * cells of a column are made together before any padding, because number layouts, times of day and
 * widths depend on all the shown values at once. Rows or elements past SHOWN_ROWS are not printed
 * but counted in a closing line. No state is kept between calls.
 */
#include "rlang/printing.h"

#include <algorithm>
#include <cmath>

#include "frame/date_numbers.h"
#include "frame/group.h"
#include "io/calendar.h"
#include "rlang/dates.h"
#include "rlang/functions.h"
#include "rlang/logic.h"
#include "rlang/r_numbers.h"
#include "text/number_text.h"
#include "text/utf8.h"

namespace quobel::rlang {

namespace {

// A text cell as the table shows it: line breaks and tabs as their two-character escapes.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

// Accepts an optional sign, at least one digit, a point and then digits or nothing. "12."
// therefore passes, which float_cells needs while it strips zeros, but "NA", "inf" and "1.5e-07"
// do not, so they are never trimmed.
bool is_fixed_number(const std::string& cell) {
    size_t i = 0;
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) ++i;
    const size_t digits = i;
    while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') ++i;
    if (i == digits || i >= cell.size() || cell[i] != '.') return false;
    ++i;
    while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') ++i;
    return i == cell.size();
}

// The cells of a floating column: six decimals with trailing zeros trimmed across the column,
// or six-decimal exponent form when a value is tiny, or large in a long column.
std::vector<std::string> float_cells(const std::vector<double>& values) {
    std::vector<std::string> cells;
    // Comparisons with NaN are false, so missing values set neither flag; an infinity does set
    // large.
    bool tiny = false, large = false;
    for (double v : values) {
        const double a = std::fabs(v);
        tiny = tiny || (a > 0 && a < 1e-6);
        large = large || a > 1e6;
        if (std::isnan(v)) {
            cells.push_back(is_r_nan(v) ? "NaN" : "NA");
        } else if (std::isinf(v)) {
            cells.push_back(v > 0 ? "inf" : "-inf");
        } else {
            cells.push_back(text::printf_f(v, 6));
        }
    }
    // Each pass takes one zero off every fixed cell, and only if all of them end in one, so the
    // points stay aligned: 1.500000 and 2.250000 stop after four passes at 1.50 and 2.25. A cell
    // cut down to its point ends the loop, which keeps the zeros of 10. intact. Without the test
    // of any, a column of only NA would loop forever.
    while (true) {
        bool any = false, all_zero = true;
        for (const std::string& c : cells) {
            if (!is_fixed_number(c)) continue;
            any = true;
            all_zero = all_zero && c.back() == '0';
        }
        if (!any || !all_zero) break;
        for (std::string& c : cells) {
            if (is_fixed_number(c)) c.pop_back();
        }
    }
    // A column of whole numbers was trimmed to its points, so 3. gets a zero back and reads 3.0.
    // The longest cell is measured after that, in its final fixed form.
    size_t longest = 0;
    for (std::string& c : cells) {
        if (is_fixed_number(c) && c.back() == '.') c += '0';
        longest = std::max(longest, c.size());
    }
    // One tiny value is enough for exponents, since 0.0000001 would read as zero with six
    // decimals. A large value also needs a cell of more than 12 characters: 12345678.5 alone has
    // 10 and stays fixed. The cells are rebuilt from the values because the fixed texts have
    // already been trimmed.
    if (tiny || (longest > 12 && large)) {
        for (size_t i = 0; i < values.size(); ++i) {
            const double v = values[i];
            if (std::isnan(v)) {
                cells[i] = is_r_nan(v) ? "NaN" : "NA";
            } else if (std::isinf(v)) {
                cells[i] = v > 0 ? "inf" : "-inf";
            } else {
                cells[i] = text::printf_e(v, 6);
            }
        }
    }
    return cells;
}

// Dates as YYYY-MM-DD; date-times with their time of day unless every one is at midnight.
std::vector<std::string> datetime_cells(const std::vector<int64_t>& values, bool dates,
                                        TimeResolution resolution) {
    // A first pass over all values is needed, as one time of day makes every date-time show its
    // own, midnight included. Missing moments are skipped because their marker is no real time.
    // With dates set the loop ends at once and no time is shown.
    bool with_time = false;
    for (int64_t ns : values) {
        if (dates) break;
        if (ns == kNaT) continue;
        int64_t days = 0, nanos = 0;
        split_moment(ns, resolution, days, nanos);
        with_time = with_time || nanos != 0;
    }
    std::vector<std::string> cells;
    for (int64_t ns : values) {
        if (ns == kNaT) {
            cells.push_back("NA");
            continue;
        }
        int64_t days = 0, nanos = 0, year = 0;
        unsigned month = 0, day = 0;
        split_moment(ns, resolution, days, nanos);
        io::civil_from_days(days, year, month, day);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", static_cast<long long>(year),
                      month, day);
        std::string cell = buffer;
        if (with_time) cell += " " + io::time_text(nanos);
        cells.push_back(cell);
    }
    return cells;
}

// For columns without a layout of their own: the tag of each cell decides, so an object column may
// mix texts, numbers and logical values. A NaN float and a missing cell both give NA.
std::string cell_text(const Cell& cell) {
    switch (cell.tag) {
        case CellTag::Text:
            return escaped(cell.text);
        case CellTag::Int:
            return text::python_repr(cell.int_value);
        case CellTag::Float:
            return std::isnan(cell.float_value) ? "NA" : text::python_repr(cell.float_value);
        case CellTag::Bool:
            return cell.bool_value ? "True" : "False";
        case CellTag::Missing:
            break;
    }
    return "NA";
}

// The shown cells of one column (its first `rows` rows).
std::vector<std::string> column_cells(const Column& column, size_t rows) {
    // The caller keeps rows within the column's length, as rows_text does with std::min; the
    // copies and indexing below do not check it.
    std::vector<std::string> cells;
    switch (column.kind()) {
        case Kind::Bool:
            for (size_t i = 0; i < rows; ++i) {
                cells.push_back(column.bool_values().values[i] ? "True" : "False");
            }
            return cells;
        case Kind::Float32:
        case Kind::Float64: {
            // Only the first rows reach float_cells, so a tiny value further down cannot switch
            // the shown cells to exponents.
            const std::vector<double> all = column.to_doubles();
            return float_cells(std::vector<double>(all.begin(), all.begin() + rows));
        }
        case Kind::Datetime: {
            const auto& all = column.datetime_values().values;
            return datetime_cells(std::vector<int64_t>(all.begin(), all.begin() + rows),
                                  date_unit(column.datetime_values()) == DateUnit::Days,
                                  column.datetime_values().resolution);
        }
        default:
            break;
    }
    if (is_integer_kind(column.kind())) {
        for (size_t i = 0; i < rows; ++i) {
            cells.push_back(text::python_repr(static_cast<int64_t>(column.number(i))));
        }
        // 64-bit integers are written again straight from storage, so their digits do not depend
        // on the form number() gives; a double, for one, holds every whole number only up to 2^53.
        if (column.kind() == Kind::Int64) {
            for (size_t i = 0; i < rows; ++i) {
                cells[i] = text::python_repr(column.values<int64_t>()[i]);
            }
        }
        return cells;
    }
    for (size_t i = 0; i < rows; ++i) cells.push_back(cell_text(column.cell(i)));
    return cells;
}

// Width is counted in code points, not bytes, so an accented letter of two bytes takes one place.
// Text that already fills the width comes back unchanged, which also keeps the unsigned
// subtraction from wrapping.
std::string padded(const std::string& text, size_t width) {
    const size_t length = text::code_point_length(text);
    return length >= width ? text : std::string(width - length, ' ') + text;
}

// A text as R's print() quotes it.
std::string r_quoted(const std::string& text) {
    // Quotes and backslashes are escaped before escaped() handles line breaks and tabs. In the
    // other order the backslash that escaped() adds would be doubled, and a line break would look
    // like a typed backslash and n.
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return "\"" + escaped(out) + "\"";
}

// The cells of a vector's first `shown` elements as R's print() writes them: numbers in a
// common layout and logical values right-justified, texts quoted and left-justified, NA bare.
std::vector<std::string> printed_cells(const Vector& vector, size_t shown) {
    // The caller keeps shown within the vector's size, as vector_text does; the resize below would
    // otherwise add zeros that look like elements.
    const Column& column = vector.column();
    std::vector<std::string> cells;
    bool texts = false;
    if (column.kind() == Kind::Datetime) {
        // Dates as R prints them: quoted, a date-time with its zone.
        const Vector written = date_texts(vector);
        const std::string zone = unit_of(vector) == DateUnit::Days ? "" : " UTC";
        for (size_t i = 0; i < shown; ++i)
            cells.push_back(
                written.is_missing(i) ? "NA" : r_quoted(written.column().objects().text(i) + zone));
        // Blanks go on the right as for texts, so a bare NA beside a quoted date 12 characters
        // wide gets ten of them.
        size_t width = 0;
        for (const std::string& cell : cells) width = std::max(width, cell.size());
        for (std::string& cell : cells) cell += std::string(width - cell.size(), ' ');
        return cells;
    }
    if (is_float_kind(column.kind())) {
        // Cutting to the shown elements comes first, so that the common number layout is chosen
        // from what is printed.
        std::vector<double> values = column.to_doubles();
        values.resize(shown);
        // A missing element is NA; R's NaN stays NaN.
        for (size_t i = 0; i < shown; ++i) {
            if (vector.is_missing(i) && !is_r_nan(values[i])) values[i] = kNaN;
        }
        return r_printed_numbers(values);
    }
    for (size_t i = 0; i < shown; ++i) {
        if (vector.is_missing(i)) {
            cells.push_back("NA");
            continue;
        }
        const Scalar e = vector.element(i);
        if (const auto* text = std::get_if<std::string>(&e)) {
            cells.push_back(r_quoted(*text));
            texts = true;
        } else if (column.kind() == Kind::Object) {
            // A column that mixes kinds prints as R's character vector of their texts.
            cells.push_back(r_quoted(text_form(e)));
            texts = true;
        } else {
            cells.push_back(text_form(e));
        }
    }
    // One text makes the whole vector left-justified, its NA cells included. Otherwise the blanks
    // go in front, so 5 beside 12 gets one; a vector of only NA is also laid out this way.
    size_t width = 0;
    for (const std::string& cell : cells) width = std::max(width, text::code_point_length(cell));
    for (std::string& cell : cells) {
        const std::string pad(width - text::code_point_length(cell), ' ');
        cell = texts ? cell + pad : pad + cell;
    }
    return cells;
}

// What R prints for a vector with no elements.
std::string empty_vector(const Vector& vector) {
    // A kind that none of the three tests accepts ends as character(0).
    const Kind kind = vector.kind();
    if (kind == Kind::Bool) return "logical(0)";
    if (is_integer_kind(kind)) return "integer(0)";
    if (is_float_kind(kind)) return "numeric(0)";
    return "character(0)";
}

// All shown cells stand on a single line after one "[1]", with no wrapping. Empty vectors are
// answered first, since they have no cells to lay out. A vector of exactly SHOWN_ROWS elements
// gets no closing line.
std::string vector_text(const Vector& vector) {
    if (vector.size() == 0) return empty_vector(vector);
    const size_t shown = std::min(vector.size(), SHOWN_ROWS);
    std::string out = "[1]";
    for (const std::string& cell : printed_cells(vector, shown)) out += " " + cell;
    if (vector.size() > SHOWN_ROWS) {
        out += "\n# ... " + text::thousands(static_cast<int64_t>(vector.size() - SHOWN_ROWS)) +
               " more";
    }
    return out;
}

}  // namespace

std::string rows_text(const Frame& frame) {
    // Without this return, a frame with rows but no columns would print as a run of blank lines.
    if (frame.ncols() == 0) return "";
    const size_t shown = std::min(frame.nrows(), SHOWN_ROWS);
    std::vector<std::vector<std::string>> columns;
    std::vector<size_t> widths;
    for (size_t c = 0; c < frame.ncols(); ++c) {
        const Column& column = frame.column(c);
        std::vector<std::string> cells = column_cells(column, shown);
        // The blank in front of a numeric name counts towards the width. A numeric column n with
        // the integers 5 and 12 has the header " n" and width 2, giving the lines " n", " 5" and
        // "12".
        std::string header = (column.is_numeric() ? " " : "") + frame.name(c);
        size_t width = text::code_point_length(header);
        for (const std::string& cell : cells)
            width = std::max(width, text::code_point_length(cell));
        // The header becomes entry 0 and row r entry r + 1, which is why the loop below runs up to
        // and including shown. It is moved only after its width was taken.
        cells.insert(cells.begin(), std::move(header));
        columns.push_back(std::move(cells));
        widths.push_back(width);
    }
    std::string out;
    for (size_t line = 0; line <= shown; ++line) {
        if (line > 0) out += '\n';
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) out += ' ';
            out += padded(columns[c][line], widths[c]);
        }
    }
    if (frame.nrows() > SHOWN_ROWS) {
        out += "\n# ... " + text::thousands(static_cast<int64_t>(frame.nrows() - SHOWN_ROWS)) +
               " more rows";
    }
    return out;
}

// The kinds are tried in turn and the scalar comes last, read without a test, so a value that is
// no frame, vector or list has to hold one.
std::string show(const Value& value) {
    const auto header = [](const Frame& frame) {
        return "# A tibble: " + text::thousands(static_cast<int64_t>(frame.nrows())) + " x " +
               std::to_string(frame.ncols()) + "\n";
    };
    if (const Grouped* g = value.grouped()) {
        std::string keys;
        for (size_t i = 0; i < g->keys.size(); ++i) keys += (i ? ", " : "") + g->keys[i];
        // The number of groups follows, as dplyr prints it.
        const size_t groups = group_rows(*g->frame, g->keys, GroupOrder::FirstAppearance).count();
        return header(*g->frame) + "# Groups:   " + keys + " [" +
               text::thousands(static_cast<int64_t>(groups)) + "]\n" + rows_text(*g->frame);
    }
    if (const FramePtr* f = value.frame()) return header(**f) + rows_text(**f);
    // A vector, a c() list and a single value print as R prints a vector.
    if (const Vector* v = value.vector()) return vector_text(*v);
    if (const List* l = value.list()) return vector_text(list_as_vector(*l));
    // A missing scalar is answered directly; any other becomes a vector of one element, so it gets
    // the same quoting and number layout as a longer vector.
    const Scalar& s = *value.scalar();
    if (std::holds_alternative<Missing>(s)) return "[1] NA";
    return vector_text(repeated(s, 1));
}

}  // namespace quobel::rlang
