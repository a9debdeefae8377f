#include "estimation/likelihood/separation.h"

#include <ClpSimplex.hpp>
#include <CoinFinite.hpp>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace quobel::estimation {

namespace {

// Each direction coefficient is bounded in units where every column's largest absolute value
// is 1, so that the programme has an optimum; a row that can be pushed to either side is pushed
// by at least 1 within these bounds unless its margin is below 1e-4 of the columns' scale.
constexpr double kDirectionBound = 1e4;
// A row's score along the direction counts as on its own side when it is above this share of
// the sizes of the products it sums, and as on the wrong side below minus kWrongSide of them.
constexpr double kOwnSide = 1e-7;
constexpr double kWrongSide = 1e-9;

// The largest absolute value of each column (1 for a column of zeros, which takes no part).
Eigen::VectorXd column_scales(const Eigen::MatrixXd& x) {
    Eigen::VectorXd scale(x.cols());
    for (Eigen::Index j = 0; j < x.cols(); ++j) {
        const double largest = x.rows() ? x.col(j).cwiseAbs().maxCoeff() : 0.0;
        scale[j] = largest > 0 ? largest : 1.0;
    }
    return scale;
}

// A programme in CLP's column-major form, built one constraint row at a time.
class Programme {
  public:
    explicit Programme(int columns) : entries_(static_cast<size_t>(columns)) {
        lower_.assign(static_cast<size_t>(columns), -kDirectionBound);
        upper_.assign(static_cast<size_t>(columns), kDirectionBound);
        objective_.assign(static_cast<size_t>(columns), 0.0);
    }
    void free_column(int column) {
        lower_[static_cast<size_t>(column)] = -COIN_DBL_MAX;
        upper_[static_cast<size_t>(column)] = COIN_DBL_MAX;
    }
    void bound_column(int column, double low, double high) {
        lower_[static_cast<size_t>(column)] = low;
        upper_[static_cast<size_t>(column)] = high;
    }
    void fix_column(int column) {
        lower_[static_cast<size_t>(column)] = upper_[static_cast<size_t>(column)] = 0.0;
    }
    // A new row with the bounds given; returns its index.
    int add_row(double low, double high) {
        row_lower_.push_back(low);
        row_upper_.push_back(high);
        return static_cast<int>(row_lower_.size()) - 1;
    }
    void add(int row, int column, double value) {
        if (value != 0) entries_[static_cast<size_t>(column)].emplace_back(row, value);
    }
    // Maximised: CLP minimises, so the objective is stored negated.
    void gain(int column, double value) { objective_[static_cast<size_t>(column)] -= value; }

    // The optimal direction's first `count` columns, or nothing when no optimum was proven.
    std::optional<Eigen::VectorXd> solve(Eigen::Index count) const {
        std::vector<CoinBigIndex> starts{0};
        std::vector<int> rows;
        std::vector<double> elements;
        for (const auto& column : entries_) {
            for (const auto& [row, value] : column) {
                rows.push_back(row);
                elements.push_back(value);
            }
            starts.push_back(static_cast<CoinBigIndex>(rows.size()));
        }
        ClpSimplex model;
        model.setLogLevel(0);
        model.setPrimalTolerance(1e-9);
        model.setDualTolerance(1e-9);
        model.loadProblem(static_cast<int>(entries_.size()), static_cast<int>(row_lower_.size()),
                          starts.data(), rows.data(), elements.data(), lower_.data(), upper_.data(),
                          objective_.data(), row_lower_.data(), row_upper_.data());
        model.dual();
        if (!model.isProvenOptimal()) return std::nullopt;
        const double* solution = model.primalColumnSolution();
        // The solver's rounding below a billionth of the largest coefficient is cleared.
        Eigen::VectorXd d(count);
        for (Eigen::Index j = 0; j < count; ++j) d[j] = solution[j];
        const double largest = count ? d.cwiseAbs().maxCoeff() : 0.0;
        for (Eigen::Index j = 0; j < count; ++j)
            if (std::abs(d[j]) <= 1e-9 * largest) d[j] = 0;
        return d;
    }

  private:
    std::vector<std::vector<std::pair<int, double>>> entries_;
    std::vector<double> lower_, upper_, objective_, row_lower_, row_upper_;
};

// Where a score stands: on its own side, on the wrong side, or level (within rounding).
// `size` is the sum of the sizes of the products the score adds up, `reach` the largest
// coefficient of the direction (in the scaled units, where no value exceeds 1).
enum class Side { Own, Wrong, Level };
Side side_of(double score, double size, double reach) {
    const double scale = size + reach;
    if (score > kOwnSide * scale) return Side::Own;
    if (score < -kWrongSide * scale) return Side::Wrong;
    return Side::Level;
}

// The distinct rows of (outcome, x) with their counts, in a stable order.
struct DistinctRows {
    std::vector<Eigen::Index> first;  // a representative row of each
    std::vector<double> count;
};
DistinctRows distinct_rows(const Eigen::MatrixXd& x, const std::vector<int>& outcome) {
    std::vector<Eigen::Index> order(static_cast<size_t>(x.rows()));
    std::iota(order.begin(), order.end(), Eigen::Index{0});
    const auto less = [&](Eigen::Index a, Eigen::Index b) {
        if (outcome[static_cast<size_t>(a)] != outcome[static_cast<size_t>(b)])
            return outcome[static_cast<size_t>(a)] < outcome[static_cast<size_t>(b)];
        for (Eigen::Index j = 0; j < x.cols(); ++j)
            if (x(a, j) != x(b, j)) return x(a, j) < x(b, j);
        return false;
    };
    std::stable_sort(order.begin(), order.end(), less);
    DistinctRows out;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && !less(order[i - 1], order[i])) {
            out.count.back() += 1;
            continue;
        }
        out.first.push_back(order[i]);
        out.count.push_back(1);
    }
    return out;
}

}  // namespace

std::optional<Separation> outcome_separation(const Eigen::MatrixXd& x,
                                             const std::vector<int>& outcome, int levels) {
    const Eigen::Index k = x.cols();
    const int equations = levels - 1;
    if (equations < 1 || k == 0) return Separation{};
    const DistinctRows distinct = distinct_rows(x, outcome);
    const double elements =
        static_cast<double>(distinct.first.size()) * equations * 2.0 * static_cast<double>(k);
    if (elements > kMaxSeparationElements) return std::nullopt;
    const Eigen::VectorXd scale = column_scales(x);

    // Variable e·k + j is coefficient j of the equation of outcome e + 1 (the base's are 0);
    // then one variable t in [0, 1] per constraint. For a row of outcome m and each other
    // outcome l: x'(d_m - d_l) >= t, and the sum of the t (each as often as its row occurs) is
    // maximised. Every row the data let lie strictly on its own side reaches t = 1.
    const auto constraints = static_cast<Eigen::Index>(distinct.first.size()) * equations;
    Programme programme(static_cast<int>(k * equations + constraints));
    for (Eigen::Index j = 0; j < k; ++j)
        if (x.rows() && x.col(j).cwiseAbs().maxCoeff() == 0)
            for (int e = 0; e < equations; ++e) programme.fix_column(static_cast<int>(e * k + j));
    int slack = static_cast<int>(k * equations);
    for (size_t r = 0; r < distinct.first.size(); ++r) {
        const Eigen::Index i = distinct.first[r];
        const int own = outcome[static_cast<size_t>(i)];
        for (int other = 0; other < levels; ++other) {
            if (other == own) continue;
            const int row = programme.add_row(0.0, COIN_DBL_MAX);
            programme.bound_column(slack, 0.0, 1.0);
            programme.add(row, slack, -1.0);
            programme.gain(slack, distinct.count[r]);
            ++slack;
            for (Eigen::Index j = 0; j < k; ++j) {
                const double value = x(i, j) / scale[j];
                if (own > 0) programme.add(row, static_cast<int>((own - 1) * k + j), value);
                if (other > 0) programme.add(row, static_cast<int>((other - 1) * k + j), -value);
            }
        }
    }
    const std::optional<Eigen::VectorXd> found = programme.solve(k * equations);
    if (!found) return std::nullopt;

    // The direction as found, judged again in double precision on every row.
    const Eigen::VectorXd& d = *found;
    const double reach = d.cwiseAbs().maxCoeff();
    if (!(reach > 0)) return Separation{};
    bool any_own = false, all_own = true;
    for (Eigen::Index i = 0; i < x.rows(); ++i) {
        const int own = outcome[static_cast<size_t>(i)];
        for (int other = 0; other < levels; ++other) {
            if (other == own) continue;
            double score = 0, size = 0;
            for (Eigen::Index j = 0; j < k; ++j) {
                const double value = x(i, j) / scale[j];
                const double gap = (own > 0 ? d[(own - 1) * k + j] : 0.0) -
                                   (other > 0 ? d[(other - 1) * k + j] : 0.0);
                score += value * gap;
                size += std::abs(value * gap);
            }
            switch (side_of(score, size, reach)) {
                case Side::Wrong:
                    return Separation{};
                case Side::Own:
                    any_own = true;
                    break;
                case Side::Level:
                    all_own = false;
                    break;
            }
        }
    }
    if (!any_own) return Separation{};
    Separation out;
    out.kind = all_own ? SeparationKind::Complete : SeparationKind::Quasi;
    out.direction.resize(k * equations);
    for (Eigen::Index v = 0; v < k * equations; ++v) out.direction[v] = d[v] / scale[v % k];
    return out;
}

std::optional<Separation> monotone_likelihood(std::span<const double> time,
                                              std::span<const int64_t> event,
                                              const Eigen::MatrixXd& x) {
    const Eigen::Index n = x.rows(), k = x.cols();
    if (n == 0 || k == 0) return Separation{};
    const double elements = static_cast<double>(n) * (2.0 * static_cast<double>(k) + 4.0);
    if (elements > kMaxSeparationElements) return std::nullopt;
    std::vector<Eigen::Index> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), Eigen::Index{0});
    std::stable_sort(order.begin(), order.end(), [&](Eigen::Index a, Eigen::Index b) {
        return time[static_cast<size_t>(a)] < time[static_cast<size_t>(b)];
    });
    const Eigen::VectorXd scale = column_scales(x);
    // first[p]: the first sorted position with the time of position p (the start of its risk
    // set).
    std::vector<size_t> first(order.size());
    for (size_t p = 0; p < order.size(); ++p)
        first[p] =
            p > 0 && time[static_cast<size_t>(order[p])] == time[static_cast<size_t>(order[p - 1])]
                ? first[p - 1]
                : p;
    // Suffix sums of the scaled rows, for the objective: the sum over failures i and everyone l
    // at risk at i's time of x_i'd - x_l'd.
    Eigen::MatrixXd suffix = Eigen::MatrixXd::Zero(n + 1, k);
    for (Eigen::Index p = n - 1; p >= 0; --p)
        suffix.row(p) = suffix.row(p + 1) +
                        x.row(order[static_cast<size_t>(p)]).cwiseQuotient(scale.transpose());
    Eigen::VectorXd objective = Eigen::VectorXd::Zero(k);
    for (size_t p = 0; p < order.size(); ++p) {
        if (event[static_cast<size_t>(order[p])] == 0) continue;
        const auto q = static_cast<Eigen::Index>(first[p]);
        const double at_risk = static_cast<double>(n - q);
        objective += at_risk * x.row(order[p]).cwiseQuotient(scale.transpose()).transpose() -
                     suffix.row(q).transpose();
    }
    const double largest = objective.cwiseAbs().maxCoeff();
    if (!(largest > 0)) return Separation{};

    // Columns: d (k), then s_p, an upper bound on the scores of positions p and after.
    Programme programme(static_cast<int>(k + n));
    const auto s = [k](size_t p) { return static_cast<int>(k + static_cast<Eigen::Index>(p)); };
    for (size_t p = 0; p < order.size(); ++p) programme.free_column(s(p));
    for (Eigen::Index j = 0; j < k; ++j) {
        programme.gain(static_cast<int>(j), objective[j] / largest);
        if (x.col(j).cwiseAbs().maxCoeff() == 0) programme.fix_column(static_cast<int>(j));
    }
    for (size_t p = 0; p < order.size(); ++p) {
        const int row = programme.add_row(0.0, COIN_DBL_MAX);  // s_p - x_p'd >= 0
        programme.add(row, s(p), 1.0);
        for (Eigen::Index j = 0; j < k; ++j)
            programme.add(row, static_cast<int>(j), -x(order[p], j) / scale[j]);
        if (p + 1 < order.size()) {
            const int chain = programme.add_row(0.0, COIN_DBL_MAX);  // s_p - s_{p+1} >= 0
            programme.add(chain, s(p), 1.0);
            programme.add(chain, s(p + 1), -1.0);
        }
        if (event[static_cast<size_t>(order[p])] != 0) {
            const int beat = programme.add_row(0.0, COIN_DBL_MAX);  // x_p'd - s_first >= 0
            programme.add(beat, s(first[p]), -1.0);
            for (Eigen::Index j = 0; j < k; ++j)
                programme.add(beat, static_cast<int>(j), x(order[p], j) / scale[j]);
        }
    }
    const std::optional<Eigen::VectorXd> found = programme.solve(k);
    if (!found) return std::nullopt;

    // Judged again: no failure below anyone at risk at its time, and one strictly above someone.
    const Eigen::VectorXd& d = *found;
    const double reach = d.cwiseAbs().maxCoeff();
    if (!(reach > 0)) return Separation{};
    std::vector<double> score(order.size()), size(order.size());
    for (size_t p = 0; p < order.size(); ++p)
        for (Eigen::Index j = 0; j < k; ++j) {
            const double product = x(order[p], j) / scale[j] * d[j];
            score[p] += product;
            size[p] += std::abs(product);
        }
    std::vector<double> top(order.size() + 1, -INFINITY), bottom(order.size() + 1, INFINITY);
    std::vector<double> top_size(order.size() + 1, 0.0);
    for (size_t p = order.size(); p-- > 0;) {
        top[p] = std::max(top[p + 1], score[p]);
        bottom[p] = std::min(bottom[p + 1], score[p]);
        top_size[p] = std::max(top_size[p + 1], size[p]);
    }
    bool rises = false;
    for (size_t p = 0; p < order.size(); ++p) {
        if (event[static_cast<size_t>(order[p])] == 0) continue;
        const size_t q = first[p];
        const double scale_here = std::max(size[p], top_size[q]);
        if (side_of(score[p] - top[q], scale_here, reach) == Side::Wrong) return Separation{};
        if (side_of(score[p] - bottom[q], scale_here, reach) == Side::Own) rises = true;
    }
    if (!rises) return Separation{};
    Separation out;
    out.kind = SeparationKind::Quasi;
    out.direction = d.cwiseQuotient(scale);
    return out;
}

Eigen::Index leading_column(const Eigen::MatrixXd& x, const Eigen::VectorXd& direction) {
    const Eigen::Index k = x.cols();
    Eigen::Index best = 0;
    double largest = -1;
    for (Eigen::Index v = 0; v < direction.size(); ++v) {
        const Eigen::Index j = v % k;
        const double spread = x.rows() ? x.col(j).maxCoeff() - x.col(j).minCoeff() : 0.0;
        if (!(spread > 0)) continue;
        const double size = std::abs(direction[v]) * spread;
        if (size > largest) {
            largest = size;
            best = v;
        }
    }
    return best;
}

bool looks_unbounded(const Eigen::VectorXd& b, const Eigen::MatrixXd& information,
                     const Eigen::MatrixXd& x, double bound) {
    const Eigen::Index size = b.size(), k = x.cols();
    if (k == 0 || x.rows() == 0) return false;
    Eigen::VectorXd se = Eigen::VectorXd::Constant(size, INFINITY);
    if (information.allFinite()) {
        const Eigen::LLT<Eigen::MatrixXd> llt(information);
        if (llt.info() == Eigen::Success)
            se = llt.solve(Eigen::MatrixXd::Identity(size, size))
                     .diagonal()
                     .cwiseMax(0.0)
                     .cwiseSqrt();
    }
    for (Eigen::Index v = 0; v < size; ++v) {
        const Eigen::Index j = v % k;
        const double spread = x.col(j).maxCoeff() - x.col(j).minCoeff();
        if (std::abs(b[v]) * spread > bound || se[v] * spread > bound) return true;
    }
    return false;
}

}  // namespace quobel::estimation
