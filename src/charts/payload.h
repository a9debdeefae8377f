#pragma once
// The chart payload: one JSON object holding every number, label and title a chart page
// shows; and its table view, where floating-point cells stay numbers and every other cell
// becomes text.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "charts/page_text.h"
#include "io/json/json_value.h"

namespace quobel::charts {

using ChartPayload = io::json::Object;

// One value of a table row before conversion: none, a truth value, an integer, a double or a
// text.
using TableCell = std::variant<std::monostate, bool, int64_t, double, std::string>;
using TableRow = std::vector<TableCell>;

// A double stays that number (NaN and infinities included); anything else becomes its text:
// 12 gives "12", true "True", none "None".
io::json::Value _cell(const TableCell& value);

// The table view: {"head": head, "rows": rows with every cell through _cell}, and "total", the
// number of rows the table would have, when `rows` are only its first ones.
io::json::Value _table(const std::vector<std::string>& head, const std::vector<TableRow>& rows,
                       size_t total_rows = 0);

// The most rows a table view lists.
inline constexpr size_t TABLE_ROWS_SHOWN = 400;

// Helpers for building payloads in their keys' order.
io::json::Value text_value(std::string text);
io::json::Value number_value(double number);
io::json::Value integer_value(int64_t number);
io::json::Value doubles_value(const std::vector<double>& numbers);
void set(ChartPayload& payload, std::string key, io::json::Value value);
// Adds a sentence to the payload's note (after a note already there, or as a new last key), in
// English under "note" and as its pieces under "noteParts", which the page writes with its own
// number format.
void add_note(ChartPayload& payload, const PageText& sentence);
void add_note(ChartPayload& payload, const std::string& sentence);
// The value under a key; throws std::out_of_range when absent.
const io::json::Value& get(const ChartPayload& payload, std::string_view key);

}  // namespace quobel::charts
