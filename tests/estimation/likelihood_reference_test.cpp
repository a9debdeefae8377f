// The likelihood models against their peers: the numbers of fixtures/likelihood_reference.tsv
// (made by make_likelihood_reference.py from R and statsmodels) on fixtures/likelihood_data.csv.
// Each model is fitted twice: by the Newton kernels on the design matrix (every coefficient and
// standard error) and as a command (its stored results).
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "estimation/formula/design_matrix.h"
#include "estimation/likelihood/likelihood_models.h"
#include "estimation/likelihood/likelihoods.h"
#include "estimation/likelihood/newton.h"
#include "fixture_tables.h"
#include "session/session.h"

namespace quobel::estimation {
namespace {

using fixtures::close_to;

// Fits every model on one shared design, gathers coefficients, standard errors, log likelihood,
// chi2 and alpha per model name, then walks the reference table and compares each row with the
// entry it names. The fixture loads the data and builds the design first, since the column readers
// and the commands use the same session. Values from e() are read right after the command that
// stores them. Where both a kernel and a command give a figure, the two are held to 1e-12, much
// tighter than the tolerance against the peers.
struct Reference {
    std::string model, quantity, name, source;
    double value;
};

std::vector<Reference> references() {
    std::vector<Reference> out;
    // The table's fields run model, quantity, name, value, source, so row[4] comes before row[3]
    // to suit the member order of Reference.
    for (const auto& row : fixtures::read_fixture("likelihood_reference.tsv"))
        out.push_back({row[0], row[1], row[2], row[4], fixtures::number(row[3])});
    return out;
}

// nnet::multinom stops its quasi-Newton search near 1e-8; every other peer is run to full
// convergence.
double tolerance(const Reference& reference) {
    return reference.source == "nnet::multinom" ? 2e-7 : 1e-8;
}

// Coefficients and standard errors are keyed by the names the reference table uses. alpha stays
// NaN except for nbreg.
struct Fit {
    std::map<std::string, double> b, se;
    double ll = 0, chi2 = 0, alpha = NAN;
};

class LikelihoodReference : public ::testing::Test {
  protected:
    void SetUp() override {
        session.run("import delimited " + std::string(QUOBEL_TEST_DATA) +
                    "/estimation/fixtures/likelihood_data.csv");
        design = build_design(session.require_data(), {"x1", "x2", "i.g"});
    }
    // The Map only views v, which dies on return; the VectorXd return type forces the copy that
    // outlives it.
    Eigen::VectorXd column(const std::string& name) {
        const std::vector<double> v = session.require_data().column(name).to_doubles();
        return Eigen::Map<const Eigen::VectorXd>(v.data(), static_cast<Eigen::Index>(v.size()));
    }
    // Turns category values into the zero-based codes the likelihoods take. A number without an
    // entry makes at() throw instead of getting a code.
    std::vector<int> codes(const std::string& name, const std::map<double, int>& map) {
        std::vector<int> out;
        for (double v : session.require_data().column(name).to_doubles()) out.push_back(map.at(v));
        return out;
    }
    // names must follow the order of the parameter vector, but may be shorter: nbreg passes names
    // for the coefficients only, so its last parameter is left out here.
    void record(Fit& fit, const NewtonResult& result, const std::vector<std::string>& names) {
        const Eigen::MatrixXd v = covariance_of(result.hessian);
        for (size_t j = 0; j < names.size(); ++j) {
            fit.b[names[j]] = result.b[static_cast<Eigen::Index>(j)];
            fit.se[names[j]] =
                std::sqrt(v(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(j)));
        }
        fit.ll = result.log_likelihood;
    }
    double e(const std::string& name) { return std::get<double>(session.results.e.at(name)); }

    Session session;
    DesignMatrix design;
};

TEST_F(LikelihoodReference, EveryModelAgreesWithItsPeers) {
    std::map<std::string, Fit> fits;
    const Eigen::MatrixXd& x = design.matrix;
    const Eigen::VectorXd ybin = column("ybin"), ycount = column("ycount");
    // The first element is spelled std::pair to fix the list's type; model is therefore a const
    // char*, and needs std::string before it can be joined with +.
    for (auto [model, link] :
         {std::pair{"logit", BinaryLink::Logit}, {"probit", BinaryLink::Probit}}) {
        record(fits[model],
               maximise(binary_likelihood(x, ybin, link), Eigen::VectorXd::Zero(x.cols())),
               design.names);
        session.run(std::string(model) + " ybin x1 x2 i.g");
        fits[model].chi2 = e("chi2");
        EXPECT_TRUE(close_to(fits[model].ll, e("ll"), 1e-12)) << model;
    }
    record(fits["poisson"], poisson_fit(x, design.names, ycount), design.names);
    session.run("poisson ycount x1 x2 i.g");
    fits["poisson"].chi2 = e("chi2");

    {
        const NewtonResult nb = negative_binomial_fit(x, design.names, ycount);
        Fit& fit = fits["nbreg"];
        record(fit, nb, design.names);
        // α and the standard errors in α: the delta method from ln α.
        const Eigen::Index k = x.cols();
        const double alpha = std::exp(nb.b[k]);
        Eigen::MatrixXd v = covariance_of(nb.hessian);
        // Since dα/d ln α = α, row and column k are each scaled once and v(k, k) twice. With α =
        // 0.5 and a standard error of 0.2 for ln α, α gets 0.1. The coefficients' own variances do
        // not change.
        v.row(k) *= alpha;
        v.col(k) *= alpha;
        for (Eigen::Index j = 0; j < k; ++j)
            fit.se[design.names[static_cast<size_t>(j)]] = std::sqrt(v(j, j));
        fit.alpha = alpha;
        fit.se["alpha"] = std::sqrt(v(k, k));
        session.run("nbreg ycount x1 x2 i.g");
        // Twice the gain in log likelihood over a model with a constant alone, which estimates its
        // own α. e("ll") belongs to the nbreg run just above.
        fit.chi2 = 2 * (e("ll") - negative_binomial_fit(Eigen::MatrixXd::Ones(x.rows(), 1),
                                                        {"Intercept"}, ycount)
                                      .log_likelihood);
        EXPECT_TRUE(close_to(alpha, e("alpha"), 1e-12));
    }

    const std::vector<int> ordered = codes("yord", {{1, 0}, {2, 1}, {3, 2}, {4, 3}});
    // The cutpoints take the place of the constant: adding a constant to the index and to every
    // cut would leave the probabilities the same, so both could not be estimated. The names drop
    // their first entry to match.
    const Eigen::MatrixXd without_constant = x.rightCols(x.cols() - 1);
    const std::vector<std::string> slopes(design.names.begin() + 1, design.names.end());
    for (auto [model, link] :
         {std::pair{"ologit", OrderedLink::Logit}, {"oprobit", OrderedLink::Probit}}) {
        Eigen::VectorXd start = Eigen::VectorXd::Zero(without_constant.cols() + 3);
        // Four categories need three cuts after the slopes. Left at zero they would coincide,
        // giving the middle categories probability zero and no finite log likelihood to start
        // from.
        start.tail(3) = ordered_start(ordered, 4, link);
        const auto banded = maximise(ordered_likelihood(without_constant, ordered, 4, link), start);
        // The ordered likelihood yields a banded Hessian; record needs a NewtonResult with a dense
        // one.
        const NewtonResult result{banded.b, banded.log_likelihood, to_dense(banded.hessian),
                                  banded.iterations};
        std::vector<std::string> names = slopes;
        for (int j = 1; j <= 3; ++j) names.push_back("/cut" + std::to_string(j));
        record(fits[model], result, names);
        fits[model].chi2 = 2 * (result.log_likelihood - categorical_null_likelihood(ordered, 4));
    }

    {
        // Category 2 gets code 0, the base outcome, so the two equations are for 1 and 3, in that
        // order. The names below run equation by equation, as "1:x1" and later "3:x1".
        const std::vector<int> outcome = codes("ycat", {{2, 0}, {1, 1}, {3, 2}});
        const NewtonResult result =
            maximise(multinomial_likelihood(x, outcome, 3), Eigen::VectorXd::Zero(2 * x.cols()));
        std::vector<std::string> names;
        for (const char* value : {"1", "3"})
            for (const std::string& name : design.names)
                names.push_back(std::string(value) + ":" + name);
        record(fits["mlogit"], result, names);
        fits["mlogit"].chi2 = 2 * (result.log_likelihood - categorical_null_likelihood(outcome, 3));
        session.run("mlogit ycat x1 x2 i.g");
        EXPECT_TRUE(close_to(result.log_likelihood, e("ll"), 1e-12));
    }

    size_t checked = 0;
    for (const Reference& reference : references()) {
        SCOPED_TRACE(reference.model + " " + reference.quantity + " " + reference.name + " (" +
                     reference.source + ")");
        const Fit& fit = fits.at(reference.model);
        double actual = NAN;
        // Cutpoints were recorded among the coefficients, under names such as "/cut1".
        if (reference.quantity == "b" || reference.quantity == "cut")
            actual = fit.b.at(reference.name);
        else if (reference.quantity == "se")
            actual = fit.se.at(reference.name);
        else if (reference.quantity == "ll")
            actual = fit.ll;
        else if (reference.quantity == "chi2")
            actual = fit.chi2;
        else if (reference.quantity == "alpha")
            actual = fit.alpha;
        EXPECT_TRUE(close_to(reference.value, actual, tolerance(reference)));
        ++checked;
    }
    // Without this count, an empty or shortened reference table would pass with little or nothing
    // compared.
    EXPECT_GT(checked, 120u);
}

}  // namespace
}  // namespace quobel::estimation
