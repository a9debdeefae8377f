/*
 * Builds a chart payload, an ordered list of key and value members, and converts table cells to
 * JSON values. A builder fills the payload through set(), with the typed helpers wrapping each
 * value, and _table() runs its cells through _cell(). Notes grow in two forms at once: add_note()
 * rereads what the payload already holds, extends it and writes both forms back through set().
 * get() reads a value back by key.
 */
#include "charts/payload.h"

#include <stdexcept>

namespace quobel::charts {

using io::json::Array;
using io::json::Value;

Value _cell(const TableCell& value) {
    struct Visitor {
        Value operator()(std::monostate) const { return text_value("None"); }
        Value operator()(bool b) const { return text_value(b ? "True" : "False"); }
        Value operator()(int64_t i) const { return text_value(std::to_string(i)); }
        Value operator()(double d) const { return number_value(d); }
        Value operator()(const std::string& s) const { return text_value(s); }
    };
    return std::visit(Visitor{}, value);
}

Value _table(const std::vector<std::string>& head, const std::vector<TableRow>& rows,
             size_t total_rows) {
    Array titles;
    titles.reserve(head.size());
    for (const std::string& title : head) titles.push_back(text_value(title));
    Array cells;
    cells.reserve(rows.size());
    for (const TableRow& row : rows) {
        Array converted;
        converted.reserve(row.size());
        for (const TableCell& cell : row) converted.push_back(_cell(cell));
        cells.push_back(Value(std::move(converted)));
    }
    io::json::Object view;
    view.push_back({"head", Value(std::move(titles))});
    view.push_back({"rows", Value(std::move(cells))});
    // A full table gets no "total": 400 rows passed with a total of 1000 add "total": 1000, while
    // the default of 0 is not above any row count and adds nothing.
    if (total_rows > rows.size())
        view.push_back({"total", integer_value(static_cast<int64_t>(total_rows))});
    return Value(std::move(view));
}

Value text_value(std::string text) {
    return Value(Value::Storage(std::move(text)));
}
Value number_value(double number) {
    return Value(Value::Storage(number));
}
Value integer_value(int64_t number) {
    return Value(Value::Storage(number));
}

Value doubles_value(const std::vector<double>& numbers) {
    Array out;
    out.reserve(numbers.size());
    for (double number : numbers) out.push_back(number_value(number));
    return Value(std::move(out));
}

// Replacing a value in place keeps the key's position, and a key appears once as long as it is
// added through here. The search is linear.
void set(ChartPayload& payload, std::string key, Value value) {
    for (io::json::Member& member : payload)
        if (member.key == key) {
            member.value = std::move(value);
            return;
        }
    payload.push_back({std::move(key), std::move(value)});
}

// Adding "B." to a payload whose note is "A." gives the note "A. B." and the parts "A.", " ",
// "B.". The old values are copied out first because set() overwrites both keys at the end.
void add_note(ChartPayload& payload, const PageText& sentence) {
    std::string before;
    Array parts;
    bool has_parts = false;
    for (const io::json::Member& member : payload) {
        if (member.key == "note") before = member.value.string();
        if (member.key == "noteParts") {
            parts = member.value.array();
            has_parts = true;
        }
    }
    // A note set as plain text before (one without counts) leads the pieces.
    if (!has_parts && !before.empty()) parts.push_back(text_value(before));
    if (!parts.empty()) parts.push_back(text_value(" "));
    // Held in a named variable so that the array looped over below outlives the loop.
    const Value pieces = sentence.parts();
    for (const Value& part : pieces.array()) parts.push_back(part);
    const std::string english = sentence.english();
    set(payload, "note", text_value(before.empty() ? english : before + " " + english));
    set(payload, "noteParts", Value(std::move(parts)));
}

void add_note(ChartPayload& payload, const std::string& sentence) {
    add_note(payload, PageText(sentence));
}

// The reference points into the payload, so adding a member afterwards can invalidate it.
const Value& get(const ChartPayload& payload, std::string_view key) {
    for (const io::json::Member& member : payload)
        if (member.key == key) return member.value;
    throw std::out_of_range("the chart payload has no key " + std::string(key));
}

}  // namespace quobel::charts
