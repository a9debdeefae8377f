#pragma once
// The Cox proportional hazards model: the log partial likelihood with Breslow's or Efron's
// treatment of tied failure times, its score and information, and the Newton fit from zero.

#include <Eigen/Dense>
#include <functional>
#include <span>

namespace quobel::survival {

enum class Ties { Breslow, Efron };

struct CoxEvaluation {
    double loglik = 0.0;
    Eigen::VectorXd score;
    Eigen::MatrixXd information;  // minus the Hessian
};

// The data in ascending order of time, once, for every evaluation.
class CoxData {
  public:
    // time and event (1 failure, 0 censored) of each row of x.
    CoxData(std::span<const double> time, std::span<const int64_t> event, const Eigen::MatrixXd& x);

    // The log partial likelihood at beta, with its score and information when asked.
    CoxEvaluation evaluate(const Eigen::VectorXd& beta, Ties ties, bool derivatives = true) const;
    Eigen::Index columns() const { return x_.cols(); }

  private:
    std::vector<double> time_;
    std::vector<uint8_t> event_;
    // Rows in ascending order of time, each row contiguous.
    Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> x_;
};

struct CoxFit {
    Eigen::VectorXd beta;
    Eigen::MatrixXd information;  // at beta
    Eigen::MatrixXd covariance;   // the inverse information at beta
    double loglik = 0.0;
    double loglik_null = 0.0;  // at beta = 0
    int iterations = 0;
};

// Newton's method from zero, halving a step that lowers the likelihood, until every change that
// Newton's step asks for is at most 1e-8 (at most 100 iterations). StataError "the model did not
// converge" otherwise, or when the information is singular at the end; `before_failure`, when
// given, sees the last estimates and their information first and may throw to say why.
using CoxFailureCheck =
    std::function<void(const Eigen::VectorXd& beta, const Eigen::MatrixXd& information)>;
CoxFit fit_cox(const CoxData& data, Ties ties, const CoxFailureCheck& before_failure = {});

}  // namespace quobel::survival
