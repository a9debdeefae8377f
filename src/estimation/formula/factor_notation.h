#pragma once
// Factor-variable notation: terms such as i.sex, c.age, i.sex#i.area and i.sex##c.age turned
// into formula text for the notes, the columns they name, and the names users see for fitted
// coefficients ("Intercept" -> "_cons", "C(sex)[T.2.0]" -> "sex=2" or the label of 2).
// Models are fitted from the parsed terms (design_matrix.h), never from the formula text.

#include <string>
#include <string_view>
#include <vector>

namespace quobel {
class Session;
}

namespace quobel::estimation {

// The formula form of one operand: "i.x" -> "C(x)", "c.x" -> "x", anything else unchanged
// (after trimming). Only one prefix is taken off.
std::string _single_term(std::string_view term);

// The right-hand side of the formula: "##" joins operands with "*", "#" with ":", terms are
// joined by " + ". A continuous operand repeated in a "#" term is a power: c.x#c.x is
// I(x**2). With quote_names, a column name that is not a Python identifier is written
// Q('name') (callers that have checked the names are columns ask for this in their notes).
std::string build_formula(const std::vector<std::string>& terms, bool quote_names = false);

// Every column name the terms mention, in order, repeats kept, prefixes removed.
std::vector<std::string> term_variables(const std::vector<std::string>& terms);

// The limits on what the terms may expand to, checked before anything is built.
inline constexpr size_t kMaxModelTerms = 1000;        // after ## is expanded
inline constexpr size_t kMaxInteractionVariables = 10;  // operands of one term

// StataError for a term a model cannot read: an empty operand or prefix ("#", "##", "i.",
// "i.g#c.x#": "invalid factor-variable term '#'"), an interaction of more than
// kMaxInteractionVariables operands, or terms that expand to more than kMaxModelTerms (the
// message names the term that expands most). Runs on the words alone, before any column is read.
void check_factor_terms(const std::vector<std::string>& terms);

// A number read from text the way a level is: a whole number, another number, or the text.
struct MaybeNumber {
    enum class Kind { Integer, Real, Text };
    Kind kind = Kind::Text;
    double value = 0.0;  // the number for Integer and Real (an infinity is Real)
    std::string text;    // the text for Text
};
MaybeNumber _maybe_number(std::string_view text);

// The displayed name of one fitted coefficient. Interaction names are cleaned part by part and
// joined with "#": "C(sex)[T.2]:C(area)[T.2.0]" -> "sex=2#area=2", "age:C(sex)[2]" ->
// "age#sex=2".
std::string clean_coefficient_name(std::string_view raw, const Session& session);

// True when `name` is a Python identifier (and not a keyword), so a formula can hold it bare.
bool is_python_identifier(std::string_view name);

}  // namespace quobel::estimation
