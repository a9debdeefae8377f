/*
 * Turns a frame into a workbook in two stages: checks that can refuse it, then cell by cell output
 * through libxlsxwriter. write_xlsx runs the size, text, character and length checks before it
 * creates a file, so the writing code can rely on them. It then opens the workbook on an
 * AtomicFile's path, writes the names as row 0 and sends each value through write_cell, which
 * picks the cell type from the column's data. The workbook must be closed before the file is
 * committed, because closing is what assembles the .xlsx.
 */
#include "io/excel/xlsx_write.h"

#include <xlsxwriter.h>

#include <cmath>
#include <filesystem>

#include "core/errors.h"
#include "frame/date_numbers.h"
#include "io/calendar.h"
#include "io/file_access.h"
#include "io/unicode_text.h"
#include "io/write_checks.h"

namespace quobel::io::excel {

namespace {

// The header takes one of these rows: a frame of 1,048,575 observations fits, one of 1,048,576 is
// refused.
constexpr size_t kMaxRows = 1'048'576;
constexpr size_t kMaxColumns = 16'384;

// libxlsxwriter reports failures by return value only, so each write and the final close pass
// through here to become exceptions.
void check(lxw_error error) {
    if (error != LXW_NO_ERROR) throw UnexpectedError("XlsxWriterError", lxw_strerror(error));
}

// What the cell writers share. Both pointers belong to the workbook and are dangling once it is
// closed.
struct Sheet {
    lxw_worksheet* sheet;
    lxw_format* datetime;
};

// A worksheet number cell can hold neither NaN nor an infinity: NaN counts as missing and writes
// nothing, and infinities become text.
void write_number(const Sheet& s, lxw_row_t row, lxw_col_t col, double v) {
    if (std::isnan(v)) return;
    if (std::isinf(v)) {
        check(worksheet_write_string(s.sheet, row, col, v > 0 ? "inf" : "-inf", nullptr));
        return;
    }
    check(worksheet_write_number(s.sheet, row, col, v, nullptr));
}

// The serial day number openpyxl writes for a moment: days since 1899-12-30, one less for the
// days before 1900-03-01 (the 1900 system counts a 29 February that never was), and the time
// of day as a fraction. The reader turns every such serial back into the same moment.
double excel_serial(int64_t value, TimeResolution resolution) {
    int64_t days, nod;
    // Splits the moment into whole days since the epoch and nanoseconds of the day, so the day
    // correction below leaves the time untouched.
    split_moment(value, resolution, days, nod);
    int64_t serial = days - days_from_civil(1899, 12, 30);
    // 1900-02-28 is 60 days after 1899-12-30 and becomes 59; 1900-03-01 is 61 and stays. Zero and
    // negative day counts are not shifted.
    if (serial > 0 && serial <= 60) serial -= 1;
    // The time is cut to whole microseconds before the division: noon is 43,200,000,000 of
    // 86,400,000,000, which adds 0.5.
    return static_cast<double>(serial) +
           static_cast<double>(nod / 1000) / static_cast<double>(86'400'000'000LL);
}

void write_datetime(const Sheet& s, lxw_row_t row, lxw_col_t col, const Datetimes& dates,
                    size_t r) {
    // kNaT is a marker and not a moment, so it has to be caught before the conversion; the cell
    // stays empty.
    if (dates.values[r] == kNaT) return;
    check(worksheet_write_number(s.sheet, row, col, excel_serial(dates.values[r], dates.resolution),
                                 s.datetime));
}

// Chooses the cell type at compile time from the column's storage, and for object columns again at
// run time from each value's tag. The row r in the column and the sheet's row are separate
// arguments because the header shifts one against the other and categories are looked up by code.
void write_cell(const Sheet& s, const Column& column, size_t r, lxw_row_t row, lxw_col_t col) {
    column.visit([&](const auto& d) {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, Bools>) {
            check(worksheet_write_boolean(s.sheet, row, col, d.values[r], nullptr));
        } else if constexpr (std::is_same_v<T, ObjectData>) {
            switch (d.tag(r)) {
                case CellTag::Text:
                    // c_str() ends at the first NUL, but check_characters has already refused
                    // texts holding one, so no text is cut short here.
                    check(worksheet_write_string(s.sheet, row, col, d.text(r).c_str(), nullptr));
                    break;
                case CellTag::Missing:
                    break;
                case CellTag::Int:
                case CellTag::Float:
                    write_number(s, row, col, d.float_value(r));
                    break;
                case CellTag::Bool:
                    check(worksheet_write_boolean(s.sheet, row, col, d.bool_value(r), nullptr));
                    break;
            }
        } else if constexpr (std::is_same_v<T, Datetimes>) {
            write_datetime(s, row, col, d, r);
        } else if constexpr (std::is_same_v<T, CategoryData>) {
            // A category cell is written as the category its code points to, by calling this
            // function again with the code as the row. With code 2, row 2 of the categories is
            // written, with that column's own type. A negative code is a missing value and writes
            // nothing.
            if (d.codes[r] >= 0)
                write_cell(s, *d.categories, static_cast<size_t>(d.codes[r]), row, col);
        } else {
            // The remaining column types are numeric and go through double, the number type
            // worksheet_write_number takes.
            write_number(s, row, col, static_cast<double>(d[r]));
        }
    });
}

// Characters XML 1.0 cannot hold (control characters other than tab, newline and carriage
// return, U+FFFE and U+FFFF): a workbook with one does not open, and an escaped one would read
// back as other text, so they are refused, as openpyxl refuses them.
bool holds_illegal_character(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return true;
        // U+FFFE is EF BF BE in UTF-8 and U+FFFF is EF BF BF, so three bytes decide. The bound on
        // i keeps a text that ends after EF from being read past its end.
        if (b == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) == 0xBE ||
             static_cast<unsigned char>(text[i + 2]) == 0xBF))
            return true;
    }
    return false;
}

// Looks at names and stored texts before any output exists. Numeric, boolean and date-time columns
// hold no text and are skipped.
void check_characters(const Frame& frame) {
    for (size_t c = 0; c < frame.ncols(); ++c) {
        const std::string& name = frame.name(c);
        if (holds_illegal_character(name))
            throw UnexpectedError("IllegalCharacterError",
                                  "the column name " + printable_name(name) +
                                      " holds a character a workbook cannot hold");
        const Column* column = &frame.column(c);
        const bool category = column->kind() == Kind::Category;
        // The texts of a category column live once in its categories, so those are checked in
        // place of the rows.
        if (category) column = column->category_data().categories.get();
        if (column->kind() != Kind::Object) continue;
        const std::vector<std::string>& texts = column->objects().texts();
        // For an object column r is the observation, reported counting from 1. For a category
        // column it is only a position among the categories, so the message leaves the number out.
        for (size_t r = 0; r < texts.size(); ++r)
            if (holds_illegal_character(texts[r]))
                throw UnexpectedError(
                    "IllegalCharacterError",
                    "column " + name + " holds a character a workbook cannot hold" +
                        (category ? std::string()
                                  : " (observation " + std::to_string(r + 1) + ")"));
    }
}

// A cell of a workbook holds at most 32,767 characters; spreadsheet programs refuse to open a
// workbook with a longer one.
void check_text_lengths(const Frame& frame) {
    constexpr size_t kMaxCellCharacters = 32'767;
    auto check_one = [](const std::string& name, const std::string& text) {
        // A text never has more code points than bytes, so a short byte length settles the matter
        // without counting. 20,000 two-byte letters are 40,000 bytes, get counted and pass.
        if (text.size() <= kMaxCellCharacters) return;
        const size_t characters = code_point_count(text);
        if (characters > kMaxCellCharacters)
            throw UnexpectedError("ValueError", "column " + name + " holds a text of " +
                                                    std::to_string(characters) +
                                                    " characters; an Excel cell holds at most "
                                                    "32,767");
    };
    for (size_t c = 0; c < frame.ncols(); ++c) {
        check_one(frame.name(c), frame.name(c));
        const Column* column = &frame.column(c);
        if (column->kind() == Kind::Category) column = column->category_data().categories.get();
        if (column->kind() != Kind::Object) continue;
        for (const std::string& text : column->objects().texts()) check_one(frame.name(c), text);
    }
}

}  // namespace

void write_xlsx(const Frame& frame, const std::string& path) {
    if (frame.nrows() + 1 > kMaxRows || frame.ncols() > kMaxColumns)
        throw UnexpectedError(
            "ValueError",
            "This sheet is too large! Your sheet size is: " + std::to_string(frame.nrows() + 1) +
                ", " + std::to_string(frame.ncols()) + " Max sheet size is: 1048576, 16384");
    check_frame_text(frame);
    check_characters(frame);
    check_text_lengths(frame);
    // libxlsxwriter opens its output by name, so the AtomicFile is used for its path and closed at
    // once. Nothing reaches the target until commit().
    AtomicFile file(path);
    file.close();
    std::string folder = std::filesystem::path(file.path()).parent_path().string();
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory and puts finished rows in
    // temporary files, which tmpdir places in the output's own folder.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder.data();
    lxw_workbook* book = workbook_new_opt(file.path().c_str(), &options);
    if (!book) throw UnexpectedError("XlsxWriterError", "cannot create the workbook " + path);
    // Closes the workbook when an exception leaves the function, since workbook_close is what
    // frees it. Being declared after the AtomicFile, it is destroyed first, so the library is done
    // with the path before the AtomicFile goes. Its result is dropped because an error is already
    // on its way.
    struct Closer {
        lxw_workbook* book;
        ~Closer() {
            if (book) {
                lxw_workbook* b = book;
                book = nullptr;
                workbook_close(b);
            }
        }
    } closer{book};
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    format_set_border(header, LXW_BORDER_THIN);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_TOP);
    lxw_format* datetime = workbook_add_format(book);
    format_set_num_format(datetime, "YYYY-MM-DD HH:MM:SS");
    const Sheet s{sheet, datetime};
    for (size_t c = 0; c < frame.ncols(); ++c)
        check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), frame.name(c).c_str(),
                                     header));
    // Rows must be the outer loop: with constant_memory a row is flushed once a later one starts,
    // and can't be written to afterwards.
    for (size_t r = 0; r < frame.nrows(); ++r)
        for (size_t c = 0; c < frame.ncols(); ++c) {
            try {
                write_cell(s, frame.column(c), r, static_cast<lxw_row_t>(r + 1),
                           static_cast<lxw_col_t>(c));
            } catch (const UnexpectedError& e) {
                // Adds the column and the observation to the message and keeps the error's type
                // name.
                throw UnexpectedError(e.type_name(), "column " + frame.name(c) + ", observation " +
                                                         std::to_string(r + 1) + ": " + e.what());
            }
        }
    // workbook_close frees the workbook even when it fails, so the closer has to let go first or
    // it would be closed twice.
    closer.book = nullptr;
    check(workbook_close(book));
    // Reached only after a successful close, so a half-written workbook never replaces the target.
    file.commit();
}

}  // namespace quobel::io::excel
