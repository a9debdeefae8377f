#include "equivalents/r_text.h"

#include <algorithm>

#include "core/errors.h"
#include "expr/func.h"
#include "expr/function_text.h"
#include "expr/nodes.h"
#include "expr/parser.h"
#include "lang/command.h"
#include "text/pystring.h"

namespace quobel::equivalents {

std::vector<std::string> variables(const Command& command) {
    std::string body = command.body;
    for (char& c : body)
        if (c == ',') c = ' ';
    std::vector<std::string> names;
    for (std::string_view word : text::py_split(body))
        if (!word.starts_with('(')) names.emplace_back(word);
    return names;
}

std::optional<std::string> condition(const Command& command, const expr::RContext& context) {
    if (!command.if_exp || command.if_exp->empty()) return std::nullopt;
    // Anything that is not TRUE or FALSE on every row as it stands is true where it is not
    // zero, a missing value included, as the command language reads it.
    return expr::r_truth(*expr::parse_expression(*command.if_exp), context);
}

namespace {

// A row position of an `in` range as R counts it inside filter(): positive positions as they
// are, negative ones from the end as the command itself reads them.
std::string row_position(long long position) {
    if (position >= 0) return std::to_string(position);
    if (position == -1) return "n()";
    // -(position + 1) is at least 1 and never overflows, even for the most negative value.
    return "n() - " + std::to_string(-(position + 1));
}

}  // namespace

std::optional<std::string> row_selection(const Command& command, const expr::RContext& context) {
    const std::optional<std::string> test = condition(command, context);
    if (!test && !command.in_range) return std::nullopt;
    std::vector<std::string> pieces;
    if (test) pieces.push_back(*test);
    if (command.in_range) {
        const InRange& range = *command.in_range;
        pieces.push_back("row_number() >= " + row_position(range.first) + " & row_number() <= " +
                         (range.last ? row_position(*range.last) : std::string("n()")));
    }
    return joined(pieces, " & ");
}

std::string filtered(const Command& command, std::string_view source,
                     const expr::RContext& context) {
    const std::optional<std::string> selection = row_selection(command, context);
    if (!selection) return std::string(source);
    return std::string(source) + " %>% filter(" + *selection + ")";
}

std::string weight_argument(const Command& command) {
    if (!command.weight_exp) return "";
    return ", weights = " + *command.weight_exp;
}

std::string formula(const Command& command) {
    const std::vector<std::string> names = variables(command);
    if (names.size() < 2) throw NoRForm("a model needs a dependent variable and at least one term");
    std::vector<std::string> terms;
    for (size_t i = 1; i < names.size(); ++i) terms.push_back(factor_term(names[i]));
    return expr::r_symbol(names.front()) + " ~ " + joined(terms, " + ");
}

namespace {

std::vector<std::string> split_at(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    for (std::string_view part : text::py_split(text, separator)) parts.emplace_back(part);
    return parts;
}

}  // namespace

namespace {

// One operand of an interaction: its name, and whether an i. prefix makes it a factor.
struct Operand {
    std::string name;
    bool factor = false;
};

Operand operand_of(std::string_view part) {
    if (part.starts_with("i.")) return {std::string(part.substr(2)), true};
    if (part.starts_with("c.")) return {std::string(part.substr(2)), false};
    return {std::string(part), false};
}

// The operands of a "#" term. A continuous variable met again multiplies into a power at its
// first place, as the model fits it: c.age#c.age is I(age^2), never R's age:age (which is age).
std::string interaction(const std::vector<std::string>& parts) {
    std::vector<std::pair<Operand, int>> operands;
    for (const std::string& part : parts) {
        const Operand operand = operand_of(part);
        const auto same = std::find_if(operands.begin(), operands.end(), [&](const auto& seen) {
            return !seen.first.factor && !operand.factor && seen.first.name == operand.name;
        });
        if (same != operands.end())
            ++same->second;
        else
            operands.emplace_back(operand, 1);
    }
    std::vector<std::string> written;
    for (const auto& [operand, power] : operands) {
        const std::string name = expr::r_symbol(operand.name);
        if (operand.factor)
            written.push_back("factor(" + name + ")");
        else if (power > 1)
            written.push_back("I(" + name + "^" + std::to_string(power) + ")");
        else
            written.push_back(name);
    }
    return joined(written, ":");
}

// Whether two of the operands are the same continuous variable.
bool repeats_a_continuous(const std::vector<std::string>& parts) {
    std::vector<std::string> names;
    for (const std::string& part : parts)
        for (const std::string& piece : split_at(part, "#")) {
            const Operand operand = operand_of(piece);
            if (operand.factor) continue;
            if (std::find(names.begin(), names.end(), operand.name) != names.end()) return true;
            names.push_back(operand.name);
        }
    return false;
}

}  // namespace

std::string factor_term(std::string_view term) {
    if (term.find("##") != std::string_view::npos) {
        const std::vector<std::string> parts = split_at(term, "##");
        if (!repeats_a_continuous(parts)) {
            std::vector<std::string> written;
            for (const std::string& part : parts) written.push_back(factor_term(part));
            return joined(written, "*");
        }
        // R's * would fold the repeats away, so the full factorial is written out: every
        // non-empty choice of the parts, smaller ones first, each once.
        std::vector<std::string> terms;
        const size_t k = parts.size();
        for (size_t size = 1; size <= k && k < 16; ++size)
            for (unsigned mask = 1; mask < (1u << k); ++mask) {
                if (static_cast<size_t>(__builtin_popcount(mask)) != size) continue;
                std::vector<std::string> chosen;
                for (size_t i = 0; i < k; ++i)
                    if (mask & (1u << i))
                        for (const std::string& piece : split_at(parts[i], "#"))
                            chosen.push_back(piece);
                const std::string written = interaction(chosen);
                if (std::find(terms.begin(), terms.end(), written) == terms.end())
                    terms.push_back(written);
            }
        return joined(terms, " + ");
    }
    if (term.find('#') != std::string_view::npos) return interaction(split_at(term, "#"));
    if (term.starts_with("i.")) return "factor(" + expr::r_symbol(term.substr(2)) + ")";
    if (term.starts_with("c.")) return expr::r_symbol(term.substr(2));
    return expr::r_symbol(term);
}

std::string group_by(const std::vector<std::string>& names) {
    return "group_by(" + joined(names) + ")";
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += separator;
        out += names[i];
    }
    return out;
}

}  // namespace quobel::equivalents
