#pragma once
// The estimates behind a survey table of one or two categorical variables: cell shares, row and
// column shares, weighted counts and margins, each with its linearised standard error, on one
// design, and the Rao-Scott test of independence for a two-way table. Rows outside the
// subpopulation, or missing either value, stay in the design with no contribution.

#include <Eigen/Dense>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/column.h"
#include "frame/frame.h"
#include "survey/design.h"
#include "survey/rao_scott.h"

namespace quobel::survey {

// Matrices have one row per row level and one column per column level.
struct Tabulation {
    std::vector<Cell> row_levels;
    std::vector<Cell> column_levels;  // the single text "_all" for a one-way table
    Eigen::MatrixXd proportion;
    Eigen::MatrixXd proportion_se;
    Eigen::MatrixXd row_share;
    Eigen::MatrixXd row_share_se;
    Eigen::MatrixXd column_share;
    Eigen::MatrixXd column_share_se;
    Eigen::MatrixXd total;
    Eigen::MatrixXd total_se;
    Eigen::VectorXd row_margin;
    Eigen::VectorXd row_margin_se;
    Eigen::VectorXd column_margin;
    Eigen::VectorXd column_margin_se;
    int64_t degrees = 0;
    int64_t observations = 0;
    double population = 0.0;
    int64_t strata = 0;
    int64_t psus = 0;
    std::optional<RaoScottTest> test;
};

// The most cells a survey table is estimated with. The test of independence works on the
// covariance matrix of the cell shares, cells by cells: at 2,500 cells it is 50 MB.
inline constexpr int64_t MAX_SURVEY_TABLE_CELLS = 2'500;

// `column_variable` empty makes a one-way table; `subpopulation` empty means every row. Levels
// are the distinct values of the rows that enter the estimates, ascending. SurveyError "no
// observations left to tabulate" when no row enters; SurveyError "<name> mixes numbers and
// text, so its levels have no order" for a column whose values cannot be ordered. A table of
// more than MAX_SURVEY_TABLE_CELLS cells is refused before anything is estimated:
// "svy: tabulate a b would need N cells (R rows by C columns); it makes at most 2,500".
// The variances come from the weighted totals of the cells each sampling unit holds, so work
// and memory grow with the rows, and with cells by cells for the test.
Tabulation estimate_tabulation(const Frame& df, const SurveyDesign& design,
                               const std::string& row_variable,
                               const std::string& column_variable = "",
                               const std::vector<uint8_t>& subpopulation = {});

}  // namespace quobel::survey
