#include "survey/sparse_variance.h"

#include <cmath>
#include <span>

#include "core/break_check.h"

namespace quobel::survey {

namespace {

// Looks for a stop the user asked for once every few thousand units (or units' worth of work).
class UnitClock {
  public:
    void tick(size_t units) {
        passed_ += units;
        if (passed_ < kUnits) return;
        passed_ = 0;
        check_break();
    }

  private:
    static constexpr size_t kUnits = 4096;
    size_t passed_ = 0;
};

std::span<const int32_t> stratum_units(const UnitsByStratum& strata, size_t h) {
    return {strata.units.data() + strata.begin[h], strata.begin[h + 1] - strata.begin[h]};
}

// The units of every single-unit stratum that is measured about zero.
std::vector<int32_t> units_about_zero(const UnitsByStratum& strata, const VarianceRules& rules) {
    std::vector<int32_t> units;
    for (size_t h = 0; h < rules.strata.size(); ++h)
        if (rules.strata[h].centre == Centre::Zero)
            for (int32_t u : stratum_units(strata, h)) units.push_back(u);
    return units;
}

// The sums behind the variances of one family, taken over one set of units that share a centre
// and a factor at a time: a stratum of several units about its own means, or the single units
// about zero (μ = 0 and ȳ = 0 below).
//
// For estimate k of group g and the set's centres μ_k (of x - r y) and ȳ_g (of y), a unit
// with a numerator total adds (x - r y - μ)²; a unit without one has x = 0 and adds
// (r y + μ)² = (r z + c)² with z = y - ȳ and c = r ȳ + μ. Those are summed from the moments
// of z over the whole set less those over the units with a numerator total, so the work goes
// with the entries, not with units times estimates.
class FamilySums {
  public:
    FamilySums(const RatioFamily& family, const Eigen::VectorXd& ratio)
        : family_(family), ratio_(ratio), members_(family.groups) {
        const size_t estimates = family.group_of.size();
        if (family.denominators)
            for (size_t k = 0; k < estimates; ++k)
                members_[size_t(family.group_of[k])].push_back(int32_t(k));
        x_sum_.assign(estimates, 0.0);
        mean_.assign(estimates, 0.0);
        squares_.assign(estimates, 0.0);
        z_sum_with_.assign(estimates, 0.0);
        z_squares_with_.assign(estimates, 0.0);
        count_.assign(estimates, 0);
        seen_.assign(estimates, 0);
        y_sum_.assign(family.groups, 0.0);
        y_now_.assign(family.groups, 0.0);
        y_mean_.assign(family.groups, 0.0);
        z_sum_.assign(family.groups, 0.0);
        z_squares_.assign(family.groups, 0.0);
        group_count_.assign(family.groups, 0);
        group_seen_.assign(family.groups, 0);
    }

    // Adds factor times the set's sums of squared deviations to `variance`, about the set's own
    // means or about zero.
    void add(std::span<const int32_t> units, bool own_centre, double factor,
             Eigen::VectorXd& variance) {
        const double n = double(units.size());
        const UnitTotals& x = *family_.numerators;
        const UnitTotals* y = family_.denominators;
        if (own_centre) {
            for (int32_t u : units) {
                for (size_t e = x.begin[size_t(u)]; e < x.begin[size_t(u) + 1]; ++e)
                    x_sum_[size_t(x.index[e])] += x.total[e];
                if (y)
                    for (size_t e = y->begin[size_t(u)]; e < y->begin[size_t(u) + 1]; ++e)
                        y_sum_[size_t(y->index[e])] += y->total[e];
            }
        }
        const auto group_mean = [&](size_t g) { return own_centre ? y_sum_[g] / n : 0.0; };
        const auto mean_of = [&](size_t k) {
            if (!own_centre) return 0.0;
            double top = x_sum_[k];
            if (y) top -= ratio_(Eigen::Index(k)) * y_sum_[size_t(family_.group_of[k])];
            return top / n;
        };
        for (int32_t u : units) {
            if (y)
                for (size_t e = y->begin[size_t(u)]; e < y->begin[size_t(u) + 1]; ++e) {
                    const auto g = size_t(y->index[e]);
                    if (!group_seen_[g]) {
                        group_seen_[g] = 1;
                        touched_groups_.push_back(int32_t(g));
                        y_mean_[g] = group_mean(g);
                    }
                    ++group_count_[g];
                    y_now_[g] = y->total[e];
                    const double z = y->total[e] - y_mean_[g];
                    z_sum_[g] += z;
                    z_squares_[g] += z * z;
                }
            for (size_t e = x.begin[size_t(u)]; e < x.begin[size_t(u) + 1]; ++e) {
                const auto k = size_t(x.index[e]);
                if (!seen_[k]) {
                    seen_[k] = 1;
                    touched_.push_back(int32_t(k));
                    mean_[k] = mean_of(k);
                }
                ++count_[k];
                double d = x.total[e];
                if (y) {
                    const auto g = size_t(family_.group_of[k]);
                    d -= ratio_(Eigen::Index(k)) * y_now_[g];
                    const double z = y_now_[g] - y_mean_[g];
                    z_sum_with_[k] += z;
                    z_squares_with_[k] += z * z;
                }
                d -= mean_[k];
                squares_[k] += d * d;
            }
        }
        // Every unit of the set without a total for a group has y = 0 there.
        const auto finish_group = [&](size_t g) {
            if (!group_seen_[g]) y_mean_[g] = group_mean(g);
            const double without = n - double(group_count_[g]);
            z_sum_[g] -= without * y_mean_[g];
            z_squares_[g] += without * y_mean_[g] * y_mean_[g];
        };
        const auto add_estimate = [&](size_t k) {
            const double r = ratio_(Eigen::Index(k));
            if (std::isnan(r)) return;
            const double mean = seen_[k] ? mean_[k] : mean_of(k);
            const double without = n - double(count_[k]);
            double sum = squares_[k];
            if (y) {
                const auto g = size_t(family_.group_of[k]);
                const double c = r * y_mean_[g] + mean;
                sum += r * r * (z_squares_[g] - z_squares_with_[k]) +
                       2 * r * c * (z_sum_[g] - z_sum_with_[k]) + without * c * c;
            } else {
                sum += without * mean * mean;
            }
            variance(Eigen::Index(k)) += factor * sum;
        };
        // Estimates of groups no unit of the set reaches add nothing: their totals are 0 in
        // every unit of the set, as is the centre.
        for (int32_t g : touched_groups_) finish_group(size_t(g));
        if (y) {
            for (int32_t g : touched_groups_)
                for (int32_t k : members_[size_t(g)]) add_estimate(size_t(k));
        } else {
            for (int32_t k : touched_) add_estimate(size_t(k));
        }
        clear();
    }

  private:
    void clear() {
        for (int32_t k : touched_) {
            const auto i = size_t(k);
            squares_[i] = z_sum_with_[i] = z_squares_with_[i] = 0.0;
            count_[i] = 0;
            seen_[i] = 0;
        }
        for (int32_t g : touched_groups_) {
            const auto i = size_t(g);
            y_now_[i] = 0.0;
            group_count_[i] = 0;
            group_seen_[i] = 0;
        }
        // The sums of a set reach only the entries its units hold; the groups' moments were
        // finished for every group.
        std::fill(x_sum_.begin(), x_sum_.end(), 0.0);
        std::fill(y_sum_.begin(), y_sum_.end(), 0.0);
        std::fill(z_sum_.begin(), z_sum_.end(), 0.0);
        std::fill(z_squares_.begin(), z_squares_.end(), 0.0);
        touched_.clear();
        touched_groups_.clear();
    }

    const RatioFamily& family_;
    const Eigen::VectorXd& ratio_;
    std::vector<std::vector<int32_t>> members_;
    // Per estimate.
    std::vector<double> x_sum_, mean_, squares_, z_sum_with_, z_squares_with_;
    std::vector<int64_t> count_;
    std::vector<uint8_t> seen_;
    std::vector<int32_t> touched_;
    // Per group.
    std::vector<double> y_sum_, y_now_, y_mean_, z_sum_, z_squares_;
    std::vector<int64_t> group_count_;
    std::vector<uint8_t> group_seen_;
    std::vector<int32_t> touched_groups_;
};

// column-major lower triangle of `a` += factor · v vᵀ over the entries of a sparse vector
// (indices ascending).
void add_outer(Eigen::MatrixXd& a, std::span<const int32_t> index, std::span<const double> value,
               double factor) {
    const Eigen::Index order = a.rows();
    for (size_t j = 0; j < index.size(); ++j) {
        double* column = a.data() + Eigen::Index(index[j]) * order;
        const double scaled = factor * value[j];
        for (size_t i = j; i < index.size(); ++i) column[index[i]] += scaled * value[i];
    }
}

}  // namespace

FamilyVariances ratio_variances(const RatioFamily& family, const UnitsByStratum& strata,
                                const VarianceRules& rules) {
    const size_t estimates = family.group_of.size();
    const std::vector<double> top = family.numerators->sums(estimates);
    const std::vector<double> bottom =
        family.denominators ? family.denominators->sums(family.groups) : std::vector<double>{};
    FamilyVariances out;
    out.estimate.resize(Eigen::Index(estimates));
    out.variance = Eigen::VectorXd::Zero(Eigen::Index(estimates));
    for (size_t k = 0; k < estimates; ++k) {
        if (!family.denominators) {
            out.estimate(Eigen::Index(k)) = top[k];
            continue;
        }
        const double total = bottom[size_t(family.group_of[k])];
        out.estimate(Eigen::Index(k)) = total > 0 ? top[k] / total : NAN;
    }

    FamilySums sums(family, out.estimate);
    UnitClock clock;
    for (size_t h = 0; h < rules.strata.size(); ++h) {
        if (rules.strata[h].centre != Centre::OwnStratum) continue;
        sums.add(stratum_units(strata, h), true, rules.strata[h].factor, out.variance);
        clock.tick(strata.begin[h + 1] - strata.begin[h]);
    }
    const std::vector<int32_t> about_zero = units_about_zero(strata, rules);
    if (!about_zero.empty()) sums.add(about_zero, false, 1.0, out.variance);

    // An estimate that is its group's only non-empty one has x = y in every unit: no
    // variance, though the sums above leave round-off.
    std::vector<int64_t> non_empty(family.groups, 0);
    if (family.denominators)
        for (size_t k = 0; k < estimates; ++k) non_empty[size_t(family.group_of[k])] += top[k] != 0;
    for (size_t k = 0; k < estimates; ++k) {
        double& v = out.variance(Eigen::Index(k));
        if (!family.denominators) {
            v *= rules.scale;
            continue;
        }
        const auto g = size_t(family.group_of[k]);
        if (!(bottom[g] > 0) || (non_empty[g] == 1 && top[k] != 0))
            v = 0.0;
        else
            v *= rules.scale / (bottom[g] * bottom[g]);
    }
    return out;
}

Eigen::MatrixXd share_covariance(const UnitTotals& cells, const std::vector<double>& unit_all,
                                 const Eigen::VectorXd& share, double all,
                                 const UnitsByStratum& strata, const VarianceRules& rules) {
    // A unit's linearised totals are (x_u - t_u p) / T. About a centre (m, τ) of the cell
    // totals and the unit total, the deviation is (a_u - δ_u p) / T with a_u = x_u - m and
    // δ_u = t_u - τ, and the sum of the deviations' products over a set of units is
    //     Σ a aᵀ - b pᵀ - p bᵀ + c p pᵀ,   b = Σ δ a,   c = Σ δ².
    // Σ a aᵀ is sparse products less the centre's terms; b and c are sums over the units.
    const Eigen::Index order = share.size();
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(order, order);  // lower triangle
    Eigen::VectorXd b = Eigen::VectorXd::Zero(order);
    double c = 0.0;
    std::vector<double> set_sum(size_t(order), 0.0);
    std::vector<int32_t> set_index;
    std::vector<double> set_value;
    const auto entries = [&](int32_t u) {
        const size_t from = cells.begin[size_t(u)], to = cells.begin[size_t(u) + 1];
        return std::pair{std::span<const int32_t>(cells.index.data() + from, to - from),
                         std::span<const double>(cells.total.data() + from, to - from)};
    };
    // The products of one set's units, their cell totals summed into set_sum, and b and c
    // about the unit-total centre tau; returns the sum of the units' δ.
    UnitClock clock;
    const auto add_units = [&](std::span<const int32_t> units, double tau, double factor) {
        double deviations = 0.0;
        for (int32_t u : units) {
            const auto [index, value] = entries(u);
            clock.tick(1 + index.size() * index.size() / 1024);  // about the products' work
            add_outer(a, index, value, factor);
            const double delta = unit_all[size_t(u)] - tau;
            deviations += delta;
            c += factor * delta * delta;
            for (size_t e = 0; e < index.size(); ++e) {
                b(index[e]) += factor * delta * value[e];
                set_sum[size_t(index[e])] += value[e];
            }
        }
        return deviations;
    };
    for (size_t h = 0; h < rules.strata.size(); ++h) {
        const StratumRule& rule = rules.strata[h];
        if (rule.centre != Centre::OwnStratum) continue;
        const std::span<const int32_t> units = stratum_units(strata, h);
        const double n = double(units.size());
        double units_total = 0.0;
        for (int32_t u : units) units_total += unit_all[size_t(u)];
        const double deviations = add_units(units, units_total / n, rule.factor);
        // The centre m = X_h / n: Σ a aᵀ = Σ x xᵀ - X_h X_hᵀ / n, and b loses (Σ δ) m.
        set_index.clear();
        set_value.clear();
        for (Eigen::Index k = 0; k < order; ++k)
            if (set_sum[size_t(k)] != 0.0) {
                set_index.push_back(int32_t(k));
                set_value.push_back(set_sum[size_t(k)]);
                set_sum[size_t(k)] = 0.0;
            }
        add_outer(a, set_index, set_value, -rule.factor / n);
        for (size_t e = 0; e < set_index.size(); ++e)
            b(set_index[e]) -= rule.factor * deviations * set_value[e] / n;
    }
    // Single units about zero (m = 0, τ = 0): their products as they are.
    add_units(units_about_zero(strata, rules), 0.0, 1.0);
    auto lower = a.selfadjointView<Eigen::Lower>();
    lower.rankUpdate(b, share, -1.0);
    lower.rankUpdate(share, c);
    a *= rules.scale / (all * all);
    for (Eigen::Index j = 1; j < order; ++j)
        for (Eigen::Index i = 0; i < j; ++i) a(i, j) = a(j, i);
    return a;
}

}  // namespace quobel::survey
