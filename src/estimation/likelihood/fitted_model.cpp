/*
 * Turns estimates and their covariance into table entries, matched to the names by position; the
 * caller must still set the sample size, both log likelihoods and the degrees of freedom, which
 * start at 0.
 */
#include "estimation/likelihood/fitted_model.h"

#include <cmath>

#include "estimation/distributions.h"

namespace quobel::estimation {

double FittedModel::llr_pvalue() const {
    return chi2_sf(llr(), df_model);
}

FittedModel fitted_model(std::vector<std::string> names, const Eigen::VectorXd& b,
                         const Eigen::MatrixXd& covariance) {
    FittedModel model;
    model.names = std::move(names);
    const double z975 = normal_quantile(0.975);
    for (Eigen::Index j = 0; j < b.size(); ++j) {
        const double se = std::sqrt(covariance(j, j));
        const double z = b[j] / se;
        model.params.push_back(b[j]);
        model.bse.push_back(se);
        model.tvalues.push_back(z);
        // Two-sided: z = -2 and z = 2 both give about 0.0455.
        model.pvalues.push_back(2 * normal_sf(std::abs(z)));
        model.lower.push_back(b[j] - z975 * se);
        model.upper.push_back(b[j] + z975 * se);
    }
    return model;
}

}  // namespace quobel::estimation
