#include "expr/time_series_reasons.h"

#include <set>

#include "core/errors.h"
#include "expr/func.h"
#include "expr/nodes.h"
#include "expr/subscript.h"
#include "expr/time_series_operator.h"
#include "frame/date_numbers.h"
#include "text/number_text.h"

namespace quobel::expr {

namespace {

// Every node of the tree, left to right (a chain of operators, which leans left, is walked in
// a loop rather than a recursion as deep as it is long).
template <class Visit>
void visit_nodes(const Node& node, Visit visit) {
    visit(node);
    if (const auto* unary = dynamic_cast<const Unary*>(&node)) {
        visit_nodes(unary->operand(), visit);
    } else if (const auto* binary = dynamic_cast<const Binary*>(&node)) {
        std::vector<const Binary*> chain{binary};
        while (const auto* left = dynamic_cast<const Binary*>(&chain.back()->left())) {
            visit(*left);
            chain.push_back(left);
        }
        visit_nodes(chain.back()->left(), visit);
        for (auto level = chain.rbegin(); level != chain.rend(); ++level)
            visit_nodes((*level)->right(), visit);
    } else if (const auto* func = dynamic_cast<const Func*>(&node)) {
        for (const NodePtr& arg : func->args()) visit_nodes(*arg, visit);
    } else if (const auto* subscript = dynamic_cast<const Subscript*>(&node)) {
        visit_nodes(subscript->index(), visit);
    }
}

// The unit's word for the time variable: days for a date, milliseconds for a date-time.
std::string unit_word(const Frame& frame, const std::string& time) {
    const std::optional<size_t> index = frame.find(time);
    if (index && frame.column(*index).kind() == Kind::Datetime)
        return date_unit(frame.column(*index).datetime_values()) == DateUnit::Days ? "day"
                                                                                   : "millisecond";
    return "unit";
}

}  // namespace

std::string time_amount(const Frame& frame, const timeseries::TimeSeriesSettings& settings,
                        double count) {
    return text::whole_digits(count) + " " + unit_word(frame, settings.time) +
           (count == 1 ? "" : "s");
}

std::optional<std::string> unreachable_reason(const TimeSeriesIndex& index, const Frame& frame,
                                              const timeseries::TimeSeriesSettings& settings,
                                              int64_t periods) {
    const double delta = static_cast<double>(settings.delta == 0 ? 1 : settings.delta);
    const double reach = static_cast<double>(periods) * delta;
    if (frame.nrows() == 0 || index.any_partner(reach)) return std::nullopt;
    std::string observations = "no two observations";
    if (settings.panel) observations += " of one " + *settings.panel;
    return settings.time + " moves by " + time_amount(frame, settings, delta) + " and " +
           observations + " are " + time_amount(frame, settings, reach) + " apart";
}

std::vector<std::string> time_operator_reasons(const Node& tree, const Frame& frame) {
    std::vector<const TimeSeriesOperator*> operators;
    visit_nodes(tree, [&](const Node& node) {
        if (const auto* shift = dynamic_cast<const TimeSeriesOperator*>(&node))
            operators.push_back(shift);
    });
    const std::optional<timeseries::TimeSeriesSettings> settings =
        operators.empty() ? std::nullopt : timeseries::settings_of(frame);
    if (!settings) return {};
    // Rows looked up within by-groups may repeat a time across the whole dataset: then there
    // is no one series to reason about.
    std::optional<TimeSeriesIndex> built;
    try {
        built.emplace(frame, *settings);
    } catch (const ExprError&) {
        return {};
    }
    const TimeSeriesIndex& index = *built;
    std::vector<std::string> lines;
    std::set<std::string> said;
    for (const TimeSeriesOperator* shift : operators) {
        const std::string written = shift->written_form();
        if (!said.insert(written).second) continue;
        // A difference of any order looks one period back first.
        const int64_t periods = shift->letter() == 'D' ? 1 : shift->order();
        if (const auto reason = unreachable_reason(index, frame, *settings, periods))
            lines.push_back(written + " is missing on every row: " + *reason);
    }
    return lines;
}

}  // namespace quobel::expr
