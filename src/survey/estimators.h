#pragma once
// Point estimates with linearised standard errors: the weighted mean, the weighted total, the
// share of one level and the ratio of two weighted totals, each over a subpopulation of the
// design. Rows outside the subpopulation, or whose value is missing, stay in the design: they
// add nothing to the estimate but keep their sampling unit and stratum.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "survey/design.h"
#include "survey/linearised.h"

namespace quobel::survey {

struct SurveyEstimate {
    double estimate = 0.0;
    double se = 0.0;
    int64_t df = 0;
    int64_t obs = 0;
    double population = 0.0;
    double low = 0.0;   // NaN when df is 0
    double high = 0.0;  // NaN when df is 0
};

// The record every estimator returns: se is the root of a positive variance, else 0; the
// interval uses Student's t with `degrees` degrees of freedom.
SurveyEstimate package(double estimate, double variance, int64_t degrees, int64_t observations,
                       double weight_total);

// Estimators over a design frame made once: `values` and `subpopulation` hold one entry per
// dataset row (NaN is missing; an empty subpopulation means every row). `name` only words the
// failure "no observations left for <name>".
class Estimator {
  public:
    Estimator(DesignFrame frame, SurveyDesign design)
        : frame_(std::move(frame)), design_(std::move(design)) {}

    SurveyEstimate mean(std::span<const double> values, const std::vector<uint8_t>& subpopulation,
                        const std::string& name) const;
    SurveyEstimate total(std::span<const double> values,
                         const std::vector<uint8_t>& subpopulation) const;
    SurveyEstimate ratio(std::span<const double> numerator, std::span<const double> denominator,
                         const std::vector<uint8_t>& subpopulation) const;

    const DesignFrame& frame() const { return frame_; }

  private:
    // `inside` flags the design rows of the estimate (its domain).
    SurveyEstimate finish(double estimate, std::span<const double> u,
                          const std::vector<uint8_t>& inside, int64_t observations,
                          double weight_total) const;

    DesignFrame frame_;
    SurveyDesign design_;
};

// The same over a dataset, preparing the design for one estimate.
SurveyEstimate estimate_mean(const Frame& df, const SurveyDesign& design,
                             const std::string& variable,
                             const std::vector<uint8_t>& subpopulation = {});
SurveyEstimate estimate_total(const Frame& df, const SurveyDesign& design,
                              const std::string& variable,
                              const std::vector<uint8_t>& subpopulation = {});
SurveyEstimate estimate_ratio(const Frame& df, const SurveyDesign& design,
                              const std::string& numerator, const std::string& denominator,
                              const std::vector<uint8_t>& subpopulation = {});

// The share of the rows whose value equals `level` among the rows whose value is present.
SurveyEstimate estimate_proportion(const Frame& df, const SurveyDesign& design,
                                   const std::string& variable, const Cell& level,
                                   const std::vector<uint8_t>& subpopulation = {});

// 1 where the column equals `level`, 0 where it holds another value, NaN where it is missing.
std::vector<double> level_indicator(const Column& column, const Cell& level);

}  // namespace quobel::survey
