/*
 * Splits XML into tokens over a sliding buffer that is refilled from a source function. next()
 * looks at the bytes at pos_, uses find() or its own scan to locate the token's end, has
 * read_tag() or decode_into() copy the contents into members, and then moves pos_ past it. Both
 * searches read on through want(), which may move or reallocate the buffer, so positions are kept
 * as offsets from pos_ and views into the buffer must not outlive a call to it. The names of open
 * elements are kept on a stack to check end tags.
 */
#include "io/excel/xml_stream.h"

#include <cstring>

#include "core/errors.h"
#include "io/unicode_text.h"

namespace quobel::io::excel {

namespace {

// Bytes asked of the source at a time; the buffer can exceed kTokenLimit by at most one such
// piece.
constexpr size_t kPiece = size_t{1} << 20;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// "x:row" gives "row"; a name without a colon is returned whole. The result is a view into the
// argument.
std::string_view local_part(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The code point of a character reference's digits, or 0 when it names none XML allows.
char32_t reference_value(std::string_view digits, bool hex) {
    // Eight digits at most keep the value within 32 bits: even FFFFFFFF fits, so the loop can't
    // overflow and the range is tested once at the end.
    if (digits.empty() || digits.size() > 8) return 0;
    char32_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return 0;
        // For the hexadecimal digits 41 this gives 4, then 4 * 16 + 1 = 65, the letter A.
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
    }
    // Surrogates and values past U+10FFFF have no UTF-8 form. Zero doubles as the failure value,
    // so a reference to NUL counts as unknown too.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return value;
}

// Decoded text; line ends become "\n" (as XML reads them), and in an attribute value every
// white-space character a space.
void decode_into(std::string_view raw, std::string& out, bool attribute) {
    // Copies stretches without special characters whole and stops only at those that need work.
    // Output is never scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
    size_t i = 0;
    while (i < raw.size()) {
        const size_t special = raw.find_first_of(attribute ? "&\r\n\t" : "&\r", i);
        if (special == std::string_view::npos) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, special - i));
        i = special;
        const char c = raw[i];
        if (c != '&') {
            // A carriage return and line feed pair counts as one line end: the first is skipped
            // and the second replaced. A carriage return written as a reference goes through
            // append_utf8 and stays as it is.
            if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            out += attribute ? ' ' : '\n';
            ++i;
            continue;
        }
        const size_t semicolon = raw.find(';', i + 1);
        // The longest reference accepted, "&#x" with eight digits, has its semicolon 11 characters
        // on. A farther one belongs to other text, and the ampersand is kept as a plain character.
        if (semicolon == std::string_view::npos || semicolon - i > 12) {
            out += '&';
            ++i;
            continue;
        }
        const std::string_view entity = raw.substr(i + 1, semicolon - i - 1);
        char32_t code = 0;
        if (entity == "lt")
            code = '<';
        else if (entity == "gt")
            code = '>';
        else if (entity == "amp")
            code = '&';
        else if (entity == "quot")
            code = '"';
        else if (entity == "apos")
            code = '\'';
        else if (entity.size() > 1 && entity[0] == '#')
            code = entity[1] == 'x' ? reference_value(entity.substr(2), true)
                                    : reference_value(entity.substr(1), false);
        if (code == 0) {
            out += '&';  // not an entity this reader knows: kept as written
            // Only the ampersand is consumed, so the rest of "&foo;" is copied by the following
            // rounds.
            ++i;
            continue;
        }
        append_utf8(out, code);
        i = semicolon + 1;
    }
}

}  // namespace

// Decodes by the rules for element text, so tabs and line feeds survive. Text already in out is
// kept.
void append_decoded(std::string_view raw, std::string& out) {
    decode_into(raw, out, false);
}

XmlStream::XmlStream(Source source, std::string part)
    : source_(std::move(source)), part_(std::move(part)) {}

void XmlStream::damaged(const std::string& what) const {
    throw UnexpectedError("ValueError", "damaged workbook: " + part_ + " " + what);
}

// Returning false does not mean the buffer is empty: fewer than `more` bytes may still be left
// past pos_, and callers use them.
bool XmlStream::want(size_t more) {
    while (buffer_.size() - pos_ < more) {
        if (eof_) return false;
        // Tested before each refill, so it trips when more than the limit is unread and the token
        // still needs more.
        if (buffer_.size() - pos_ > kTokenLimit) damaged("holds a tag or text of more than 32 MiB");
        if (pos_ > 0) {
            // Dropping consumed bytes changes pos_ and moves the rest, while offsets counted from
            // pos_ stay right.
            buffer_.erase(0, pos_);
            pos_ = 0;
        }
        const size_t had = buffer_.size();
        buffer_.resize(had + kPiece);
        const size_t got = source_(buffer_.data() + had, kPiece);
        // Cuts the buffer back to what the source delivered, which may be less than a full piece.
        // Only 0 means the end, and the source is not called after that.
        buffer_.resize(had + got);
        if (got == 0) eof_ = true;
    }
    return true;
}

size_t XmlStream::find(std::string_view needle, size_t from) {
    while (true) {
        if (pos_ + from <= buffer_.size()) {
            const size_t at = std::string_view(buffer_).find(needle, pos_ + from);
            if (at != std::string_view::npos) return at - pos_;
            const size_t searched = buffer_.size() - pos_;
            // The needle may straddle two pieces, so its length less one is searched again. After
            // 100 bytes without "-->" the search resumes at offset 98, where a "--" at the end can
            // still be completed.
            from = searched >= needle.size() ? searched - needle.size() + 1 : 0;
        }
        // Asking for one byte more than is unread forces a refill.
        if (!want(buffer_.size() - pos_ + 1)) return std::string_view::npos;
    }
}

XmlStream::Token XmlStream::next() {
    while (true) {
        if (!want(1)) {
            if (depth_ > 0) damaged("is not well-formed XML (an element is left open)");
            return Token::End;
        }
        if (buffer_[pos_] != '<') {
            // Text runs to the next '<' or the end of the document. A comment or CDATA section in
            // between splits it, so one element's text can arrive as several Text tokens that the
            // caller has to join.
            size_t end = find("<", 0);
            if (end == std::string_view::npos) end = buffer_.size() - pos_;
            text_.clear();
            decode_into(std::string_view(buffer_).substr(pos_, end), text_, false);
            pos_ += end;
            return Token::Text;
        }
        // Nine bytes are the length of "<![CDATA[", the longest opening compared below. The result
        // is ignored because a short tag at the document's end is still valid.
        want(9);
        const std::string_view ahead = std::string_view(buffer_).substr(pos_);
        if (ahead.starts_with("<!--")) {
            const size_t end = find("-->", 4);
            if (end == std::string_view::npos) damaged("leaves a comment open");
            pos_ += end + 3;
            continue;
        }
        if (ahead.starts_with("<![CDATA[")) {
            const size_t end = find("]]>", 9);
            if (end == std::string_view::npos) damaged("leaves a CDATA section open");
            // CDATA is copied undecoded, since an ampersand in it is just a character. In
            // "<![CDATA[a]]>" the end is at offset 10, which leaves one character.
            text_.assign(buffer_, pos_ + 9, end - 9);
            pos_ += end + 3;
            return Token::Text;
        }
        if (ahead.starts_with("<?")) {
            const size_t end = find("?>", 2);
            if (end == std::string_view::npos) damaged("leaves a processing instruction open");
            pos_ += end + 2;
            continue;
        }
        // A tag (or a declaration such as <!DOCTYPE ...>): up to the '>' outside quotes and
        // outside a declaration's [internal subset].
        size_t i = 1;
        char quote = 0;
        int brackets = 0;
        // Worked out before the scan, because a refill in the loop can invalidate the view
        // `ahead`.
        const bool declaration = ahead.size() > 1 && ahead[1] == '!';
        while (true) {
            if (pos_ + i >= buffer_.size() && !want(i + 1)) damaged("leaves a tag open");
            const char c = buffer_[pos_ + i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (declaration && c == '[') {
                ++brackets;
            } else if (declaration && c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                // In <c t="a>b"> the first '>' is inside quotes and is passed over; only the last
                // one ends the tag.
                break;
            }
            ++i;
        }
        if (declaration) {
            pos_ += i + 1;
            continue;
        }
        read_tag(i);
        pos_ += i + 1;
        if (name_.empty()) continue;  // "<>" or "</>": nothing a reader looks for
        // read_tag() marks an end tag with this count. Names are compared without their prefixes.
        if (attribute_count_ == SIZE_MAX) {
            if (depth_ == 0 || open_[depth_ - 1] != name_)
                damaged("is not well-formed XML (Start-end tags mismatch)");
            --depth_;
            return Token::EndTag;
        }
        if (!self_closing_) {
            if (depth_ == kDepthLimit) damaged("nests elements more than 256 deep");
            // Entries above depth_ are kept and overwritten, so their strings' storage is reused
            // from element to element.
            if (depth_ == open_.size()) open_.emplace_back();
            open_[depth_++] = name_;
        }
        return Token::StartTag;
    }
}

// The tag between pos_ and pos_ + end (the '<' and the '>' left out).
void XmlStream::read_tag(size_t end) {
    std::string_view tag = std::string_view(buffer_).substr(pos_ + 1, end - 1);
    self_closing_ = false;
    if (!tag.empty() && tag[0] == '/') {
        tag.remove_prefix(1);
        while (!tag.empty() && is_space(tag.back())) tag.remove_suffix(1);
        name_ = local_part(tag);
        attribute_count_ = SIZE_MAX;  // an end tag
        return;
    }
    while (!tag.empty() && is_space(tag.back())) tag.remove_suffix(1);
    // The slash is taken off before the name is read, so that "<c/>" gives "c" and not "c/".
    if (!tag.empty() && tag.back() == '/') {
        self_closing_ = true;
        tag.remove_suffix(1);
    }
    size_t i = 0;
    while (i < tag.size() && !is_space(tag[i])) ++i;
    name_ = local_part(tag.substr(0, i));
    attribute_count_ = 0;
    while (i < tag.size()) {
        while (i < tag.size() && is_space(tag[i])) ++i;
        const size_t name_start = i;
        while (i < tag.size() && tag[i] != '=' && !is_space(tag[i])) ++i;
        const std::string_view attribute_name = tag.substr(name_start, i - name_start);
        while (i < tag.size() && is_space(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') break;  // a name without a value: no more
        ++i;
        while (i < tag.size() && is_space(tag[i])) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) damaged("holds a bad attribute");
        const char quote = tag[i++];
        const size_t close = tag.find(quote, i);
        if (close == std::string_view::npos) damaged("holds a bad attribute");
        // Slots from earlier tags are reused, and only the first attribute_count_ of them belong
        // to this one.
        if (attribute_count_ == attributes_.size()) attributes_.emplace_back();
        auto& [local, value] = attributes_[attribute_count_++];
        local = local_part(attribute_name);
        value.clear();
        decode_into(tag.substr(i, close - i), value, true);
        i = close + 1;
    }
}

// If two attributes differ only in their prefix, the first in the tag is returned. The pointer is
// good until the next tag is read, as the strings are reused.
const std::string* XmlStream::attribute(std::string_view local) const {
    if (attribute_count_ == SIZE_MAX) return nullptr;
    for (size_t k = 0; k < attribute_count_; ++k)
        if (attributes_[k].first == local) return &attributes_[k].second;
    return nullptr;
}

}  // namespace quobel::io::excel
