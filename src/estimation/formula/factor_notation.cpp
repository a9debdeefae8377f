/*
 * Works in two directions on factor-variable words. Going out, a word is split at "##" or "#",
 * each operand loses one "i." or "c." prefix, and the pieces are written as formula text, listed
 * as column names, or counted against the model limits. Coming back, a coefficient name is split
 * into its interaction parts, each part is reduced to a variable and a level, and the session
 * supplies the label shown for that level. Nothing is kept between calls, and build_formula and
 * term_variables do not run the limit check themselves, so a caller that wants bad words rejected
 * calls check_factor_terms first.
 */
#include "estimation/formula/factor_notation.h"

#include <unicode/uchar.h>

#include <array>
#include <cmath>
#include <map>

#include "core/errors.h"
#include "session/session.h"
#include "text/number_parse.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::estimation {

namespace {

// substr clamps at the end of the text, so a text shorter than the prefix compares unequal instead
// of reading past its end.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Splits at every occurrence of `separator`, empty pieces kept.
std::vector<std::string> split_all(std::string_view text, std::string_view separator) {
    // The pieces are copied into strings of their own, so the result does not depend on how long
    // `text` lives.
    std::vector<std::string> pieces;
    for (std::string_view piece : text::py_split(text, separator)) pieces.emplace_back(piece);
    return pieces;
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += separator;
        out += pieces[i];
    }
    return out;
}

constexpr std::array<std::string_view, 35> PYTHON_KEYWORDS = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};

// The operand's name with its prefix taken off, and whether the prefix made it categorical.
struct Operand {
    std::string name;
    bool categorical = false;
    bool prefixed = false;
};

// Trimming comes before the prefix test, so " i.sex " is read as categorical sex. Only one prefix
// goes: "i.c.x" is a categorical operand named "c.x". A bare "i." gives an empty name, which
// check_factor_terms rejects and term_variables skips.
Operand read_operand(std::string_view piece) {
    const std::string_view trimmed = text::py_strip(piece);
    if (starts_with(trimmed, "i.")) return {std::string(trimmed.substr(2)), true, true};
    if (starts_with(trimmed, "c.")) return {std::string(trimmed.substr(2)), false, true};
    return {std::string(trimmed), false, false};
}

std::string formula_name(const std::string& name, bool quote_names) {
    // An empty name is left empty, so no Q('') is written for it.
    if (quote_names && !name.empty() && !is_python_identifier(name))
        return "Q(" + text::python_str_repr(name) + ")";
    return name;
}

// The quoting is done inside the C(...) wrapper: with quote_names, "i.my var" becomes C(Q('my
// var')).
std::string operand_formula(std::string_view piece, bool quote_names) {
    const Operand operand = read_operand(piece);
    const std::string name = formula_name(operand.name, quote_names);
    return operand.categorical ? "C(" + name + ")" : name;
}

// One "#" term: continuous operands that repeat become one power at their first place.
std::string interaction_formula(std::string_view term, bool quote_names) {
    const std::vector<std::string> pieces = split_all(term, "#");
    // The first pass counts and the second writes, because the exponent must be known when the
    // first occurrence is reached. For "c.x#i.g#c.x" the count of x is 2, so the parts are I(x**2)
    // and C(g), and the result is "I(x**2):C(g)".
    std::map<std::string, int> powers;
    for (const std::string& piece : pieces) {
        const Operand operand = read_operand(piece);
        // The count is by name without prefix, so "x#c.x" is also a square. Categorical operands
        // stay out of the count and are written as often as they occur.
        if (!operand.categorical && !operand.name.empty()) ++powers[operand.name];
    }
    std::vector<std::string> parts;
    for (const std::string& piece : pieces) {
        const Operand operand = read_operand(piece);
        auto power = powers.find(operand.name);
        if (operand.categorical || operand.name.empty() || power == powers.end() ||
            power->second == 1) {
            parts.push_back(operand_formula(piece, quote_names));
        } else if (power->second > 1) {
            parts.push_back("I(" + formula_name(operand.name, quote_names) + "**" +
                            std::to_string(power->second) + ")");
            // With the count at 0 neither branch above takes a later occurrence, so it adds no
            // part.
            power->second = 0;  // written once
        }
    }
    return join(parts, ":");
}

// The parts of an interaction name: split at ":" outside brackets and outside "C(...)".
std::vector<std::string> name_parts(std::string_view raw) {
    std::vector<std::string> parts;
    std::string current;
    int parens = 0;
    int brackets = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Both characters are consumed together so that the opening parenthesis is counted once.
        // Inside brackets the text belongs to a level, and "C(" there is left as ordinary
        // characters.
        if (brackets == 0 && c == 'C' && i + 1 < raw.size() && raw[i + 1] == '(') {
            ++parens;
            current += "C(";
            ++i;
            continue;
        }
        // A ")" inside a level must not close the C(...) around the variable, hence the test on
        // brackets. "C(g)[T.a:b]:age" splits into "C(g)[T.a:b]" and "age", since the first colon
        // is met at bracket depth 1.
        if (c == ')' && parens > 0 && brackets == 0) --parens;
        if (c == '[') ++brackets;
        if (c == ']' && brackets > 0) --brackets;
        if (c == ':' && parens == 0 && brackets == 0) {
            parts.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    // The last part is added even when empty, so the result has at least one element;
    // clean_coefficient_name relies on a size of 1 to mean "not an interaction".
    parts.push_back(current);
    return parts;
}

// "variable=level" with the level read as a number where it is one and shown by its label.
std::string level_name(const std::string& variable, std::string level, const Session& session) {
    if (level.size() >= 2 && level.compare(level.size() - 2, 2, ".0") == 0)
        level.resize(level.size() - 2);
    const MaybeNumber number = _maybe_number(level);
    // The label is looked up with the number when the level reads as one, and with the text
    // otherwise.
    LabelValue value =
        number.kind == MaybeNumber::Kind::Text ? LabelValue(number.text) : LabelValue(number.value);
    const LabelValue shown = session.labelled(variable, value);
    std::string shown_text;
    if (const std::string* label = std::get_if<std::string>(&shown)) {
        shown_text = *label;
    } else {
        const double v = std::get<double>(shown);
        // The format follows how the level itself was read, so a whole level prints without a
        // decimal point.
        shown_text = number.kind == MaybeNumber::Kind::Integer ? text::whole_digits(v)
                                                               : text::python_repr(v);
    }
    return variable + "=" + shown_text;
}

// The fallback of clean_part when no level was recognised: "C(sex)[1]" standing alone becomes
// "sex[1]".
std::string without_c_parentheses(std::string_view raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == 'C' && i + 1 < raw.size() && raw[i + 1] == '(') {
            ++i;
            continue;
        }
        if (raw[i] == ')') continue;
        out += raw[i];
    }
    return out;
}

// One name without ":". In an interaction a full-rank level (C(sex)[1]) is named like a
// contrast level; alone it keeps the bracket form.
std::string clean_part(std::string_view raw, const Session& session, bool in_interaction) {
    // Names that start with "C(" carry their variable between the parentheses; other names carry
    // it before the first bracket. In the second case a name that is itself a column of the
    // session's data is not taken apart, even if it ends in "]".
    if (starts_with(raw, "C(")) {
        const size_t close = raw.find(')');
        const size_t last = raw.rfind(']');
        const size_t contrast = raw.find("[T.");
        // For "C(sex)[T.2.0]" close is 5, contrast 6 and last 12: the variable is characters 2 to
        // 4, "sex", and the level characters 9 to 11, "2.0".
        if (contrast != std::string_view::npos && close != std::string_view::npos) {
            const std::string variable(raw.substr(2, close - 2));
            const size_t start = contrast + 3;
            // The last "]" ends the level, so a level may hold brackets itself; with no "]" after
            // the start the level runs to the end of the name.
            const size_t stop = last != std::string_view::npos && last >= start ? last : raw.size();
            return level_name(variable, std::string(raw.substr(start, stop - start)), session);
        }
        if (in_interaction && close != std::string_view::npos && close + 1 < raw.size() &&
            raw[close + 1] == '[' && last != std::string_view::npos && last > close + 1) {
            const std::string variable(raw.substr(2, close - 2));
            return level_name(variable, std::string(raw.substr(close + 2, last - close - 2)),
                              session);
        }
    } else if (!raw.empty() && raw.back() == ']' &&
               !(session.df && session.df->has(std::string(raw)))) {
        // A text or true/false column taken as categorical without i.: "status[T.D]" is
        // status=D (in an interaction also the full-rank "status[D]").
        const size_t contrast = raw.find("[T.");
        const size_t open = raw.find('[');
        // The "[T." must be the first bracket, so that the variable is all the text before it. In
        // "status[T.D]" contrast is 6 and the size 11, which leaves a level of 11 - 6 - 4 = 1
        // character.
        if (contrast != std::string_view::npos && contrast == open)
            return level_name(std::string(raw.substr(0, contrast)),
                              std::string(raw.substr(contrast + 3, raw.size() - contrast - 4)),
                              session);
        // A bracket at position 0 would leave no variable name, so such a part falls through
        // unchanged in its brackets.
        if (in_interaction && open != std::string_view::npos && open > 0)
            return level_name(std::string(raw.substr(0, open)),
                              std::string(raw.substr(open + 1, raw.size() - open - 2)), session);
    }
    return without_c_parentheses(raw);
}

}  // namespace

bool is_python_identifier(std::string_view name) {
    // Needed before the walk: with no code points `valid` would stay true.
    if (name.empty()) return false;
    bool first = true;
    bool valid = true;
    text::for_each_code_point(name, [&](char32_t cp, size_t, size_t) {
        const auto c = static_cast<UChar32>(cp);
        // The underscore is named separately because XID_Start does not include it, while
        // XID_Continue does.
        const bool ok = first ? (cp == U'_' || u_hasBinaryProperty(c, UCHAR_XID_START))
                              : u_hasBinaryProperty(c, UCHAR_XID_CONTINUE);
        valid = valid && ok;
        first = false;
    });
    if (!valid) return false;
    // Keywords pass the character test, so they are excluded here. The comparison is
    // case-sensitive: "None" is refused, "none" is accepted.
    for (std::string_view keyword : PYTHON_KEYWORDS)
        if (name == keyword) return false;
    return true;
}

std::string _single_term(std::string_view term) {
    const std::string_view trimmed = text::py_strip(term);
    if (starts_with(trimmed, "i.")) return "C(" + std::string(trimmed.substr(2)) + ")";
    if (starts_with(trimmed, "c.")) return std::string(trimmed.substr(2));
    return std::string(trimmed);
}

// Each word gives one piece, in the order given: {"i.sex##c.age", "x"} becomes "C(sex)*age + x",
// and an empty list gives an empty string.
std::string build_formula(const std::vector<std::string>& terms, bool quote_names) {
    std::vector<std::string> pieces;
    for (const std::string& term : terms) {
        // This test must precede the one for "#", which every "##" would also satisfy.
        if (term.find("##") != std::string::npos) {
            std::vector<std::string> parts;
            for (const std::string& piece : split_all(term, "##"))
                parts.push_back(quote_names ? operand_formula(piece, true) : _single_term(piece));
            pieces.push_back(join(parts, "*"));
        } else if (term.find('#') != std::string::npos) {
            pieces.push_back(interaction_formula(term, quote_names));
        } else {
            pieces.push_back(quote_names ? operand_formula(term, true) : _single_term(term));
        }
    }
    return join(pieces, " + ");
}

std::vector<std::string> term_variables(const std::vector<std::string>& terms) {
    std::vector<std::string> names;
    for (const std::string& term : terms) {
        std::string joined;
        for (size_t i = 0; i < term.size(); ++i) {
            // Each "##" is folded into one "#" so that a single split finds all operands: "a##b#c"
            // becomes "a#b#c". At the last character compare sees only one character and cannot
            // match.
            if (term.compare(i, 2, "##") == 0) {
                joined += '#';
                ++i;
            } else {
                joined += term[i];
            }
        }
        for (const std::string& piece : split_all(joined, "#")) {
            Operand operand = read_operand(piece);
            if (!operand.name.empty()) names.push_back(std::move(operand.name));
        }
    }
    return names;
}

void check_factor_terms(const std::vector<std::string>& terms) {
    // The terms a##b##c expands to: every non-empty subset of its ## pieces.
    constexpr size_t kCountCap = size_t{1} << 62;
    const std::string limit = text::thousands(int64_t(kMaxModelTerms));
    size_t total = 0;
    for (const std::string& word : terms) {
        size_t pieces = 0;
        size_t operands = 0;
        // Splitting at "##" first keeps the two counts apart: "i.a##i.b#c.x" has 2 pieces, which
        // expand to 3 terms, but 3 operands.
        for (std::string_view piece : text::py_split(word, "##")) {
            ++pieces;
            for (std::string_view operand : text::py_split(piece, "#")) {
                ++operands;
                if (read_operand(operand).name.empty())
                    throw StataError("invalid factor-variable term '" + word + "'");
            }
        }
        // A set of p pieces has 2^p - 1 non-empty subsets: 9 pieces give 511, which fits, and 10
        // give 1023, which is refused below. The cap keeps the shift within the width of a 64-bit
        // size_t for very long words.
        const size_t expanded = pieces >= 62 ? kCountCap : (size_t{1} << pieces) - 1;
        if (expanded > kMaxModelTerms)
            throw StataError(word + " expands to " + text::thousands(int64_t(expanded)) +
                             " terms; a model takes at most " + limit);
        // Ten or more "##" pieces have already failed above, so this limit is reached through "#":
        // eleven operands joined by "#" are one term, yet too many variables.
        if (operands > kMaxInteractionVariables)
            throw StataError(word + " joins " + std::to_string(operands) +
                             " variables; an interaction takes at most " +
                             std::to_string(kMaxInteractionVariables));
        total += expanded;
    }
    // Words that each fit may still be too many together: two of 9 pieces make 1022 terms. Since
    // each word adds at most kMaxModelTerms, the capped value never enters the sum.
    if (total > kMaxModelTerms)
        throw StataError("the model has " + text::thousands(int64_t(total)) +
                         " terms; a model takes at most " + limit);
}

MaybeNumber _maybe_number(std::string_view text) {
    const std::optional<double> number = text::parse_python_float(text);
    // A text that parses as NaN stays text, so it is looked up and shown as written.
    if (!number || std::isnan(*number)) return {MaybeNumber::Kind::Text, 0.0, std::string(text)};
    if (text::is_whole(*number)) return {MaybeNumber::Kind::Integer, *number, {}};
    return {MaybeNumber::Kind::Real, *number, {}};
}

std::string clean_coefficient_name(std::string_view raw, const Session& session) {
    if (raw == "Intercept") return "_cons";
    const std::vector<std::string> parts = name_parts(raw);
    // A name without an outer colon is cleaned as a lone term, where a full-rank level keeps its
    // brackets; the parts below are cleaned with the interaction rule instead.
    if (parts.size() == 1) return clean_part(raw, session, false);
    std::vector<std::string> cleaned;
    for (const std::string& part : parts) cleaned.push_back(clean_part(part, session, true));
    return join(cleaned, "#");
}

}  // namespace quobel::estimation
