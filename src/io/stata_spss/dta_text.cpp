/*
 * Turns the bytes of one text field into UTF-8. decode_dta_text hands Windows-1252 bytes to the
 * converter, which skips the work for pure ASCII, and passes UTF-8 through unchanged once
 * is_valid_utf8 accepts it. Refused bytes are read again one by one as Latin-1, which cannot fail
 * because each byte is a code point. No state is kept between calls, and cutting at a NUL is left
 * to the caller through until_nul.
 */
#include "io/stata_spss/dta_text.h"

#include <cstdint>
#include <cstring>

#include "io/unicode_text.h"

namespace quobel::io::stata_spss {

namespace {

// Writes one to three bytes, so c must be below 0x10000. Latin-1 needs at most two: 0xE9 becomes
// 0xC3 0xA9.
void append_code_point(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool all_ascii(std::string_view bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        // Copied with memcpy because the text may start at an address not aligned for a uint64_t.
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ULL) return false;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    return true;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    if (all_ascii(s)) return true;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        char32_t cp;
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall through to the
        // refusal.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past Unicode's end: 0xE0 0x80 0x80 decodes
        // to 0, below 0x800.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) append_code_point(out, static_cast<unsigned char>(ch));
    return out;
}

std::string windows1252_to_utf8(std::string_view bytes) {
    if (all_ascii(bytes)) return std::string(bytes);
    return io::windows1252_to_utf8(bytes);
}

std::string_view until_nul(std::string_view field) {
    const size_t end = field.find('\0');
    return end == std::string_view::npos ? field : field.substr(0, end);
}

std::string decode_dta_text(std::string_view bytes, DtaEncoding encoding, bool& fell_back) {
    if (encoding == DtaEncoding::Windows1252) return windows1252_to_utf8(bytes);
    if (is_valid_utf8(bytes)) return std::string(bytes);
    // Set but not cleared here, so one flag can gather the outcome of many texts.
    fell_back = true;
    return latin1_to_utf8(bytes);
}

}  // namespace quobel::io::stata_spss
