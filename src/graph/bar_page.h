#pragma once
// The bar chart page: the record it reads and the embedded template it is written into.

#include <string>
#include <string_view>
#include <vector>

#include "charts/page_text.h"

namespace quobel::graph {

// The complete page of one bar chart; a non-empty note is shown under the chart. The page writes
// the counts of `made_from` and `note` with its own number format.
std::string render_bar_chart(const std::vector<std::string>& categories,
                             const std::vector<double>& values, const std::string& title,
                             const std::string& y_title, const std::string& x_title,
                             bool horizontal = false, const std::string& made_by = "",
                             const charts::PageText& made_from = {},
                             const charts::PageText& note = {});

// The page template, with its __TITLE__, __D3_SOURCE__ and __DATA__ placeholders.
std::string_view bar_template();

// The shared chart style: the text between the bar template's first <style> and </style>.
std::string_view shared_style();

}  // namespace quobel::graph
