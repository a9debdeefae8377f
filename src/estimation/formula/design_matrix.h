#pragma once
// The design matrix of a model, built from the parsed terms of factor-variable notation (never
// from formula text, so a column named "a+b" is one variable). Columns, their order, coding and
// names follow the formula library the models are checked against:
// - an "Intercept" column first; i. variables, text columns and true/false columns are
//   categorical, other numeric columns numeric; a numeric variable repeated in an interaction
//   multiplies (c.x#c.x is x squared, named "x:x");
// - terms are grouped by their numeric factors (the group without any first, the others in the
//   order met), and within a group ordered by their number of factors;
// - a categorical factor is coded by treatment contrasts against its lowest level
//   ("C(sex)[T.2]") or, where an interaction needs it to avoid redundancy, in full rank
//   ("C(sex)[1]"); levels are the distinct values sorted (false before true);
// - within an interaction the first factor varies fastest; parts are joined with ":".
// Beside its name each column has a label, in the same grammar, naming what its coefficient
// measures: the name, except where a term's columns leave out one of its factors in a part that
// is no term of the model (the interaction i.cyl#i.am alone codes am as "C(am)[T.1]"). That
// coefficient is the cell with the left-out factor at its base level, so the label adds the
// factor there: "C(cyl)[4]:C(am)[T.1]". (Beside i.am the same column is the term am.)

#include <Eigen/Dense>
#include <memory>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace quobel::estimation {

// The term word a column comes from, for the intercept.
inline constexpr size_t kNoWord = static_cast<size_t>(-1);

struct DesignMatrix {
    std::vector<std::string> names;
    std::vector<std::string> labels;    // per column, what its coefficient is shown as
    std::vector<size_t> words;          // per column, the position of its term word, or kNoWord
    Eigen::MatrixXd matrix;             // one row per row used, one column per name
    std::vector<std::string> repeated;  // term words that add nothing the model does not hold
};

// The rows a design is built over: positions in the frame (the caller keeps the list alive), or
// every row of it.
struct RowList {
    const std::vector<size_t>* list = nullptr;
    size_t count = 0;
    static RowList of(const std::vector<size_t>& rows) { return {&rows, rows.size()}; }
    static RowList every(size_t n) { return {nullptr, n}; }
    size_t size() const { return count; }
    size_t operator[](size_t i) const { return list ? (*list)[i] : i; }
};

// A design planned over its rows (terms read, codings chosen, levels counted, size checked),
// whose rows are filled on demand, a block at a time, so a fit that needs the design's values
// more than once need not keep a copy of them. The frame and the row list must outlive it.
class DesignPlan {
  public:
    DesignPlan(const Frame& frame, const std::vector<std::string>& terms, RowList rows);
    ~DesignPlan();
    DesignPlan(const DesignPlan&) = delete;
    DesignPlan& operator=(const DesignPlan&) = delete;

    const std::vector<std::string>& names() const;
    const std::vector<std::string>& labels() const;  // per column, as DesignMatrix::labels
    const std::vector<size_t>& words() const;        // per column, as DesignMatrix::words
    const std::vector<std::string>& repeated() const;
    Eigen::Index rows() const;
    Eigen::Index cols() const;
    // Rows [first, first + count) of the design into the first `count` rows of `out`.
    void fill(Eigen::Index first, Eigen::Index count, Eigen::Ref<Eigen::MatrixXd> out) const;
    DesignMatrix matrix() const;

  private:
    class Plan;
    std::unique_ptr<Plan> plan_;
};

// The levels of a variable taken as categorical, over the rows used: the distinct values sorted
// (false before true), as the coefficient names show them ("2", "2.5", "north", "True"), and
// each row's level. The rows must hold no missing value.
struct FactorLevels {
    std::vector<std::string> texts;
    std::vector<size_t> codes;  // per row used
};
FactorLevels categorical_levels(const Column& column, const std::string& variable, RowList rows);

// Over every row of the frame, or over the rows given (positions in the frame). The variables
// must be columns of the frame with no missing value in the rows used (callers check and drop
// rows first). StataError for terms check_factor_terms refuses, a variable whose kind a model
// cannot use or c. on a text variable, and a design too large for the machine's memory ("i.id
// has 20,000 levels: the design would need 160 GB"), checked before its columns are allocated.
DesignMatrix build_design(const Frame& frame, const std::vector<std::string>& terms);
DesignMatrix build_design(const Frame& frame, const std::vector<std::string>& terms,
                          const std::vector<size_t>& rows);

}  // namespace quobel::estimation
