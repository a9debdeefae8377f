#pragma once
// A sentence a chart page shows (a note, the provenance line) whose counts the page writes in
// its own locale: the sentence is kept as its pieces, texts and whole numbers in order, beside
// its English form with commas between groups of three digits.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "io/json/json_value.h"

namespace quobel::charts {

class PageText {
  public:
    PageText() = default;
    explicit PageText(std::string text) { add(std::move(text)); }

    PageText& add(std::string text);
    PageText& add(const char* text) { return add(std::string(text)); }
    PageText& count(int64_t number);
    // Another sentence's pieces after this one's.
    PageText& add(const PageText& other);

    bool empty() const { return parts_.empty(); }
    // The counts written with commas: "1,204 of 5,000 observations".
    std::string english() const;
    // The pieces as a JSON list: texts as texts, counts as whole numbers.
    io::json::Value parts() const;

  private:
    std::vector<std::variant<std::string, int64_t>> parts_;
};

}  // namespace quobel::charts
