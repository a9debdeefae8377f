#pragma once
// logit, probit, poisson and nbreg, and the printing helpers the other likelihood models share.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "estimation/likelihood/fitted_model.h"
#include "estimation/likelihood/newton.h"

namespace quobel {
class Session;
struct Command;
}  // namespace quobel

namespace quobel::estimation {

using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

// "Number of obs", "LR chi2", "Prob > chi2" and "Pseudo R2".
HeaderPairs _likelihood_statistics(const FittedModel& model);

// The cleaned names and the print order: every position not named "_cons", then "_cons".
std::pair<std::vector<std::string>, std::vector<size_t>> _ordered_names(const Session& session,
                                                                        const FittedModel& model);

// Header block, an empty line and the coefficient table with z statistics; replaces the
// session's coefficient table with the printed rows. Names in `skip` are left out.
std::string _single_equation_table(Session& session, const FittedModel& model,
                                   const std::string& dependent, const std::string& title,
                                   const HeaderPairs& statistics,
                                   const std::set<std::string>& skip = {});

// The Poisson fit from 0.001 everywhere but the constant ("Intercept"), which starts at log ȳ.
NewtonResult poisson_fit(const Eigen::MatrixXd& x, const std::vector<std::string>& names,
                         const Eigen::VectorXd& y);
// The negative binomial fit in (β, ln α) from the Poisson estimates and a moment estimate of α.
NewtonResult negative_binomial_fit(const Eigen::MatrixXd& x, const std::vector<std::string>& names,
                                   const Eigen::VectorXd& y);

std::string do_logit(Session& session, const Command& command);
std::string do_probit(Session& session, const Command& command);
std::string do_poisson(Session& session, const Command& command);
std::string do_nbreg(Session& session, const Command& command);

}  // namespace quobel::estimation
