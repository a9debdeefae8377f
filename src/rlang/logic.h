#pragma once
// R's missing-value rules on R-mode values: logical vectors with NA, comparisons that answer
// NA where either side is missing, the missing-value test, the row filter's rule, the check
// that a verb was given a data frame, and the conversion to numbers for arithmetic.

#include <string_view>

#include "rlang/rerror.h"
#include "rlang/values.h"

namespace quobel::rlang {

// A logical vector (bool with NA) made from `values`. A vector converts element by element:
// TRUE/FALSE stay, 1 and 0 become TRUE and FALSE, a missing element becomes NA; any other
// number or a text fails. A single value becomes a one-element vector, or is repeated over
// the length of `like` when that is given; the missing marker gives NA. A list gives one
// element per item.
Vector logical(const Value& values, const Vector* like = nullptr);

// A comparison of a text with a number, which R mode refuses: R would compare the number's
// text, which is rarely what was meant. The evaluator words the message from the line.
class TextNumberComparison : public RError {
  public:
    explicit TextNumberComparison(bool text_on_left)
        : RError("comparing text with a number"), text_on_left(text_on_left) {}
    bool text_on_left;
};

// "==", "!=", "<", ">", "<=", ">=": a logical vector, NA wherever either side is missing.
// Texts and numbers are not converted into each other: a text compared with a number throws
// TextNumberComparison, unless no pair of them holds a value on both sides.
Vector compare(std::string_view op, const Value& left, const Value& right);

// Three-valued and, or and not on `logical` of the sides: FALSE & NA is FALSE, TRUE | NA is
// TRUE, and NA otherwise where a side is NA. Sides pair by position.
Vector logical_and(const Value& left, const Value& right);
Vector logical_or(const Value& left, const Value& right);
Vector logical_not(const Value& operand);

// For a vector, a plain bool vector that is TRUE where an element is missing; for a single
// value, TRUE for the missing marker and a floating not-a-number; FALSE for anything else.
Value is_na(const Value& value);
bool is_missing(const Scalar& value);

// The rows a filter keeps: `mask` as a logical vector with NA turned into FALSE.
Vector keep_rows(const Value& mask);

// The data frame of a frame or a grouped frame; anything else is an RError
// "<verb>() needs a data frame as its first argument".
FramePtr frame_of(const Value& value, std::string_view verb);

// A vector as numbers (texts read as pandas' to_numeric reads them, unreadable ones missing;
// numbers and logical values unchanged); any other value unchanged.
Value numbers(const Value& value);

}  // namespace quobel::rlang
