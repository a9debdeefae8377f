/*
 * Builds a sentence as a list of text and number pieces and gives it out in two forms: one English
 * string, or a JSON list that leaves the writing of numbers to the reader. Both add() overloads
 * and count() append to the same list and return the object, so calls can be chained in reading
 * order.
 */
#include "charts/page_text.h"

#include "text/number_text.h"

namespace quobel::charts {

PageText& PageText::add(std::string text) {
    if (text.empty()) return *this;
    // Neighbouring texts are joined into one piece, so adding "a" and then "b" leaves the single
    // piece "ab". Empty text was dropped above, so it cannot make empty() false.
    if (!parts_.empty() && std::holds_alternative<std::string>(parts_.back()))
        std::get<std::string>(parts_.back()) += text;
    else
        parts_.emplace_back(std::move(text));
    return *this;
}

PageText& PageText::count(int64_t number) {
    parts_.emplace_back(number);
    return *this;
}

PageText& PageText::add(const PageText& other) {
    // Goes through add() and count() again so that the first text of the other sentence joins on
    // to the last text of this one.
    for (const auto& part : other.parts_) {
        if (const auto* text = std::get_if<std::string>(&part))
            add(*text);
        else
            count(std::get<int64_t>(part));
    }
    return *this;
}

std::string PageText::english() const {
    std::string out;
    for (const auto& part : parts_) {
        if (const auto* text = std::get_if<std::string>(&part))
            out += *text;
        else
            out += text::thousands(std::get<int64_t>(part));
    }
    return out;
}

io::json::Value PageText::parts() const {
    io::json::Array out;
    out.reserve(parts_.size());
    for (const auto& part : parts_) {
        if (const auto* text = std::get_if<std::string>(&part))
            out.emplace_back(io::json::Value::Storage(*text));
        else
            out.emplace_back(io::json::Value::Storage(std::get<int64_t>(part)));
    }
    return io::json::Value(std::move(out));
}

}  // namespace quobel::charts
