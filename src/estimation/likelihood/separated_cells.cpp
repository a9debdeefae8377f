/*
 * Looks for a cell of categorical variables that the caller's one_sided test flags and whose
 * indicator the design can reproduce, and returns its name. The term words are first expanded into
 * sets of categorical variables, the smallest sets first. For each set the rows are grouped into
 * cells, and each flagged cell is checked against the span of the design by least squares. The
 * first match wins, so the simplest description is reported; an empty result means that none was
 * found within the limit on tries.
 */
#include "estimation/likelihood/separated_cells.h"

#include <algorithm>
#include <map>
#include <set>

#include "text/pystring.h"

namespace quobel::estimation {

namespace {

// At most this many one-sided cells are tried against the design's span.
constexpr size_t kMaxCellsTried = 1000;

// One variable of a term, with its i. or c. prefix removed.
struct Operand {
    std::string variable;
    bool categorical = false;
};

// The operands of one "#" group of a term word.
std::vector<Operand> group_operands(const Frame& frame, std::string_view group,
                                    std::set<std::string>& forced) {
    std::vector<Operand> out;
    for (std::string_view piece : text::py_split(group, "#")) {
        const std::string_view trimmed = text::py_strip(piece);
        // "i.race" makes race categorical whatever its column type, and records it in forced so
        // that its name is later written as C(race). Without a prefix, the column's type decides,
        // and a name not in the frame counts as not categorical.
        if (trimmed.size() > 2 && trimmed.substr(0, 2) == "i.") {
            out.push_back({std::string(trimmed.substr(2)), true});
            forced.insert(out.back().variable);
        } else if (trimmed.size() > 2 && trimmed.substr(0, 2) == "c.") {
            out.push_back({std::string(trimmed.substr(2)), false});
        } else {
            const std::string name(trimmed);
            const bool categorical =
                frame.has(name) && (frame.column(name).kind() == Kind::Object ||
                                    frame.column(name).kind() == Kind::Bool);
            out.push_back({name, categorical});
        }
    }
    return out;
}

// The sets of categorical variables whose cells the terms can single out: every non-empty
// subset of the variables of each expanded term made of categorical operands only, smallest
// first, in the order met.
std::vector<std::vector<std::string>> candidate_sets(const Frame& frame,
                                                     const std::vector<std::string>& terms,
                                                     std::set<std::string>& forced) {
    std::vector<std::vector<std::string>> sets;
    const auto add = [&sets](const std::vector<std::string>& variables) {
        const size_t n = variables.size();
        // Each bit of mask picks one variable: for a and b, masks 1, 2 and 3 give {a}, {b} and {a,
        // b}. An empty list adds nothing.
        for (size_t mask = 1; mask < (size_t{1} << n); ++mask) {
            std::vector<std::string> subset;
            for (size_t i = 0; i < n; ++i)
                if (mask & (size_t{1} << i)) subset.push_back(variables[i]);
            if (std::find(sets.begin(), sets.end(), subset) == sets.end())
                sets.push_back(std::move(subset));
        }
    };
    for (const std::string& word : terms) {
        std::vector<std::vector<std::string>> groups;  // the categorical groups of the word
        for (std::string_view group : text::py_split(word, "##")) {
            const std::vector<Operand> operands = group_operands(frame, group, forced);
            const bool categorical =
                std::all_of(operands.begin(), operands.end(),
                            [](const Operand& operand) { return operand.categorical; });
            // A group with a continuous operand can't single out cells, so it is left out while
            // the word's other groups stay: "i.a##c.x" still yields {a}, but "i.a#c.x" yields
            // nothing.
            if (!categorical) continue;
            std::vector<std::string> variables;
            for (const Operand& operand : operands)
                if (std::find(variables.begin(), variables.end(), operand.variable) ==
                    variables.end())
                    variables.push_back(operand.variable);
            groups.push_back(std::move(variables));
        }
        std::vector<std::string> all;
        for (const auto& group : groups)
            for (const std::string& variable : group)
                if (std::find(all.begin(), all.end(), variable) == all.end())
                    all.push_back(variable);
        // The subsets double with each variable; 10 variables already give 1,023.
        if (all.size() <= 10) add(all);
    }
    // The stable sort keeps sets of equal size in the order in which the terms named them.
    std::stable_sort(sets.begin(), sets.end(),
                     [](const auto& a, const auto& b) { return a.size() < b.size(); });
    return sets;
}

}  // namespace

// Entry i of rows must describe row i of x, because the positions collected in each cell index
// both.
std::optional<std::string> separated_cell(const Frame& frame, const std::vector<std::string>& terms,
                                          RowList rows, const Eigen::MatrixXd& x, bool add_constant,
                                          const OneSided& one_sided) {
    std::set<std::string> forced;
    const std::vector<std::vector<std::string>> sets = candidate_sets(frame, terms, forced);
    if (sets.empty()) return std::nullopt;
    Eigen::MatrixXd span = x;
    if (add_constant) {
        // Resizing discards the old contents, so x is copied in again. The constant matters to the
        // span: with dummies for levels 2 and 3 only, the indicator of level 1 is the constant
        // minus both dummies.
        span.resize(x.rows(), x.cols() + 1);
        span.leftCols(x.cols()) = x;
        span.col(x.cols()).setOnes();
    }
    // Factored at the first flagged cell and then reused, so a design without such cells never
    // pays for it.
    std::optional<Eigen::ColPivHouseholderQR<Eigen::MatrixXd>> qr;
    const auto in_span = [&](const Eigen::VectorXd& indicator) {
        if (!qr) qr.emplace(span);
        const Eigen::VectorXd residual = indicator - span * qr->solve(indicator);
        // The tolerance is relative to the cell's size: 25 members give a norm of 5, so a residual
        // of up to 5e-7 counts as inside the span.
        return residual.norm() <= 1e-7 * indicator.norm();
    };
    // Shared by all sets, so each variable's levels are worked out once for these rows.
    std::map<std::string, FactorLevels> levels;
    size_t tried = 0;
    for (const std::vector<std::string>& variables : sets) {
        for (const std::string& variable : variables)
            if (!levels.count(variable))
                levels.emplace(variable,
                               categorical_levels(frame.column(variable), variable, rows));
        // Only combinations that occur in the rows get an entry, so no cell is empty.
        std::map<std::vector<size_t>, std::vector<Eigen::Index>> cells;
        for (size_t i = 0; i < rows.size(); ++i) {
            std::vector<size_t> key;
            // The last variable first, so that the first varies fastest, as in the design.
            for (auto variable = variables.rbegin(); variable != variables.rend(); ++variable)
                key.push_back(levels.at(*variable).codes[i]);
            cells[key].push_back(static_cast<Eigen::Index>(i));
        }
        for (const auto& [key, members] : cells) {
            if (!one_sided(members)) continue;
            // The count runs across all sets and covers flagged cells only; going past the limit
            // ends the whole search.
            if (++tried > kMaxCellsTried) return std::nullopt;
            Eigen::VectorXd indicator = Eigen::VectorXd::Zero(x.rows());
            for (Eigen::Index i : members) indicator[i] = 1.0;
            if (!in_span(indicator)) continue;
            std::string name;
            for (size_t v = 0; v < variables.size(); ++v) {
                const std::string& variable = variables[v];
                if (v) name += ":";
                // The key was built in reverse, so variable v is found at size - 1 - v: for a and
                // b with codes 1 and 2 the key is {2, 1}, and a reads key[1]. A finished name
                // looks like C(race)[T.2]:smoke[T.1].
                name += (forced.count(variable) ? "C(" + variable + ")" : variable) + "[T." +
                        levels.at(variable).texts[key[variables.size() - 1 - v]] + "]";
            }
            return name;
        }
    }
    return std::nullopt;
}

}  // namespace quobel::estimation
