/*
 * Turns a model command into an estimation sample, then into a design matrix of independent
 * columns, and can refuse an outcome that the design separates. The steps build on each other: the
 * design is made from the frame of the prepared equation, and the separation check needs both,
 * with outcome codes in the row order of that frame. Dropped columns are reported as notes that
 * travel with the design, while refusals leave as StataError.
 */
#include "estimation/likelihood/equation.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "estimation/command_rows.h"
#include "estimation/formula/design_matrix.h"
#include "estimation/formula/factor_notation.h"
#include "estimation/likelihood/separated_cells.h"
#include "estimation/likelihood/separation.h"
#include "estimation/model_checks.h"
#include "estimation/regress.h"
#include "frame/date_numbers.h"
#include "frame/gather.h"
#include "lang/command.h"
#include "session/session.h"
#include "text/pystring.h"

namespace quobel::estimation {

Equation _prepare_equation(Session& session, const Command& command, std::string_view what) {
    const Frame& df = session.require_data();
    std::vector<std::string> words;
    for (std::string_view word : text::py_split(command.body)) words.emplace_back(word);
    // The first word is the dependent variable and the rest are regressors, so a single word
    // cannot make an equation.
    if (words.size() < 2)
        throw StataError(std::string(what) +
                         " needs a dependent variable and at least one regressor");
    Equation equation;
    equation.dependent = words[0];
    equation.regressors.assign(words.begin() + 1, words.end());
    check_factor_terms(equation.regressors);
    const std::vector<std::string> needed =
        model_variables(equation.dependent, equation.regressors);
    require_columns(df, needed);
    if (command.weight_exp)
        throw StataError("weights are not supported in " + std::string(what) +
                         " yet -- only regress takes them. See `manual semantics`");
    std::vector<uint8_t> keep = session.row_mask(command);
    // Counted before rows with missing values are taken out, so the refusal of an empty sample
    // further down still knows how many rows the command had selected.
    const auto selected_rows =
        size_t(std::count_if(keep.begin(), keep.end(), [](uint8_t k) { return k != 0; }));
    const Frame& data = session.require_data();
    // A row stays only if the dependent variable and the variables behind the regressors are
    // present in it. One missing value in any of them drops the row for the whole model.
    for (const std::string& name : needed) {
        const Column& column = data.column(name);
        const std::vector<uint8_t> missing = column.missing_mask();
        for (size_t row = 0; row < keep.size(); ++row)
            if (missing[row]) keep[row] = 0;
    }
    Frame selected = data.select(needed);
    selected.attrs.clear();
    // When no row is dropped the selected columns are moved as they are, which saves a filtering
    // pass. An empty mask also counts as complete here, and the row count check below then refuses
    // it.
    const bool every_row = std::all_of(keep.begin(), keep.end(), [](uint8_t k) { return k != 0; });
    equation.frame = every_row ? std::move(selected) : filter_rows(selected, keep);
    if (equation.frame.nrows() == 0) refuse_empty_sample(selected_rows, 0);
    // Runs on the filtered frame, so a value in a row already left out cannot stop the command.
    refuse_infinite(equation.frame, needed);
    equation.formula = formula_literal(equation.dependent, equation.regressors);
    return equation;
}

namespace {

// Gram–Schmidt, twice per column so the residual stays orthogonal in floating point.
std::vector<Eigen::Index> independent_by_projection(const Eigen::MatrixXd& x) {
    std::vector<Eigen::Index> kept;
    std::vector<Eigen::VectorXd> basis;  // orthonormal
    for (Eigen::Index j = 0; j < x.cols(); ++j) {
        Eigen::VectorXd v = x.col(j);
        const double length = v.norm();
        // Written as a negated comparison so that a NaN length is skipped along with a zero one;
        // either would spoil the basis for the columns after it.
        if (!(length > 0)) continue;
        for (int pass = 0; pass < 2; ++pass)
            for (const Eigen::VectorXd& q : basis) v -= q.dot(v) * q;
        const double rest = v.norm();
        // Judged against the column's own length, so its units do not matter. If column 2 is the
        // sum of columns 0 and 1, only rounding is left of it, far below 1e-7 of its length, and
        // it is dropped. Only kept columns enter the basis, so the first of two equal columns
        // survives.
        if (!(rest > 1e-7 * length)) continue;
        basis.push_back(v / rest);
        kept.push_back(j);
    }
    return kept;
}

}  // namespace

std::vector<Eigen::Index> independent_columns(const Eigen::MatrixXd& x) {
    // The common case first, in one pass: the Cholesky factor of the Gram matrix of the
    // columns scaled to unit length gives each column's relative part outside the span of the
    // ones before it. When every part is far above the cut-off all columns are kept; near it
    // the columns are projected one by one, so the decision never rests on squared rounding.
    const Eigen::Index k = x.cols();
    Eigen::MatrixXd gram(k, k);
    for (Eigen::Index a = 0; a < k; ++a)
        for (Eigen::Index c = a; c < k; ++c) gram(a, c) = gram(c, a) = x.col(a).dot(x.col(c));
    // A zero column has no unit length to scale to, because its inverse root would be infinite. It
    // clears this flag and goes to the projection, which leaves it out.
    bool clear = true;
    for (Eigen::Index j = 0; j < k && clear; ++j) clear = gram(j, j) > 0;
    if (clear) {
        const Eigen::VectorXd scale = gram.diagonal().cwiseSqrt().cwiseInverse();
        const Eigen::MatrixXd scaled = scale.asDiagonal() * gram * scale.asDiagonal();
        Eigen::LLT<Eigen::MatrixXd> llt(scaled);
        clear = llt.info() == Eigen::Success;
        if (clear) {
            const Eigen::MatrixXd l = llt.matrixL();
            // For unit columns with inner product 0.6 the second diagonal entry is sqrt(1 - 0.36)
            // = 0.8. The Gram matrix holds squares: a part of 1e-3 shows there as 1e-6, well above
            // double rounding, but a part of 1e-7 would show as 1e-14 and be close to lost in it.
            for (Eigen::Index j = 0; j < k && clear; ++j) clear = l(j, j) > 1e-3;
        }
    }
    if (clear) {
        std::vector<Eigen::Index> all(static_cast<size_t>(k));
        for (Eigen::Index j = 0; j < k; ++j) all[static_cast<size_t>(j)] = j;
        return all;
    }
    return independent_by_projection(x);
}

namespace {

// "note: am=1 omitted because of collinearity" for each factor term whose variable takes one
// value in the sample: the design has no column for it, its one level being the constant.
std::vector<std::string> constant_factor_notes(const Session& session, const Equation& equation) {
    std::vector<std::string> notes;
    const Frame& frame = equation.frame;
    if (frame.nrows() == 0) return notes;
    for (const std::string& word : equation.regressors) {
        // Interaction terms are passed over; only single variables are checked for having one
        // level.
        if (word.find('#') != std::string::npos) continue;
        const bool forced = word.starts_with("i.");
        const std::string name = forced ? word.substr(2) : word;
        if (!frame.has(name)) continue;
        const Kind kind = frame.column(name).kind();
        // Without the "i." prefix only text and bool columns count as factors. A numeric column
        // typed plainly is a continuous regressor, and if it is constant the collinearity check
        // drops it instead.
        if (!forced && kind != Kind::Object && kind != Kind::Bool) continue;
        const FactorLevels levels =
            categorical_levels(frame.column(name), name, RowList::every(frame.nrows()));
        if (levels.texts.size() != 1) continue;
        // Rebuilds the name the design would have given the level, so that the usual clean-up can
        // shorten it: i.am with the single level 1 becomes "C(am)[T.1]" and is shown as "am=1".
        const std::string raw = (forced ? "C(" + name + ")" : name) + "[T." + levels.texts[0] + "]";
        notes.push_back("note: " + clean_coefficient_name(raw, session) +
                        " omitted because of collinearity");
    }
    return notes;
}

}  // namespace

EquationDesign equation_design(const Session& session, const Equation& equation) {
    DesignMatrix design = build_design(equation.frame, equation.regressors);
    const std::vector<Eigen::Index> kept = independent_columns(design.matrix);
    EquationDesign out;
    // The notes keep a fixed order: repeated terms, then factors with one level, then the columns
    // dropped below in model order.
    out.notes = repeated_term_notes(design.repeated);
    for (std::string& note : constant_factor_notes(session, equation))
        out.notes.push_back(std::move(note));
    if (static_cast<Eigen::Index>(kept.size()) == design.matrix.cols()) {
        out.names = std::move(design.names);
        out.labels = std::move(design.labels);
        out.matrix = std::move(design.matrix);
        return out;
    }
    out.matrix.resize(design.matrix.rows(), static_cast<Eigen::Index>(kept.size()));
    size_t next = 0;
    for (Eigen::Index j = 0; j < design.matrix.cols(); ++j) {
        const std::string& label = design.labels[static_cast<size_t>(j)];
        // The kept indices ascend, so one cursor is enough. With columns 0 and 2 kept out of
        // three, column 1 does not match the cursor's 2 and gets a note, and column 2 then lands
        // in output column 1. Names, labels and matrix columns must grow together here, since
        // later code matches them by position.
        if (next < kept.size() && kept[next] == j) {
            out.matrix.col(static_cast<Eigen::Index>(next)) = design.matrix.col(j);
            out.names.push_back(design.names[static_cast<size_t>(j)]);
            out.labels.push_back(label);
            ++next;
        } else {
            out.notes.push_back("note: " + clean_coefficient_name(label, session) +
                                " omitted because of collinearity");
        }
    }
    return out;
}

std::string note_lines(const std::vector<std::string>& notes) {
    std::string out;
    for (const std::string& note : notes) out += note + "\n";
    return out;
}

void perfectly_predicted(const std::string& dependent) {
    throw StataError(dependent +
                     " is predicted perfectly by the regressors; the estimates do not exist");
}

void infinite_coefficient_error(const std::string& raw, const std::string& dependent,
                                const Session& session) {
    throw StataError(clean_coefficient_name(raw, session) + " predicts " + dependent +
                     " perfectly; the coefficient is infinite");
}

void refuse_separated(const Session& session, const Equation& equation,
                      const EquationDesign& design, const std::vector<int>& outcome, int levels) {
    const Eigen::MatrixXd& x = design.matrix;
    // True when the given rows lack at least one outcome level; it stops as soon as it has seen
    // them all. Codes index the vector directly, so they must lie between 0 and levels - 1. With
    // two levels, a cell whose rows are all 1 gives true.
    const OneSided lacks_an_outcome = [&](const std::vector<Eigen::Index>& rows) {
        std::vector<bool> seen(static_cast<size_t>(levels), false);
        int distinct = 0;
        for (Eigen::Index i : rows) {
            const auto code = static_cast<size_t>(outcome[static_cast<size_t>(i)]);
            if (!seen[code]) {
                seen[code] = true;
                if (++distinct == levels) return false;
            }
        }
        return true;
    };
    const auto cell = [&]() {
        return separated_cell(equation.frame, equation.regressors,
                              RowList::every(equation.frame.nrows()), x, false, lacks_an_outcome);
    };
    const std::optional<Separation> found = outcome_separation(x, outcome, levels);
    if (!found) {
        // Too large for the programme: only a level or cell without an outcome is named.
        if (const std::optional<std::string> name = cell())
            infinite_coefficient_error(*name, equation.dependent, session);
        return;
    }
    if (found->kind == SeparationKind::None) return;
    // This call throws, so the lines below deal only with separation that leaves some rows
    // unpredicted.
    if (found->kind == SeparationKind::Complete) perfectly_predicted(equation.dependent);
    if (const std::optional<std::string> name = cell())
        infinite_coefficient_error(*name, equation.dependent, session);
    // The remainder folds an index that runs over several blocks of coefficients back to a design
    // column: with 3 columns, index 4 means column 1.
    const Eigen::Index column = leading_column(x, found->direction) % x.cols();
    infinite_coefficient_error(design.labels[static_cast<size_t>(column)], equation.dependent,
                               session);
}

void require_numeric_outcome(const Equation& equation) {
    if (!reads_as_numbers(equation.frame.column(equation.dependent)))
        throw StataError(equation.dependent + " is not numeric");
}

Eigen::VectorXd outcome_values(const Equation& equation) {
    const std::vector<double> values = equation.frame.column(equation.dependent).to_doubles();
    // The map only views the local vector; the return type makes an owning copy before that vector
    // is destroyed.
    return Eigen::Map<const Eigen::VectorXd>(values.data(),
                                             static_cast<Eigen::Index>(values.size()));
}

}  // namespace quobel::estimation
