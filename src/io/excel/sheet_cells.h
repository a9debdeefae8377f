#pragma once
// The cells of one worksheet as they are read, column by column, and the table made of them.
// A cell costs nine bytes while the sheet is read (a kind and a number, a text as its place in
// the shared strings or in the column's own texts), so that the sheet is never held twice; the
// cells are counted as they come, gaps included, against a stated limit, and the table's size
// (rows by columns) is checked before any column of it is made.
//
// The table is what pandas' read_excel makes of the rows openpyxl gives it: trailing empty
// rows and cells dropped, short rows padded, each column's type inferred from its values
// (numbers, numeric-looking text included, as int64 or, with a gap, float64; true/false as
// bool, with a gap as the numbers 1 and 0; moments as date-times, in microseconds when one lies
// beyond the nanoseconds' range; anything else objects, a moment among them as its text).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"
#include "io/excel/cell_values.h"
#include "io/excel/page_array.h"

namespace quobel::io::excel {

// The most cells (rows by columns, empty ones included) a sheet read makes, and the most
// shared strings a workbook read holds.
inline constexpr uint64_t kSheetCellLimit = 100'000'000;

// The workbook's shared strings, held as one run of characters and where each ends, so that a
// table of many short texts costs eight bytes a text beyond its characters.
class SharedStrings {
  public:
    void push(std::string_view text) {
        characters_.append(text.data(), text.size());
        const uint64_t end = characters_.size();
        ends_.append(&end, 1);
    }
    size_t size() const { return ends_.size(); }
    std::string_view operator[](size_t i) const {
        const uint64_t start = i == 0 ? 0 : ends_[i - 1];
        return {characters_.data() + start, static_cast<size_t>(ends_[i] - start)};
    }

  private:
    PageArray<char> characters_;
    PageArray<uint64_t> ends_;
};

class SheetCells {
  public:
    // shared: the workbook's shared strings (they must outlive this). xml_size: the sheet
    // part's unpacked size, which bounds the cells padding may add (eight per byte, and two
    // million more); sheet: its name, for messages.
    SheetCells(const SharedStrings& shared, uint64_t xml_size, std::string sheet);

    // The cell at a 0-based row and column; a later cell in the same place replaces it.
    void put(int64_t row, int64_t column, XCell cell);
    void put_shared(int64_t row, int64_t column, size_t index);

    // The table; with header, the first row names the columns ("Unnamed: i" for empty ones).
    Frame table(bool header);

  private:
    // Empty is zero, so that room a column grows by is empty cells.
    enum class Tag : uint8_t { Empty = 0, Int, Float, Bool, Error, Datetime, Shared, Own, Time };
    struct Cells {
        PageArray<Tag> tags;
        PageArray<double> payload;  // Float; Int and Datetime (microseconds) bit for bit;
                                    // Bool 0/1; Shared and Own and Time the text's index
        std::vector<std::string> own;
        void set(size_t row, Tag tag, double value) {
            tags.set(row, tag);
            payload.set(row, value);
        }
    };
    // One cell as read back: its kind, number and text (empty unless it holds one).
    struct View {
        Tag tag = Tag::Empty;
        double payload = 0;
        std::string_view text;
    };
    View view(const Cells& cells, size_t row) const;
    static bool missing(const View& v);
    // Its text as Python's str gives it; in a column (beside other values) a moment at midnight
    // is the date alone.
    static std::string text_of(const View& v, bool in_column);
    // The column's cells with room for row.
    Cells& at(int64_t row, int64_t column);
    // The refusal of a sheet past the limit: while it is read (rows 0), or of its table.
    [[noreturn]] void refuse_size(uint64_t rows, uint64_t columns) const;
    Column build(Cells& cells, size_t first, size_t rows) const;

    const SharedStrings& shared_;
    std::string sheet_;
    uint64_t limit_;
    bool relative_limit_;  // the limit is the one the part's size sets
    uint64_t held_ = 0;    // cells held, gaps included
    size_t rows_ = 0;
    std::vector<Cells> columns_;
};

}  // namespace quobel::io::excel
