#pragma once
// The number formats of result tables. They compute nothing: each lays out one value that
// arrives already worked out. Widths count characters (code points), never bytes.

#include <string>
#include <string_view>
#include <vector>

#include "output/value.h"

namespace quobel::output {

// The format of single statistics and of listing cells: "." for no value or missing, a text
// unchanged, "1"/"0" for truth values, "inf"/"-inf", a whole value below 1e15 in magnitude as
// its integer digits (-0.0 is 0), anything else as %g with `digits` significant digits.
std::string general(const Value& value, int digits = 7);

// The format of numeric table columns: "." for no value, missing or infinite; a text
// unchanged; a whole value below 1e8 in magnitude as its digits whatever the width; otherwise
// the first %g of precision 7 down to 1 that fits `width` once a leading "0" is dropped
// (.5, -.25), or the precision-1 text when none fits.
std::string gformat(const Value& value, int width = 9);

// %f with `decimals` decimals: percentages, test statistics, p-values. "." for no value,
// missing or infinite. A text is refused with the error Python's format raises.
std::string fixed(const Value& value, int decimals = 4);

// A count: rounded to the nearest whole number (ties to even), "," between groups of three
// digits. "." for no value or missing. A text or an infinity is refused.
std::string counted(const Value& value);

// A figure kept to a column of `width` characters: `text` (the figure's usual form, from one
// of the formats above) when it fits, else `value` in %g with the most significant digits,
// 7 down to 1, that fit, so a large statistic or count reads 1.8e+21 instead of running into
// the next column. A missing or infinite value keeps `text`.
std::string within(const std::string& text, double value, int width);

// A label cut to `width` characters: unchanged when it fits, else its first width - 1
// characters and "~". A value that is not text is cut in its text form. `width` >= 1.
std::string truncate(const Value& value, int width);

// The labels of one table's rows, each cut by `truncate`; where cutting makes two different
// names read alike, those names keep their start and end around the "~" instead
// with as long a start as still tells them apart ("wool=B#ten~M", "wool=B#ten~H"), or, when no
// such split does, their start and a number ("wool=B#ten~1"). Names that repeat exactly keep
// one label.
std::vector<std::string> unique_labels(const std::vector<std::string>& names, int width);

}  // namespace quobel::output
