#pragma once
// A pull reader of XML read a piece at a time, for the large parts of a workbook (worksheets,
// shared strings): it gives start tags with their attributes, end tags and text, one at a
// time, and never holds more of the document than the token at hand. Elements and attributes
// are known by their local names (any namespace prefix dropped). The five predefined entities
// and character references are decoded; comments, processing instructions and a document type
// declaration are skipped (its entities are never expanded); CDATA sections are text.
//
// A document that is not well-formed where the reader looks (a tag left open at the end, an
// end tag that does not close the element open, elements nested deeper than kDepthLimit, a
// token longer than kTokenLimit) is refused as a damaged workbook naming the part.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quobel::io::excel {

class XmlStream {
  public:
    // Fills the buffer with up to n bytes, giving how many; 0 at the document's end.
    using Source = std::function<size_t(char* buffer, size_t n)>;

    XmlStream(Source source, std::string part);

    enum class Token { StartTag, EndTag, Text, End };
    Token next();

    // The local name of the tag just read (StartTag or EndTag).
    std::string_view name() const { return name_; }
    // A start tag that closes itself (<c/>): no EndTag follows it.
    bool self_closing() const { return self_closing_; }
    // The decoded value of the start tag's attribute of that local name; nullptr when absent.
    const std::string* attribute(std::string_view local) const;
    // The decoded text just read (Text).
    const std::string& text() const { return text_; }

    static constexpr size_t kTokenLimit = size_t{32} << 20;  // 32 MiB
    static constexpr size_t kDepthLimit = 256;

  private:
    [[noreturn]] void damaged(const std::string& what) const;
    // Makes at least `more` bytes past pos_ available; false at the document's end.
    bool want(size_t more);
    // The offset (from pos_) of `needle` at or after `from`, reading on as needed; npos at the
    // end of the document.
    size_t find(std::string_view needle, size_t from);
    void read_tag(size_t end);

    Source source_;
    std::string part_;
    std::string buffer_;
    size_t pos_ = 0;
    bool eof_ = false;

    std::string name_;
    bool self_closing_ = false;
    std::vector<std::pair<std::string, std::string>> attributes_;
    size_t attribute_count_ = 0;
    std::string text_;
    std::vector<std::string> open_;  // the local names of the elements open, outermost first
    size_t depth_ = 0;
};

// Text with the predefined entities and character references decoded (appended to out).
void append_decoded(std::string_view raw, std::string& out);

}  // namespace quobel::io::excel
