#pragma once
// A fitted likelihood model as the printing helpers read it: one entry per parameter in model
// order (the labels of the design builder, DesignMatrix::labels), with observed-information
// standard errors and normal-based tests and 95% intervals.

#include <Eigen/Dense>
#include <optional>
#include <string>
#include <vector>

namespace quobel::estimation {

struct FittedModel {
    std::vector<std::string> names;
    std::vector<double> params, bse, tvalues, pvalues, lower, upper;
    double nobs = 0;
    double llf = 0;
    double llnull = 0;
    double df_model = 0;  // for the likelihood-ratio test
    double llr() const { return 2 * (llf - llnull); }
    double llr_pvalue() const;
    double prsquared() const { return 1 - llf / llnull; }
};

// The table entries of parameters b with covariance v.
FittedModel fitted_model(std::vector<std::string> names, const Eigen::VectorXd& b,
                         const Eigen::MatrixXd& covariance);

}  // namespace quobel::estimation
