#include "io/excel/xlsx_read.h"

#include <cmath>
#include <cstring>
#include <map>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "core/errors.h"
#include "io/calendar.h"
#include "io/excel/zip_archive.h"
#include "io/field_values.h"
#include "io/header_names.h"
#include "text/number_text.h"

namespace quobel::io::excel {

namespace {

constexpr int64_t kMaxRows = 1'048'576;
constexpr int64_t kMaxColumns = 16'384;

[[noreturn]] void damaged(const std::string& what) {
    throw UnexpectedError("ValueError", "damaged workbook: " + what);
}

// ----- XML helpers: elements are matched by their local names, whatever their prefix.

const char* local_name(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(local_name(node), name) == 0;
}

pugi::xml_node child(const pugi::xml_node& node, const char* name) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (is(c, name)) return c;
    return {};
}

// An attribute by its local name (r:id and id are both "id" when prefixed).
pugi::xml_attribute attribute(const pugi::xml_node& node, const char* name, bool prefixed = false) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* an = a.name();
        const char* colon = std::strchr(an, ':');
        if (prefixed ? (colon && std::strcmp(colon + 1, name) == 0) : std::strcmp(an, name) == 0)
            return a;
    }
    return {};
}

pugi::xml_document parse_xml(const std::string& text, const std::string& member) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!result) damaged(member + " is not well-formed XML (" + result.description() + ")");
    return doc;
}

std::string text_of(const pugi::xml_node& t) {
    return t.text().get();
}

// The text of a shared or inline string: its <t>, or the <t> of each rich-text run; phonetic
// runs are left out.
std::string string_item(const pugi::xml_node& item) {
    std::string out;
    for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
        if (is(c, "t")) {
            out += text_of(c);
        } else if (is(c, "r")) {
            for (pugi::xml_node t = c.first_child(); t; t = t.next_sibling())
                if (is(t, "t")) out += text_of(t);
        }
    }
    return out;
}

// ----- the package's parts

// A relationship target resolved against the folder of the part that holds it.
std::string resolve(const std::string& folder, const std::string& target) {
    std::string path = target.starts_with("/") ? target.substr(1) : folder + target;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string folder_of(const std::string& part) {
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

std::string rels_of(const std::string& part) {
    return folder_of(part) + "_rels/" + part.substr(folder_of(part).size()) + ".rels";
}

struct Relationship {
    std::string type, target;
};

std::map<std::string, Relationship> relationships(const ZipArchive& zip, const std::string& part) {
    std::map<std::string, Relationship> out;
    const auto text = zip.read(rels_of(part));
    if (!text) return out;
    const pugi::xml_document doc = parse_xml(*text, rels_of(part));
    for (pugi::xml_node r = child(doc, "Relationships").first_child(); r; r = r.next_sibling()) {
        if (!is(r, "Relationship")) continue;
        const std::string target = attribute(r, "Target").value();
        if (attribute(r, "TargetMode").value() == std::string("External")) continue;
        out[attribute(r, "Id").value()] = {attribute(r, "Type").value(),
                                           resolve(folder_of(part), target)};
    }
    return out;
}

bool ends_with(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// ----- number formats

std::string builtin_format(long id) {
    switch (id) {
        case 14:
            return "mm-dd-yy";
        case 15:
            return "d-mmm-yy";
        case 16:
            return "d-mmm";
        case 17:
            return "mmm-yy";
        case 18:
            return "h:mm AM/PM";
        case 19:
            return "h:mm:ss AM/PM";
        case 20:
            return "h:mm";
        case 21:
            return "h:mm:ss";
        case 22:
            return "m/d/yy h:mm";
        case 45:
            return "mm:ss";
        case 46:
            return "[h]:mm:ss";
        case 47:
            return "mmss.0";
        default:
            return "General";
    }
}

// openpyxl's test: the first section of the format, without quoted text and bracketed parts
// other than [h], [m] and [s], holds a date or time letter that follows a character other
// than a backslash.
bool is_date_format(const std::string& format) {
    std::string f = format.substr(0, format.find(';'));
    std::string kept;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '"') {
            const size_t close = f.find('"', i + 1);
            if (close == std::string::npos) {
                kept += f.substr(i);
                break;
            }
            i = close;
            continue;
        }
        if (f[i] == '[') {
            const size_t close = f.find(']', i + 1);
            if (close != std::string::npos) {
                const std::string inside = f.substr(i + 1, close - i - 1);
                const bool clock =
                    !inside.empty() && inside.size() <= 2 &&
                    inside.find_first_not_of(std::string(1, inside[0])) == std::string::npos &&
                    std::strchr("hHmMsS", inside[0]);
                if (!clock) {
                    i = close;
                    continue;
                }
            }
        }
        kept += f[i];
    }
    for (size_t i = 1; i < kept.size(); ++i)
        if (std::strchr("dmhysDMHYS", kept[i]) && kept[i - 1] != '\\') return true;
    return false;
}

// Elapsed-time formats ([h]:mm:ss and the like) give durations rather than times of day.
bool is_duration_format(const std::string& format) {
    std::string f = format.substr(0, format.find(';'));
    for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* start : {"[h]", "[hh]", "[m]", "[mm]", "[s]", "[ss]"})
        if (f.starts_with(start)) return true;
    return false;
}

enum class NumberKind : uint8_t { Plain, Date, Duration };

std::vector<NumberKind> style_kinds(const ZipArchive& zip, const std::string& part) {
    std::vector<NumberKind> kinds;
    const auto text = zip.read(part);
    if (!text) return kinds;
    const pugi::xml_document doc = parse_xml(*text, part);
    const pugi::xml_node sheet = child(doc, "styleSheet");
    std::map<long, std::string> custom;
    for (pugi::xml_node f = child(sheet, "numFmts").first_child(); f; f = f.next_sibling())
        if (is(f, "numFmt"))
            custom[attribute(f, "numFmtId").as_int()] = attribute(f, "formatCode").value();
    for (pugi::xml_node xf = child(sheet, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
        if (!is(xf, "xf")) continue;
        const long id = attribute(xf, "numFmtId").as_int();
        const auto found = custom.find(id);
        const std::string format = found != custom.end() ? found->second : builtin_format(id);
        kinds.push_back(!is_date_format(format)      ? NumberKind::Plain
                        : is_duration_format(format) ? NumberKind::Duration
                                                     : NumberKind::Date);
    }
    return kinds;
}

// ----- cells

struct XCell {
    enum class Type : uint8_t { Empty, Int, Float, Text, Bool, Error, Datetime, Time };
    Type type = Type::Empty;
    int64_t i = 0;     // Int; Bool 0/1; Datetime days since 1970-01-01
    int64_t nod = 0;   // Datetime: nanoseconds within the day
    double d = 0;      // Float
    std::string text;  // Text; Time: its text
};

// "" in pandas' eyes: an empty cell or an empty text.
bool is_blank(const XCell& c) {
    return c.type == XCell::Type::Empty || (c.type == XCell::Type::Text && c.text.empty());
}

XCell number_cell(const std::string& value) {
    XCell c;
    // openpyxl: a number with ".", "E" or "e" is a float, any other an integer.
    if (value.find_first_of(".eE") != std::string::npos) {
        if (!parse_float(value, c.d)) {
            c.type = XCell::Type::Error;
            return c;
        }
        c.type = XCell::Type::Float;
        return c;
    }
    const IntParse p = parse_int(value, c.i);
    if (p == IntParse::Ok) {
        c.type = XCell::Type::Int;
    } else if (p == IntParse::Overflow && parse_float(value, c.d)) {
        c.type = XCell::Type::Float;
    } else {
        c.type = XCell::Type::Error;
    }
    return c;
}

double value_of(const XCell& c) {
    return c.type == XCell::Type::Int ? static_cast<double>(c.i) : c.d;
}

std::string duration_text(int64_t micros) {
    // Python's str of a timedelta: "[-]D day[s], H:MM:SS[.ffffff]".
    const int64_t per_day = 86'400'000'000;
    int64_t days = micros / per_day, rest = micros % per_day;
    if (rest < 0) {
        rest += per_day;
        --days;
    }
    std::string out;
    if (days != 0) out = std::to_string(days) + (days == 1 || days == -1 ? " day, " : " days, ");
    const int64_t seconds = rest / 1'000'000, fraction = rest % 1'000'000;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    out += buffer;
    if (fraction) {
        std::snprintf(buffer, sizeof buffer, ".%06lld", static_cast<long long>(fraction));
        out += buffer;
    }
    return out;
}

// A serial day number as openpyxl's from_excel turns it into a moment: the fraction of the day
// to the millisecond, a time of day for values in [0, 1), and the 1900 system's missing
// 29 February made up for below day 60.
XCell date_cell(double serial, bool date1904, NumberKind kind) {
    XCell c;
    // Serials of the years 1 to 9999 (0001-01-01 is -693,593 and 9999-12-31 is 2,958,465).
    if (!std::isfinite(serial) || serial < -693593.0 || serial >= 2958466.0) {
        c.type = XCell::Type::Error;
        return c;
    }
    if (kind == NumberKind::Duration) {
        const double micros = std::nearbyint(serial * 86400e6 / 1000.0) * 1000.0;
        c.type = XCell::Type::Time;
        c.text = duration_text(static_cast<int64_t>(micros));
        return c;
    }
    double day = std::floor(serial);
    const double fraction = serial - day;
    const auto ms = static_cast<int64_t>(std::nearbyint(fraction * 86400.0 * 1000.0));
    if (serial >= 0 && serial < 1 && ms < 86'400'000) {
        c.type = XCell::Type::Time;
        c.text = time_text(ms * 1'000'000);
        return c;
    }
    if (!date1904 && serial > 0 && serial < 60) day += 1;
    const int64_t epoch = date1904 ? days_from_civil(1904, 1, 1) : days_from_civil(1899, 12, 30);
    c.type = XCell::Type::Datetime;
    c.i = epoch + static_cast<int64_t>(day) + ms / 86'400'000;
    c.nod = ms % 86'400'000 * 1'000'000;
    return c;
}

// An ISO 8601 date or date-time of a t="d" cell.
XCell iso_cell(const std::string& text) {
    XCell c;
    c.type = XCell::Type::Error;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3) return c;
    if (text.size() > static_cast<size_t>(used) && (text[used] == 'T' || text[used] == ' '))
        std::sscanf(text.c_str() + used + 1, "%2d:%2d:%lf", &h, &mi, &s);
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
        s >= 61)
        return c;
    c.type = XCell::Type::Datetime;
    const int64_t nod = (static_cast<int64_t>(h) * 3600 + mi * 60) * kNanosPerSecond +
                        static_cast<int64_t>(std::nearbyint(s * 1e6)) * 1000;
    c.i = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) +
          nod / kNanosPerDay;
    c.nod = nod % kNanosPerDay;
    return c;
}

// "A1" to a 0-based row and column; false when it is not a cell reference.
bool parse_reference(const char* ref, int64_t& row, int64_t& column) {
    int64_t col = 0, r = 0;
    size_t i = 0;
    while (ref[i] >= 'A' && ref[i] <= 'Z') {
        col = col * 26 + (ref[i] - 'A' + 1);
        if (col > kMaxColumns) return false;
        ++i;
    }
    if (i == 0) return false;
    const size_t digits = i;
    while (ref[i] >= '0' && ref[i] <= '9') {
        r = r * 10 + (ref[i] - '0');
        if (r > kMaxRows) return false;
        ++i;
    }
    if (i == digits || ref[i] != '\0' || r == 0) return false;
    row = r - 1;
    column = col - 1;
    return true;
}

struct Workbook {
    ZipArchive zip;
    std::string book_part;
    bool date1904 = false;
    std::vector<std::pair<std::string, std::string>> worksheets;  // name, part
    std::vector<std::string> shared;
    std::vector<NumberKind> styles;
};

Workbook open_workbook(ZipArchive zip) {
    Workbook book{std::move(zip), "xl/workbook.xml", false, {}, {}, {}};
    for (const auto& [id, rel] : relationships(book.zip, ""))
        if (ends_with(rel.type, "/officeDocument")) book.book_part = rel.target;
    const auto text = book.zip.read(book.book_part);
    if (!text) damaged("it has no workbook part");
    const pugi::xml_document doc = parse_xml(*text, book.book_part);
    const pugi::xml_node root = child(doc, "workbook");
    const std::string flag = attribute(child(root, "workbookPr"), "date1904").value();
    book.date1904 = flag == "1" || flag == "true";
    const auto rels = relationships(book.zip, book.book_part);
    for (pugi::xml_node s = child(root, "sheets").first_child(); s; s = s.next_sibling()) {
        if (!is(s, "sheet")) continue;
        const auto rel = rels.find(attribute(s, "id", true).value());
        if (rel == rels.end() || !ends_with(rel->second.type, "/worksheet")) continue;
        book.worksheets.emplace_back(attribute(s, "name").value(), rel->second.target);
    }
    for (const auto& [id, rel] : rels) {
        if (ends_with(rel.type, "/sharedStrings")) {
            if (const auto strings = book.zip.read(rel.target)) {
                const pugi::xml_document sst = parse_xml(*strings, rel.target);
                for (pugi::xml_node si = child(sst, "sst").first_child(); si;
                     si = si.next_sibling())
                    if (is(si, "si")) book.shared.push_back(string_item(si));
            }
        } else if (ends_with(rel.type, "/styles")) {
            book.styles = style_kinds(book.zip, rel.target);
        }
    }
    return book;
}

// The rows of a sheet as pandas receives them from openpyxl: every row from the first,
// trailing blank cells and rows dropped.
std::vector<std::vector<XCell>> sheet_rows(const Workbook& book, const std::string& part) {
    const auto text = book.zip.read(part);
    if (!text) damaged("the sheet part " + part + " is missing");
    const pugi::xml_document doc = parse_xml(*text, part);
    const pugi::xml_node data = child(child(doc, "worksheet"), "sheetData");
    // Cells may not outnumber what the XML could describe by much, padding included.
    const uint64_t cell_limit = 2'000'000 + 8 * static_cast<uint64_t>(text->size());
    std::vector<std::vector<XCell>> rows;
    uint64_t allocated = 0;  // cells held so far, gaps included
    int64_t row_index = -1;
    for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
        if (!is(row, "row")) continue;
        const pugi::xml_attribute r = attribute(row, "r");
        row_index = r ? r.as_llong() - 1 : row_index + 1;
        if (row_index < 0 || row_index >= kMaxRows) damaged("a row number is out of range");
        if (static_cast<size_t>(row_index) >= rows.size())
            rows.resize(static_cast<size_t>(row_index) + 1);
        int64_t column = -1;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (!is(c, "c")) continue;
            const pugi::xml_attribute ref = attribute(c, "r");
            int64_t ref_row = row_index;
            if (ref) {
                if (!parse_reference(ref.value(), ref_row, column))
                    damaged(std::string("bad cell reference ") + ref.value());
            } else {
                ++column;
            }
            if (column >= kMaxColumns) damaged("a column is out of range");
            const std::string type = attribute(c, "t").value();
            const pugi::xml_node v = child(c, "v");
            XCell cell;
            if (type == "inlineStr") {
                cell.type = XCell::Type::Text;
                cell.text = string_item(child(c, "is"));
            } else if (!v) {
                // no value: an empty cell, whatever its formula
            } else if (type == "s") {
                const long long index = v.text().as_llong(-1);
                if (index < 0 || static_cast<size_t>(index) >= book.shared.size())
                    damaged("a cell refers to a shared string that does not exist");
                cell.type = XCell::Type::Text;
                cell.text = book.shared[static_cast<size_t>(index)];
            } else if (type == "str") {
                cell.type = XCell::Type::Text;
                cell.text = text_of(v);
            } else if (type == "b") {
                cell.type = XCell::Type::Bool;
                cell.i = text_of(v) == "0" ? 0 : 1;
            } else if (type == "e") {
                cell.type = XCell::Type::Error;
            } else if (type == "d") {
                cell = iso_cell(text_of(v));
            } else {
                cell = number_cell(text_of(v));
                const long long style = attribute(c, "s").as_llong(0);
                if ((cell.type == XCell::Type::Int || cell.type == XCell::Type::Float) &&
                    style >= 0 && static_cast<size_t>(style) < book.styles.size() &&
                    book.styles[static_cast<size_t>(style)] != NumberKind::Plain)
                    cell = date_cell(value_of(cell), book.date1904,
                                     book.styles[static_cast<size_t>(style)]);
            }
            if (ref_row < 0 || ref_row >= kMaxRows) damaged("a row number is out of range");
            if (static_cast<size_t>(ref_row) >= rows.size())
                rows.resize(static_cast<size_t>(ref_row) + 1);
            auto& target = rows[static_cast<size_t>(ref_row)];
            if (is_blank(cell) && static_cast<size_t>(column) >= target.size()) continue;
            if (static_cast<size_t>(column) >= target.size()) {
                allocated += static_cast<size_t>(column) + 1 - target.size();
                if (allocated > cell_limit)
                    throw UnexpectedError("MemoryError",
                                          "the sheet holds more cells than its size allows");
                target.resize(static_cast<size_t>(column) + 1);
            }
            target[static_cast<size_t>(column)] = std::move(cell);
        }
    }
    size_t width = 0, last = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        auto& cells = rows[r];
        while (!cells.empty() && is_blank(cells.back())) cells.pop_back();
        if (!cells.empty()) last = r + 1;
        width = std::max(width, cells.size());
    }
    rows.resize(last);
    if (static_cast<uint64_t>(last) * width > cell_limit)
        throw UnexpectedError(
            "MemoryError", "the sheet would make a table of " + std::to_string(last) + " rows of " +
                               std::to_string(width) + " columns, too many for its size");
    for (auto& cells : rows) cells.resize(width);
    return rows;
}

// The text of a cell as Python's str gives it (for names and for mixed columns).
std::string cell_text(const XCell& c) {
    switch (c.type) {
        case XCell::Type::Int:
            return std::to_string(c.i);
        case XCell::Type::Float:
            return text::python_repr(c.d);
        case XCell::Type::Bool:
            return c.i ? "True" : "False";
        case XCell::Type::Datetime:
            return moment_text(c.i, c.nod);
        default:
            return c.text;
    }
}

// Columns typed as pandas' parser types what openpyxl gives it. A column of date-times of
// which some lie outside the date-time kind's range is the text of its values, with a note.
Column infer_column(const std::vector<const XCell*>& cells, const std::string& name,
                    std::vector<std::string>* notes) {
    const size_t n = cells.size();
    bool nulls = false, floats = false, ints = false, numeric = true;
    bool all_datetimes = true;
    std::vector<double> as_float(n, kNaN);
    std::vector<int64_t> as_int(n, 0);
    for (size_t k = 0; k < n; ++k) {
        const XCell& c = *cells[k];
        const bool na = c.type == XCell::Type::Empty || c.type == XCell::Type::Error ||
                        (c.type == XCell::Type::Text && is_missing_word(c.text));
        if (na) {
            nulls = true;
            continue;
        }
        if (c.type != XCell::Type::Datetime) all_datetimes = false;
        switch (c.type) {
            case XCell::Type::Int:
                ints = true;
                as_int[k] = c.i;
                as_float[k] = static_cast<double>(c.i);
                break;
            case XCell::Type::Float:
                floats = true;
                as_float[k] = c.d;
                break;
            case XCell::Type::Bool:
                as_int[k] = c.i;
                as_float[k] = static_cast<double>(c.i);
                break;
            case XCell::Type::Text: {
                int64_t i = 0;
                double d = 0;
                const IntParse p = parse_int(c.text, i);
                if (p == IntParse::Ok) {
                    ints = true;
                    as_int[k] = i;
                    as_float[k] = static_cast<double>(i);
                } else if (parse_float(c.text, d)) {
                    floats = true;
                    as_float[k] = d;
                } else {
                    numeric = false;
                }
                break;
            }
            default:
                numeric = false;
        }
    }
    if (numeric) {
        if (nulls || floats || n == 0) return Column(std::move(as_float));
        if (ints) return Column(std::move(as_int));
        std::vector<uint8_t> values(n);
        for (size_t k = 0; k < n; ++k) values[k] = static_cast<uint8_t>(as_int[k]);
        return Column::bools(std::move(values));
    }
    if (all_datetimes) {
        std::vector<int64_t> values(n, kNaT);
        size_t outside = 0;
        for (size_t k = 0; k < n; ++k)
            if (cells[k]->type == XCell::Type::Datetime &&
                !nanos_of_moment(cells[k]->i, cells[k]->nod, values[k]))
                ++outside;
        if (outside == 0) return Column::datetimes(std::move(values));
        if (notes) notes->push_back(out_of_range_note(name, outside));
        ObjectData texts;
        texts.reserve(n);
        for (const XCell* c : cells) {
            if (c->type == XCell::Type::Datetime)
                texts.push_text(cell_text(*c));
            else
                texts.push_missing();
        }
        return Column(std::move(texts));
    }
    // True/false values, and the words True/TRUE/true and False/FALSE/false, with gaps.
    bool all_bool = true, bool_gaps = false;
    std::vector<uint8_t> truth(n, 2);
    for (size_t k = 0; k < n && all_bool; ++k) {
        const XCell& c = *cells[k];
        if (c.type == XCell::Type::Bool) {
            truth[k] = static_cast<uint8_t>(c.i);
        } else if (c.type == XCell::Type::Text &&
                   (c.text == "True" || c.text == "TRUE" || c.text == "true")) {
            truth[k] = 1;
        } else if (c.type == XCell::Type::Text &&
                   (c.text == "False" || c.text == "FALSE" || c.text == "false")) {
            truth[k] = 0;
        } else if (c.type == XCell::Type::Empty || c.type == XCell::Type::Error ||
                   (c.type == XCell::Type::Text && is_missing_word(c.text))) {
            bool_gaps = true;
        } else {
            all_bool = false;
        }
    }
    ObjectData data;
    data.reserve(n);
    if (all_bool) {
        if (!bool_gaps) return Column::bools(std::move(truth));
        for (uint8_t t : truth) {
            if (t == 2)
                data.push_missing();
            else
                data.push_bool(t == 1);
        }
        return Column(std::move(data));
    }
    // pandas' parser keeps one object for values that compare equal, the first one seen, so
    // that True after 1 reads as 1, and 1.0 after 1 as 1.
    std::map<double, const XCell*> first_of_value;
    for (const XCell* c : cells) {
        if (c->type == XCell::Type::Int || c->type == XCell::Type::Float ||
            c->type == XCell::Type::Bool) {
            const double v = c->type == XCell::Type::Float ? c->d : static_cast<double>(c->i);
            if (!std::isnan(v)) c = first_of_value.try_emplace(v, c).first->second;
        }
        switch (c->type) {
            case XCell::Type::Empty:
            case XCell::Type::Error:
                data.push_missing();
                break;
            case XCell::Type::Text:
                if (is_missing_word(c->text))
                    data.push_missing();
                else
                    data.push_text(c->text);
                break;
            case XCell::Type::Int:
                data.push_int(c->i);
                break;
            case XCell::Type::Float:
                data.push_float(c->d);
                break;
            case XCell::Type::Bool:
                data.push_bool(c->i != 0);
                break;
            default:
                data.push_text(cell_text(*c));
        }
    }
    return Column(std::move(data));
}

Frame read_book(ZipArchive zip, const SheetChoice& choice, std::vector<std::string>* notes) {
    const Workbook book = open_workbook(std::move(zip));
    std::string part;
    if (choice.name) {
        for (const auto& [name, p] : book.worksheets)
            if (name == *choice.name) part = p;
        if (part.empty())
            throw UnexpectedError("ValueError", "Worksheet named '" + *choice.name + "' not found");
    } else {
        if (book.worksheets.empty())
            throw UnexpectedError("ValueError", "the workbook holds no worksheet");
        part = book.worksheets.front().second;
    }
    std::vector<std::vector<XCell>> rows = sheet_rows(book, part);
    if (rows.empty()) return Frame();
    const size_t width = rows.front().size();
    std::vector<std::string> names;
    size_t first = 0;
    if (choice.header) {
        std::vector<std::optional<std::string>> header;
        for (const XCell& c : rows.front()) {
            if (is_blank(c) || c.type == XCell::Type::Error)
                header.emplace_back();
            else
                header.emplace_back(cell_text(c));
        }
        names = header_names(header);
        first = 1;
    } else {
        for (size_t c = 0; c < width; ++c) names.push_back(std::to_string(c));
    }
    Frame frame(rows.size() - first);
    std::vector<const XCell*> cells(rows.size() - first);
    for (size_t c = 0; c < width; ++c) {
        for (size_t r = first; r < rows.size(); ++r) cells[r - first] = &rows[r][c];
        if (rows.size() - first == 0) {
            frame.set(names[c], Column(ObjectData{}));
            continue;
        }
        frame.set(names[c], infer_column(cells, names[c], notes));
    }
    return frame;
}

}  // namespace

Frame read_xlsx(const std::string& path, const SheetChoice& choice,
                std::vector<std::string>* notes) {
    return read_book(ZipArchive::open_file(path), choice, notes);
}

Frame parse_xlsx(std::string_view bytes, const SheetChoice& choice,
                 std::vector<std::string>* notes) {
    return read_book(ZipArchive::open_bytes(bytes), choice, notes);
}

}  // namespace quobel::io::excel
