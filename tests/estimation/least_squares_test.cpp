// The least-squares kernel on the NIST StRD linear sets (data and certified values from
// ../shared/testdata/nist): coefficients, standard errors, residual SD and R-squared to at least
// 9 significant digits, 7 on Filip (absolute error where the certified value is 0), and the sets
// with a constant through the regress command, Filip kept full rank.
#include <gtest/gtest.h>

#include <cmath>

#include "data/numeric_values.h"
#include "estimation/coef_table.h"
#include "estimation/distributions.h"
#include "estimation/least_squares.h"
#include "io/csv/csv_read.h"
#include "io/json/json_table.h"
#include "session/session.h"

namespace quobel::estimation {
namespace {

// Ends in a slash because file names are appended to it directly.
const std::string kNist = std::string(QUOBEL_SOURCE_DIR) + "/../shared/testdata/nist/";

// The certified file may hold a number as a float, an integer or a string; the string form is
// parsed here, so callers need not know which one was used.
double number_of(const io::json::Value& value) {
    if (value.is_float()) return std::get<double>(value.data);
    if (value.is_int()) return double(std::get<int64_t>(value.data));
    return std::stod(value.string());
}

// Searches the members in order and returns a reference into the object, which must therefore
// outlive the result. A missing key throws, so a misspelt name cannot pass as a default value.
const io::json::Value& member(const io::json::Value& object, const std::string& key) {
    for (const auto& m : object.object())
        if (m.key == key) return m.value;
    throw std::out_of_range(key);
}

// The number of correct significant digits NIST asks for: 7 on Filip, 9 on every other set.
double digits_for(const std::string& set) {
    return set == "Filip" ? 7.0 : 9.0;
}

// Measures agreement as the negative base-10 logarithm of the relative error, roughly the number
// of matching digits. For a certified 100 and a computed 100.00000001 the relative error is 1e-10,
// which gives about 10 and passes a demand for 9.
void expect_digits(double ours, double certified, const std::string& what, double digits = 9.0) {
    // A relative error would divide by zero here, so the computed value itself must lie within 10
    // to the power of minus digits, 1e-9 by default.
    if (certified == 0) {
        EXPECT_LE(std::abs(ours), std::pow(10.0, -digits)) << what;
        return;
    }
    // Exact agreement makes the logarithm minus infinity and the result plus infinity, which
    // passes; a NaN fails the comparison.
    const double lre = -std::log10(std::abs(ours - certified) / std::abs(certified));
    EXPECT_GE(lre, digits) << what << ": " << ours << " vs " << certified;
}

TEST(LeastSquares, NistLinearSetsToTheirDigits) {
    const io::json::Value certified = io::json::load(kNist + "certified.json");
    for (const std::string name : {"Norris", "Pontius", "NoInt1", "NoInt2", "Wampler1", "Wampler2",
                                   "Wampler3", "Wampler4", "Wampler5", "Filip"}) {
        const double digits = digits_for(name);
        const io::json::Value& set = member(certified, name);
        const Frame data = io::csv::read_csv(kNist + name + ".csv");
        const std::vector<double> x = data::coerced_numbers(data.column("x"));
        const std::vector<double> y = data::coerced_numbers(data.column("y"));
        const auto& terms = member(set, "terms").array();
        const auto n = Eigen::Index(x.size());
        Eigen::MatrixXd design(n, Eigen::Index(terms.size()));
        Eigen::VectorXd response(n);
        bool constant = false;
        for (Eigen::Index i = 0; i < n; ++i) {
            response(i) = y[size_t(i)];
            for (size_t t = 0; t < terms.size(); ++t) {
                const std::string& term = terms[t].string();
                // The term "1" is the constant and "x" the first power. Other terms carry their
                // exponent from the third character on.
                const int power = term == "1" ? 0 : term == "x" ? 1 : std::stoi(term.substr(2));
                constant = constant || power == 0;
                // std::pow with exponent 0 returns 1 for any x, so the constant column needs no
                // case of its own.
                design(i, Eigen::Index(t)) = std::pow(x[size_t(i)], power);
            }
        }
        const LeastSquaresFit fit = weighted_least_squares(design, response);
        // Fatal, because the loop below pairs coefficient t with term t, which holds just when no
        // column was dropped.
        ASSERT_EQ(fit.kept.size(), terms.size()) << name;
        const double p = double(terms.size());
        const double ssr = fit.residuals.squaredNorm();
        // The residual variance divides by the observations less the number of coefficients, and
        // it scales the diagonal of the inverse into squared standard errors below.
        const double sigma2 = ssr / (double(n) - p);
        // A model without a constant measures its total sum of squares about zero instead of the
        // mean, and R-squared must follow the same convention to match the certified value.
        const double mean = constant ? response.mean() : 0.0;
        const double tss = (response.array() - mean).square().sum();
        for (size_t t = 0; t < terms.size(); ++t) {
            expect_digits(fit.b(Eigen::Index(t)), number_of(member(set, "estimates").array()[t]),
                          name + " b" + std::to_string(t), digits);
            expect_digits(std::sqrt(sigma2 * fit.xtwx_inverse(Eigen::Index(t), Eigen::Index(t))),
                          number_of(member(set, "std_errors").array()[t]),
                          name + " se" + std::to_string(t), digits);
        }
        expect_digits(std::sqrt(sigma2), number_of(member(set, "residual_sd")), name + " sd",
                      digits);
        expect_digits(1 - ssr / tss, number_of(member(set, "r_squared")), name + " r2", digits);
    }
}

// The rank decision: which columns of [1, a, b] are kept, for b made from a in several ways.
TEST(LeastSquares, RankIsDecidedOnCentredColumns) {
    const Eigen::Index n = 12;
    Eigen::VectorXd a(n), noise(n), y(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        a(i) = 2000.0 + double(i);             // a high mean beside a small spread
        // Cycles through whole numbers from -2 to 2, so the data are the same on each run and need
        // no random generator.
        noise(i) = double((i * 7) % 5) - 2.0;  // a pattern of its own
        y(i) = double((i * 5) % 7);
    }
    // The flag says whether b survives beside the constant and a; the expected number of kept
    // columns is 3 if so and 2 if not.
    struct Case {
        const char* what;
        Eigen::VectorXd b;
        bool kept;
    };
    // Near 2000 neighbouring doubles lie about 2.3e-13 apart. Noise of 1e-10 is thus a few hundred
    // such steps and counts as rounding, while 1e-7 is a real difference. The pattern scaled by
    // 1e300 has squares beyond the range of a double, yet must be kept.
    const std::vector<Case> cases = {
        {"a repeated", a, false},
        {"a doubled", 2 * a, false},
        {"a shifted", a.array() + 3.0, false},
        {"a constant", Eigen::VectorXd::Constant(n, 7.5), false},
        {"a squared", a.array().square(), true},
        {"a cubed", a.array().cube(), true},
        {"a with 1e-7 of noise", a + 1e-7 * noise, true},
        {"a with 1e-10 of noise, a few hundred units of rounding", a + 1e-10 * noise, false},
        {"a with 1e-16 of noise, rounding only", a + 1e-16 * a.cwiseProduct(noise), false},
        {"a pattern scaled by 1e300", 1e300 * noise, true},
    };
    for (const Case& c : cases) {
        Eigen::MatrixXd x(n, 3);
        x << Eigen::VectorXd::Ones(n), a, c.b;
        // Weights must not change the decision for these columns, so each case is run both ways.
        for (const bool weighted : {false, true}) {
            // Left empty in the unweighted pass, which stands for no weights.
            Eigen::VectorXd w;
            if (weighted) w = Eigen::VectorXd::LinSpaced(n, 0.5, 3.0);
            const LeastSquaresFit fit = weighted_least_squares(x, y, w);
            EXPECT_EQ(fit.kept.size(), c.kept ? 3u : 2u)
                << c.what << (weighted ? ", weighted" : "");
        }
    }
    // Indicators of every level beside the constant: the last is dropped.
    Eigen::MatrixXd trap(n, 4);
    // The three indicators add up to the constant column, so one of the four columns is redundant.
    for (Eigen::Index i = 0; i < n; ++i) trap.row(i) << 1.0, i % 3 == 0, i % 3 == 1, i % 3 == 2;
    EXPECT_EQ(weighted_least_squares(trap, y).dropped, (std::vector<Eigen::Index>{3}));
}

TEST(LeastSquares, CollinearColumnsAreDroppedLaterFirst) {
    Eigen::MatrixXd x(5, 4);
    // Filled row by row, the third column (2, 4, 6, 8, 10) is twice the second, while the fourth
    // is independent of the rest.
    x << 1, 1, 2, 3, 1, 2, 4, 1, 1, 3, 6, 4, 1, 4, 8, 1, 1, 5, 10, 5;
    Eigen::VectorXd y(5);
    y << 1, 3, 2, 5, 4;
    const LeastSquaresFit fit = weighted_least_squares(x, y);
    // Kept and dropped hold positions in the matrix passed in, so the last column is still 3 after
    // column 2 has gone.
    EXPECT_EQ(fit.kept, (std::vector<Eigen::Index>{0, 1, 3}));
    EXPECT_EQ(fit.dropped, (std::vector<Eigen::Index>{2}));
    // Weights scale rows: the same fit as the rows repeated by their weights.
    Eigen::VectorXd w(5);
    w << 1, 2, 1, 1, 3;
    const LeastSquaresFit weighted = weighted_least_squares(x.leftCols(2), y, w);
    // The weights 1, 2, 1, 1, 3 add up to 8, the number of rows needed here; changing them means
    // changing both sizes.
    Eigen::MatrixXd repeated(8, 2);
    Eigen::VectorXd ry(8);
    int row = 0;
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < int(w(i)); ++c) {
            repeated.row(row) = x.row(i).leftCols(2);
            // The row counter moves on here, after both the matrix row and the response were
            // written. Observation 1 fills rows 1 and 2, and observation 4 fills rows 5 to 7.
            ry(row++) = y(i);
        }
    const LeastSquaresFit plain = weighted_least_squares(repeated, ry);
    EXPECT_NEAR(weighted.b(1), plain.b(1), 1e-13);
    EXPECT_NEAR(weighted.xtwx_inverse(1, 1), plain.xtwx_inverse(1, 1), 1e-13);
}

}  // namespace
}  // namespace quobel::estimation

namespace quobel::estimation {
namespace {

// The sets with a constant through the regress command: powers as c.x#c.x terms, and Filip's
// as generated columns x2 ... x10 (the way its users type it).
TEST(LeastSquares, NistSetsThroughRegress) {
    const io::json::Value certified = io::json::load(kNist + "certified.json");
    for (const std::string name : {"Norris", "Pontius", "Wampler1", "Wampler2", "Wampler3",
                                   "Wampler4", "Wampler5", "Filip"}) {
        const io::json::Value& set = member(certified, name);
        const size_t terms = member(set, "terms").array().size();
        const double digits = digits_for(name);
        // A new session for each set keeps data, generated columns and results of the previous set
        // out of this one.
        Session session;
        session.run("use \"" + kNist + name + ".csv\"");
        // The first power is already in the line and the constant is added by the command, so the
        // loop starts at 2 and stops before the number of terms. With four terms the line ends as
        // regress y x c.x#c.x c.x#c.x#c.x.
        std::string line = "regress y x";
        std::string power = "c.x";
        for (size_t p = 2; p < terms; ++p) {
            // Grows on each pass, so at power p it holds p factors.
            power += "#c.x";
            if (name == "Filip") {
                session.run("generate x" + std::to_string(p) + " = x^" + std::to_string(p));
                line += " x" + std::to_string(p);
            } else {
                line += " " + power;
            }
        }
        session.run(line);
        const auto& table = session.coef_table->terms;
        // A dropped power would shift the pairing of table rows with certified values, so the
        // count is checked before they are compared.
        ASSERT_EQ(table.size(), terms) << name;
        const double df_r = std::get<double>(session.results.e.at("df_r"));
        // The 0.975 quantile belongs to a two-sided 95% interval, the level that the standard
        // error check below assumes for the table.
        const double t = t_quantile(0.975, df_r);
        for (size_t i = 0; i < terms; ++i) {
            // The table lists the powers in order and the constant last.
            const size_t c = i + 1 < terms ? i + 1 : 0;
            expect_digits(table[i].b, number_of(member(set, "estimates").array()[c]),
                          name + " b" + std::to_string(c), digits);
            // The standard error is recovered from the interval: its ends lie t standard errors
            // either side of the estimate, so the width divided by 2t gives it back.
            expect_digits((table[i].hi - table[i].lo) / (2 * t),
                          number_of(member(set, "std_errors").array()[c]),
                          name + " se" + std::to_string(c), digits);
        }
        expect_digits(std::get<double>(session.results.e.at("rmse")),
                      number_of(member(set, "residual_sd")), name + " rmse", digits);
        expect_digits(std::get<double>(session.results.e.at("r2")),
                      number_of(member(set, "r_squared")), name + " r2", digits);
        // Full rank: N - p residual degrees of freedom.
        EXPECT_EQ(std::get<double>(session.results.e.at("df_r")),
                  number_of(member(set, "observations")) - double(terms))
            << name;
    }
}

}  // namespace
}  // namespace quobel::estimation
