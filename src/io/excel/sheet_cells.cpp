#include "io/excel/sheet_cells.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <optional>

#include "core/errors.h"
#include "io/calendar.h"
#include "io/field_values.h"
#include "io/header_names.h"
#include "text/number_text.h"

namespace quobel::io::excel {

namespace {

constexpr int64_t kMicrosPerDay = 86'400'000'000;

int64_t bits_of(double payload) {
    return std::bit_cast<int64_t>(payload);
}
double payload_of(int64_t bits) {
    return std::bit_cast<double>(bits);
}

// Days since 1970 and nanoseconds into the day of a moment in microseconds.
void split_micros(int64_t micros, int64_t& days, int64_t& nanos_of_day) {
    days = micros / kMicrosPerDay;
    int64_t rest = micros % kMicrosPerDay;
    if (rest < 0) {
        rest += kMicrosPerDay;
        --days;
    }
    nanos_of_day = rest * 1000;
}

}  // namespace

SheetCells::SheetCells(const SharedStrings& shared, uint64_t xml_size, std::string sheet)
    : shared_(shared), sheet_(std::move(sheet)) {
    const uint64_t relative = uint64_t{2'000'000} + 8 * std::min(xml_size, uint64_t{1} << 56);
    relative_limit_ = relative < kSheetCellLimit;
    limit_ = relative_limit_ ? relative : kSheetCellLimit;
}

void SheetCells::refuse_size(uint64_t rows, uint64_t columns) const {
    if (relative_limit_) {
        if (rows == 0)
            throw UnexpectedError("MemoryError", "the sheet holds more cells than its size allows");
        throw UnexpectedError(
            "MemoryError", "the sheet would make a table of " + std::to_string(rows) + " rows of " +
                               std::to_string(columns) + " columns, too many for its size");
    }
    const std::string limit = text::thousands(static_cast<int64_t>(kSheetCellLimit));
    if (rows == 0)
        throw StataError("sheet " + sheet_ + " holds more than " + limit +
                         " cells (empty ones included); import excel reads at most " + limit +
                         " cells");
    throw StataError("sheet " + sheet_ + " would make a table of " +
                     text::thousands(static_cast<int64_t>(rows)) + " rows by " +
                     text::thousands(static_cast<int64_t>(columns)) +
                     " columns; import excel reads at most " + limit + " cells");
}

SheetCells::Cells& SheetCells::at(int64_t row, int64_t column) {
    const auto c = static_cast<size_t>(column), r = static_cast<size_t>(row);
    if (c >= columns_.size()) columns_.resize(c + 1);
    Cells& cells = columns_[c];
    if (r >= cells.tags.size()) {
        held_ += r + 1 - cells.tags.size();
        if (held_ > limit_) refuse_size(0, 0);
        cells.tags.grow_to(r + 1);
        cells.payload.grow_to(r + 1);
        rows_ = std::max(rows_, r + 1);
    }
    return cells;
}

void SheetCells::put(int64_t row, int64_t column, XCell cell) {
    if (is_blank(cell)) {
        // Nothing is kept for it; it empties a cell given before in the same place.
        const auto c = static_cast<size_t>(column), r = static_cast<size_t>(row);
        if (c < columns_.size() && r < columns_[c].tags.size()) columns_[c].tags.set(r, Tag::Empty);
        return;
    }
    Cells& cells = at(row, column);
    const auto r = static_cast<size_t>(row);
    switch (cell.type) {
        case XCell::Type::Int:
            cells.set(r, Tag::Int, payload_of(cell.i));
            break;
        case XCell::Type::Float:
            cells.set(r, Tag::Float, cell.d);
            break;
        case XCell::Type::Bool:
            cells.set(r, Tag::Bool, cell.i ? 1.0 : 0.0);
            break;
        case XCell::Type::Datetime:
            cells.set(r, Tag::Datetime, payload_of(cell.i * kMicrosPerDay + cell.nod / 1000));
            break;
        case XCell::Type::Text:
        case XCell::Type::Time:
            cells.set(r, cell.type == XCell::Type::Text ? Tag::Own : Tag::Time,
                      static_cast<double>(cells.own.size()));
            cells.own.push_back(std::move(cell.text));
            break;
        default:
            cells.set(r, Tag::Error, 0.0);
            break;
    }
}

void SheetCells::put_shared(int64_t row, int64_t column, size_t index) {
    if (shared_[index].empty()) {
        put(row, column, XCell{});
        return;
    }
    Cells& cells = at(row, column);
    cells.set(static_cast<size_t>(row), Tag::Shared, static_cast<double>(index));
}

SheetCells::View SheetCells::view(const Cells& cells, size_t r) const {
    if (r >= cells.tags.size()) return {};
    View v{cells.tags[r], cells.payload[r], {}};
    if (v.tag == Tag::Shared) v.text = shared_[static_cast<size_t>(v.payload)];
    if (v.tag == Tag::Own || v.tag == Tag::Time) v.text = cells.own[static_cast<size_t>(v.payload)];
    return v;
}

bool SheetCells::missing(const View& v) {
    return v.tag == Tag::Empty || v.tag == Tag::Error ||
           (v.tag == Tag::Shared || v.tag == Tag::Own ? is_missing_word(v.text) : false);
}

std::string SheetCells::text_of(const View& v, bool in_column) {
    switch (v.tag) {
        case Tag::Int:
            return std::to_string(bits_of(v.payload));
        case Tag::Float:
            return text::python_repr(v.payload);
        case Tag::Bool:
            return v.payload != 0 ? "True" : "False";
        case Tag::Datetime: {
            int64_t days = 0, nod = 0;
            split_micros(bits_of(v.payload), days, nod);
            return moment_text(days, nod, in_column && nod == 0);
        }
        case Tag::Shared:
        case Tag::Own:
        case Tag::Time:
            return std::string(v.text);
        default:
            return "";
    }
}

Column SheetCells::build(Cells& cells, size_t first, size_t rows) const {
    const size_t n = rows - first;
    bool nulls = false, floats = false, ints = false, numeric = true, all_datetimes = true;
    for (size_t k = 0; k < n; ++k) {
        const View v = view(cells, first + k);
        if (missing(v)) {
            nulls = true;
            continue;
        }
        if (v.tag != Tag::Datetime) all_datetimes = false;
        switch (v.tag) {
            case Tag::Int:
                ints = true;
                break;
            case Tag::Float:
                floats = true;
                break;
            case Tag::Bool:
                break;
            case Tag::Shared:
            case Tag::Own: {
                int64_t i = 0;
                double d = 0;
                if (parse_int(v.text, i) == IntParse::Ok)
                    ints = true;
                else if (parse_float(v.text, d))
                    floats = true;
                else
                    numeric = false;
                break;
            }
            default:
                numeric = false;
        }
        if (!numeric && !all_datetimes) break;
    }
    if (numeric) {
        if (nulls || floats || n == 0) {
            std::vector<double> values(n, kNaN);
            for (size_t k = 0; k < n; ++k) {
                const View v = view(cells, first + k);
                if (missing(v)) continue;
                if (v.tag == Tag::Int)
                    values[k] = static_cast<double>(bits_of(v.payload));
                else if (v.tag == Tag::Float || v.tag == Tag::Bool)
                    values[k] = v.payload;
                else if (int64_t i = 0; parse_int(v.text, i) == IntParse::Ok)
                    values[k] = static_cast<double>(i);
                else
                    parse_float(v.text, values[k]);
            }
            return Column(std::move(values));
        }
        if (ints) {
            std::vector<int64_t> values(n, 0);
            for (size_t k = 0; k < n; ++k) {
                const View v = view(cells, first + k);
                if (v.tag == Tag::Int)
                    values[k] = bits_of(v.payload);
                else if (v.tag == Tag::Bool)
                    values[k] = v.payload != 0;
                else
                    parse_int(v.text, values[k]);
            }
            return Column(std::move(values));
        }
        std::vector<uint8_t> values(n);
        for (size_t k = 0; k < n; ++k) values[k] = view(cells, first + k).payload != 0;
        return Column::bools(std::move(values));
    }
    if (all_datetimes) {
        std::vector<int64_t> micros(n, kNaT);
        bool fits = true;
        for (size_t k = 0; k < n; ++k) {
            const View v = view(cells, first + k);
            if (v.tag != Tag::Datetime) continue;
            micros[k] = bits_of(v.payload);
            int64_t ns;
            if (__builtin_mul_overflow(micros[k], int64_t{1000}, &ns) || ns == kNaT) fits = false;
        }
        if (!fits) return Column::datetimes(std::move(micros), {}, TimeResolution::Microseconds);
        for (int64_t& v : micros)
            if (v != kNaT) v *= 1000;
        return Column::datetimes(std::move(micros));
    }
    // True/false values, and the words True/TRUE/true and False/FALSE/false, with gaps.
    bool all_bool = true, bool_gaps = false;
    std::vector<uint8_t> truth(n, 2);
    for (size_t k = 0; k < n && all_bool; ++k) {
        const View v = view(cells, first + k);
        if (v.tag == Tag::Bool) {
            truth[k] = v.payload != 0;
        } else if ((v.tag == Tag::Shared || v.tag == Tag::Own) &&
                   (v.text == "True" || v.text == "TRUE" || v.text == "true")) {
            truth[k] = 1;
        } else if ((v.tag == Tag::Shared || v.tag == Tag::Own) &&
                   (v.text == "False" || v.text == "FALSE" || v.text == "false")) {
            truth[k] = 0;
        } else if (missing(v)) {
            bool_gaps = true;
        } else {
            all_bool = false;
        }
    }
    if (all_bool) {
        if (!bool_gaps) return Column::bools(std::move(truth));
        // With a gap, the numbers 1 and 0 with missing values, as every reader gives them.
        std::vector<double> values(n);
        for (size_t k = 0; k < n; ++k) values[k] = truth[k] == 2 ? kNaN : truth[k];
        return Column(std::move(values));
    }
    // pandas' parser keeps one object for values that compare equal, the first one seen, so
    // that True after 1 reads as 1, and 1.0 after 1 as 1.
    struct First {
        Tag tag;
        double payload;
    };
    std::map<double, First> first_of_value;
    ObjectData data;
    data.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        View v = view(cells, first + k);
        if (v.tag == Tag::Int || v.tag == Tag::Float || v.tag == Tag::Bool) {
            const double value =
                v.tag == Tag::Int ? static_cast<double>(bits_of(v.payload)) : v.payload;
            if (!std::isnan(value)) {
                const First found =
                    first_of_value.try_emplace(value, First{v.tag, v.payload}).first->second;
                v.tag = found.tag;
                v.payload = found.payload;
            }
        }
        switch (v.tag) {
            case Tag::Empty:
            case Tag::Error:
                data.push_missing();
                break;
            case Tag::Shared:
            case Tag::Own:
                if (is_missing_word(v.text))
                    data.push_missing();
                else
                    data.push_text(std::string(v.text));
                break;
            case Tag::Int:
                data.push_int(bits_of(v.payload));
                break;
            case Tag::Float:
                data.push_float(v.payload);
                break;
            case Tag::Bool:
                data.push_bool(v.payload != 0);
                break;
            default:  // a moment or a time among other values: its text
                data.push_text(text_of(v, true));
        }
    }
    return Column(std::move(data));
}

Frame SheetCells::table(bool header) {
    const size_t rows = rows_, width = columns_.size();
    if (rows == 0) return Frame();
    if (static_cast<uint64_t>(rows) * width > limit_) refuse_size(rows, width);
    std::vector<std::string> names;
    size_t first = 0;
    if (header) {
        std::vector<std::optional<std::string>> row;
        for (const Cells& cells : columns_) {
            const View v = view(cells, 0);
            if (v.tag == Tag::Empty || v.tag == Tag::Error)
                row.emplace_back();
            else
                row.emplace_back(text_of(v, false));
        }
        names = header_names(row);
        first = 1;
    } else {
        for (size_t c = 0; c < width; ++c) names.push_back(std::to_string(c));
    }
    Frame frame(rows - first);
    for (size_t c = 0; c < width; ++c) {
        if (rows == first) {
            frame.set(names[c], Column(ObjectData{}));
        } else {
            frame.set(names[c], build(columns_[c], first, rows));
        }
        Cells done;
        std::swap(done, columns_[c]);  // its memory goes now
    }
    return frame;
}

}  // namespace quobel::io::excel
