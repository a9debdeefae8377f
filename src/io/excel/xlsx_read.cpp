#include "io/excel/xlsx_read.h"

#include <cstring>
#include <map>
#include <vector>

#include <pugixml.hpp>

#include "core/errors.h"
#include "io/excel/cell_values.h"
#include "io/excel/sheet_cells.h"
#include "io/excel/xml_stream.h"
#include "io/excel/zip_archive.h"
#include "text/number_text.h"

namespace quobel::io::excel {

namespace {

[[noreturn]] void damaged(const std::string& what) {
    throw UnexpectedError("ValueError", "damaged workbook: " + what);
}

// ----- the small parts, read whole: elements are matched by their local names, whatever
// their prefix.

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

// ----- the large parts, read as streams

XmlStream stream_of(ZipArchive::Stream& member, const std::string& part) {
    return XmlStream([&member](char* buffer, size_t n) { return member.read(buffer, n); }, part);
}

// The text of a shared or inline string (<si> or <is>) whose start tag was just read: its <t>,
// or the <t> of each rich-text run; phonetic runs are left out. The format's escapes are
// decoded.
std::string string_item(XmlStream& xml, std::string_view element) {
    std::string out;
    int depth = 0;         // elements open inside the item
    bool in_text = false;  // inside a <t> of the item or of a run
    bool in_run = false;   // inside an <r>
    int phonetic = 0;      // inside an <rPh> (depth of it)
    while (true) {
        const XmlStream::Token token = xml.next();
        if (token == XmlStream::Token::End) damaged("a string item is left open");
        if (token == XmlStream::Token::Text) {
            if (in_text) out += xml.text();
            continue;
        }
        const std::string_view name = xml.name();
        if (token == XmlStream::Token::StartTag) {
            if (xml.self_closing()) continue;
            ++depth;
            if (name == "rPh" && !phonetic) phonetic = depth;
            if (!phonetic && name == "r" && depth == 1) in_run = true;
            if (!phonetic && name == "t" && (depth == 1 || (in_run && depth == 2))) in_text = true;
            continue;
        }
        if (depth == 0) {
            if (name == element) break;
            continue;
        }
        if (name == "t") in_text = false;
        if (name == "r" && depth == 1) in_run = false;
        if (phonetic == depth) phonetic = 0;
        --depth;
    }
    return decoded_escapes(std::move(out));
}

SharedStrings shared_strings(const ZipArchive& zip, const std::string& part) {
    SharedStrings strings;
    std::optional<ZipArchive::Stream> member = zip.stream(part);
    if (!member) return strings;
    XmlStream xml = stream_of(*member, part);
    while (true) {
        const XmlStream::Token token = xml.next();
        if (token == XmlStream::Token::End) break;
        if (token != XmlStream::Token::StartTag || xml.name() != "si") continue;
        if (strings.size() == kSheetCellLimit)
            throw StataError("the workbook's shared strings hold more than " +
                             text::thousands(static_cast<int64_t>(kSheetCellLimit)) +
                             " texts; import excel reads at most " +
                             text::thousands(static_cast<int64_t>(kSheetCellLimit)) + " cells");
        if (xml.self_closing())
            strings.push({});
        else
            strings.push(string_item(xml, "si"));
    }
    return strings;
}

struct Workbook {
    ZipArchive zip;
    std::string book_part;
    bool date1904 = false;
    std::vector<std::pair<std::string, std::string>> worksheets;  // name, part
    SharedStrings shared;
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
        if (ends_with(rel.type, "/sharedStrings"))
            book.shared = shared_strings(book.zip, rel.target);
        else if (ends_with(rel.type, "/styles"))
            book.styles = style_kinds(book.zip, rel.target);
    }
    return book;
}

// A whole number of an attribute (a row's r), or fallback when it is not one.
int64_t whole_number(const std::string& text, int64_t fallback) {
    int64_t value = 0;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return fallback;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || value > kMaxRows * 10) return fallback;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// One <c> whose start tag was just read, with its value; placed in cells.
struct CellReader {
    const Workbook& book;
    SheetCells& cells;
    std::string value;  // the text of its <v>
    std::string type;   // its t

    void read(XmlStream& xml, int64_t row, int64_t& column) {
        int64_t ref_row = row;
        if (const std::string* ref = xml.attribute("r")) {
            if (!parse_reference(*ref, ref_row, column)) damaged("bad cell reference " + *ref);
        } else {
            ++column;
        }
        if (column >= kMaxColumns) damaged("a column is out of range");
        const std::string* t = xml.attribute("t");
        type = t ? *t : std::string();
        const std::string* s = xml.attribute("s");
        const int64_t style = s ? whole_number(*s, 0) : 0;
        bool has_value = false;
        std::optional<std::string> inline_text;
        value.clear();
        if (!xml.self_closing()) {
            int depth = 0;
            bool in_value = false;
            while (true) {
                const XmlStream::Token token = xml.next();
                if (token == XmlStream::Token::End) damaged("a cell is left open");
                if (token == XmlStream::Token::Text) {
                    if (in_value) value += xml.text();
                    continue;
                }
                const std::string_view name = xml.name();
                if (token == XmlStream::Token::StartTag) {
                    if (depth == 0 && name == "is" && !xml.self_closing()) {
                        inline_text = string_item(xml, "is");
                        continue;
                    }
                    if (depth == 0 && name == "is") inline_text = std::string();
                    if (xml.self_closing()) continue;
                    ++depth;
                    if (depth == 1 && name == "v" && !has_value) {
                        in_value = true;
                        has_value = true;
                    }
                    continue;
                }
                if (depth == 0) break;  // </c>
                if (depth == 1) in_value = false;
                --depth;
            }
        }
        if (ref_row < 0 || ref_row >= kMaxRows) damaged("a row number is out of range");
        place(ref_row, column, has_value, inline_text, style);
    }

    void place(int64_t row, int64_t column, bool has_value, std::optional<std::string>& inline_text,
               int64_t style) {
        XCell cell;
        if (type == "inlineStr") {
            cell.type = XCell::Type::Text;
            cell.text = inline_text ? std::move(*inline_text) : std::string();
        } else if (!has_value) {
            // no value: an empty cell, whatever its formula
        } else if (type == "s") {
            const int64_t index = whole_number(value, -1);
            if (index < 0 || static_cast<size_t>(index) >= book.shared.size())
                damaged("a cell refers to a shared string that does not exist");
            cells.put_shared(row, column, static_cast<size_t>(index));
            return;
        } else if (type == "str") {
            cell.type = XCell::Type::Text;
            cell.text = decoded_escapes(value);
        } else if (type == "b") {
            cell.type = XCell::Type::Bool;
            cell.i = value == "0" ? 0 : 1;
        } else if (type == "e") {
            cell.type = XCell::Type::Error;
        } else if (type == "d") {
            cell = iso_cell(value);
        } else {
            cell = number_cell(value);
            if ((cell.type == XCell::Type::Int || cell.type == XCell::Type::Float) && style >= 0 &&
                static_cast<size_t>(style) < book.styles.size() &&
                book.styles[static_cast<size_t>(style)] != NumberKind::Plain)
                cell = date_cell(value_of(cell), book.date1904,
                                 book.styles[static_cast<size_t>(style)]);
        }
        cells.put(row, column, std::move(cell));
    }
};

// The rows of a sheet, read as a stream of <row> elements of its <sheetData>.
Frame sheet_table(const Workbook& book, const std::string& part, const std::string& sheet,
                  bool header) {
    std::optional<ZipArchive::Stream> member = book.zip.stream(part);
    if (!member) damaged("the sheet part " + part + " is missing");
    SheetCells cells(book.shared, member->stated_size(), sheet);
    XmlStream xml = stream_of(*member, part);
    CellReader reader{book, cells, {}, {}};
    bool in_data = false;
    int64_t row_index = -1, column = -1;
    while (true) {
        const XmlStream::Token token = xml.next();
        if (token == XmlStream::Token::End) break;
        if (token == XmlStream::Token::Text) continue;
        const std::string_view name = xml.name();
        if (!in_data) {
            if (token == XmlStream::Token::StartTag && name == "sheetData") {
                if (xml.self_closing()) break;
                in_data = true;
            }
            continue;
        }
        if (token == XmlStream::Token::EndTag) {
            if (name == "sheetData") break;  // the rest of the sheet holds no cells
            continue;
        }
        if (name == "row") {
            const std::string* r = xml.attribute("r");
            row_index = r ? whole_number(*r, 0) - 1 : row_index + 1;
            if (row_index < 0 || row_index >= kMaxRows) damaged("a row number is out of range");
            column = -1;
        } else if (name == "c") {
            reader.read(xml, row_index, column);
        }
    }
    return cells.table(header);
}

Frame read_book(ZipArchive zip, const SheetChoice& choice) {
    const Workbook book = open_workbook(std::move(zip));
    std::string part, sheet;
    if (choice.name) {
        for (const auto& [name, p] : book.worksheets)
            if (name == *choice.name) part = p;
        if (part.empty())
            throw UnexpectedError("ValueError", "Worksheet named '" + *choice.name + "' not found");
        sheet = *choice.name;
    } else {
        if (book.worksheets.empty())
            throw UnexpectedError("ValueError", "the workbook holds no worksheet");
        sheet = book.worksheets.front().first;
        part = book.worksheets.front().second;
    }
    return sheet_table(book, part, sheet, choice.header);
}

}  // namespace

Frame read_xlsx(const std::string& path, const SheetChoice& choice) {
    return read_book(ZipArchive::open_file(path), choice);
}

Frame parse_xlsx(std::string_view bytes, const SheetChoice& choice) {
    return read_book(ZipArchive::open_bytes(bytes), choice);
}

}  // namespace quobel::io::excel
