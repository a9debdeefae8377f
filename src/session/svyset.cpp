#include "session/svyset.h"

#include <memory>
#include <optional>

#include "core/errors.h"
#include "lang/command.h"
#include "lang/line_text.h"
#include "session/session.h"
#include "survey/design.h"
#include "text/pystring.h"

namespace quobel {

namespace {

// The text of an option that must name something; absent when it is not given or empty.
// A bare option (no parentheses) is refused with `refusal`.
std::optional<std::string> named_option(const Command& command, const char* name,
                                        const char* refusal) {
    const std::optional<OptionValue> value = command.option(name);
    if (!value) return std::nullopt;
    if (value->is_bare()) throw StataError(refusal);
    if (value->text().empty()) return std::nullopt;
    return value->text();
}

bool is_bare(const Command& command) {
    return line_text::trim(command.body).empty() && !command.weight_exp && command.options.empty();
}

std::string python_literal(const std::optional<std::string>& value) {
    return value ? text::python_str_repr(*value) : "None";
}

}  // namespace

std::string do_svyset(Session& session, const Command& command) {
    const Frame& frame = session.require_data();

    // Typed alone, svyset shows the design in force and changes nothing; `svyset _n` declares
    // simple random sampling.
    if (is_bare(command)) {
        if (!session.design) return "no survey design; svyset _n declares simple random sampling";
        return session.design->describe();
    }

    std::optional<std::string> psu = line_text::trim(command.body);
    if (psu->empty() || *psu == "_n") psu.reset();
    const std::optional<std::string> strata =
        named_option(command, "strata", "strata() needs a variable name");
    const std::optional<std::string> singleunit =
        named_option(command, "singleunit", "singleunit() needs a method");
    // A unit or stratum that is no variable would only be found out by the first svy: command.
    for (const std::optional<std::string>& name : {psu, strata})
        if (name && !frame.has(*name)) throw StataError("variable " + *name + " not found");

    std::optional<std::string> weight;
    if (command.weight_exp) {
        // Frequency and analytic weights would give other standard errors than the user asked
        // for: a design takes probability weights only.
        const std::string kind = command.weight_kind.value_or("pweight");
        if (kind != "pweight" && kind != "iweight")
            throw StataError("svyset takes pweight or iweight");
        if (!frame.has(*command.weight_exp))
            throw StataError("the weight must be a variable name; " + *command.weight_exp +
                             " is not one");
        weight = *command.weight_exp;
    }

    auto design = std::make_shared<SurveyDesign>(SurveyDesign{psu, weight, strata, singleunit});
    session.design = design;
    session.note("design = dict(psu=" + python_literal(psu) + ", strata=" + python_literal(strata) +
                 ", weight=" + python_literal(weight) + ")");
    return design->describe();
}

}  // namespace quobel
