#include "estimation/likelihood/separation.h"

#include <cmath>

namespace quobel::estimation {

std::vector<double> column_spreads(const Eigen::MatrixXd& x) {
    std::vector<double> spreads(static_cast<size_t>(x.cols()), 0.0);
    if (x.rows() == 0) return spreads;
    for (Eigen::Index j = 0; j < x.cols(); ++j)
        spreads[static_cast<size_t>(j)] = x.col(j).maxCoeff() - x.col(j).minCoeff();
    return spreads;
}

std::optional<Eigen::Index> infinite_coefficient(const Eigen::VectorXd& b,
                                                 const Eigen::MatrixXd& information,
                                                 const std::vector<double>& spreads, double bound) {
    const Eigen::Index k = b.size();
    Eigen::VectorXd se = Eigen::VectorXd::Constant(k, INFINITY);
    if (information.allFinite()) {
        const Eigen::LLT<Eigen::MatrixXd> llt(information);
        if (llt.info() == Eigen::Success)
            se = llt.solve(Eigen::MatrixXd::Identity(k, k)).diagonal().cwiseMax(0.0).cwiseSqrt();
    }
    std::optional<Eigen::Index> furthest;
    double largest = 0;
    for (Eigen::Index j = 0; j < k; ++j) {
        const double spread = spreads[static_cast<size_t>(j)];
        const double size = std::abs(b[j]) * spread;
        if (!(size > bound) || !(se[j] * spread > bound)) continue;
        if (size > largest) {
            largest = size;
            furthest = j;
        }
    }
    return furthest;
}

}  // namespace quobel::estimation
