// Number lists of loops ("1/5", "1(2)9") and the text a loop number takes in its macro.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "lang/line_text.h"
#include "lang/program.h"
#include "text/number_text.h"

namespace quobel::program {

namespace {

// The most numbers one list may stand for.
constexpr size_t MAX_NUMBERS = 10000000;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Decimal notation only: an optional sign, digits with an optional point, an optional exponent.
double read_number(const std::string& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    bool ok = digits > 0;
    if (ok && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
        ok = exponent_digits > 0;
    }
    if (!ok || i != text.size())
        throw UnexpectedError("ValueError", "could not convert string to float: " + quoted(text));
    const double value = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value)) throw ProgramError("the numlist number " + text + " is not finite");
    return value;
}

void check_room(size_t have, double more) {
    if (static_cast<double>(have) + more > static_cast<double>(MAX_NUMBERS))
        throw ProgramError("a numlist may hold at most " + line_text::group_thousands(MAX_NUMBERS) +
                           " numbers");
}

// How many decimals a number is written with: the digits after its point, less its exponent
// (0.25 has 2, 2.5e-3 has 4, 1e2 has 0).
int written_decimals(const std::string& text) {
    const size_t exponent_at = text.find_first_of("eE");
    const std::string mantissa = text.substr(0, exponent_at);
    const size_t point = mantissa.find('.');
    long decimals = point == std::string::npos ? 0 : static_cast<long>(mantissa.size() - point - 1);
    if (exponent_at != std::string::npos)
        decimals -= std::strtol(text.c_str() + exponent_at + 1, nullptr, 10);
    return static_cast<int>(std::clamp(decimals, 0L, 1000L));
}

// The value rounded to `decimals` places, as the decimal text reads back; more places than a
// double holds leave it as it is.
double rounded_to(double value, int decimals) {
    if (decimals > 30) return value;
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::strtod(text, nullptr);
}

void append_stepped(const std::string& piece, std::vector<double>& out) {
    const size_t open = piece.find('(');
    const size_t close = piece.find(')', open + 1);
    if (close == std::string::npos)
        throw UnexpectedError("ValueError", "not enough values to unpack (expected 2, got 1)");
    const double start = read_number(piece.substr(0, open));
    const double step = read_number(piece.substr(open + 1, close - open - 1));
    const double stop = read_number(piece.substr(close + 1));
    if (step == 0.0) throw ProgramError("a numlist step of zero never ends");
    // Each value is start + k * step, rounded to the decimals start and step are written
    // with, so that 0.3(-0.1)0 ends at 0 and not at a rounding error next to it.
    const int decimals = std::max(written_decimals(piece.substr(0, open)),
                                  written_decimals(piece.substr(open + 1, close - open - 1)));
    const auto value_at = [&](double k) { return rounded_to(start + k * step, decimals); };
    double k = 0;
    for (double value = start;
         (step > 0 && value <= stop + 1e-9) || (step < 0 && value >= stop - 1e-9);) {
        check_room(out.size(), 1);
        out.push_back(value);
        const double next = value_at(++k);
        if (next == value)
            throw ProgramError("a numlist step of " + number_text(step) + " does not move from " +
                               number_text(value));
        value = next;
    }
}

void append_whole_range(const std::string& piece, std::vector<double>& out) {
    const size_t slash = piece.find('/');
    const double start = std::trunc(read_number(piece.substr(0, slash)));
    const double stop = std::trunc(read_number(piece.substr(slash + 1)));
    check_room(out.size(), std::fabs(stop - start) + 1);
    const double step = stop >= start ? 1.0 : -1.0;
    for (double value = start;; value += step) {
        out.push_back(value);
        if (value == stop) break;
    }
}

}  // namespace

std::vector<double> expand_numlist(std::string_view text) {
    std::vector<double> numbers;
    for (const std::string& piece : line_text::split_whitespace(text)) {
        const bool has_open = piece.find('(') != std::string::npos;
        const bool has_close = piece.find(')') != std::string::npos;
        if (has_open && has_close) {
            append_stepped(piece, numbers);
        } else if (piece.find('/') != std::string::npos) {
            append_whole_range(piece, numbers);
        } else {
            check_room(numbers.size(), 1);
            numbers.push_back(read_number(piece));
        }
    }
    return numbers;
}

std::string number_text(double value) {
    if (std::isnan(value))
        throw UnexpectedError("ValueError", "cannot convert float NaN to integer");
    if (std::isinf(value))
        throw UnexpectedError("OverflowError", "cannot convert float infinity to integer");
    if (text::is_whole(value)) return text::whole_digits(value == 0.0 ? 0.0 : value);
    return text::printf_g(value, 10);
}

}  // namespace quobel::program
