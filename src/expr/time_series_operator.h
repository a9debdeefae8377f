#pragma once
// A time-series operator in front of a variable: L.x, L2.x, F.x, D.x, D2.x, S12.x.

#include <cstdint>
#include <string>

#include "expr/node.h"

namespace quobel::expr {

class TimeSeriesOperator : public Node {
  public:
    // `prefix` is the letter and digits as typed ("l2"), `name` the variable. Throws
    // ExprError "<prefix>.<name>: the operator needs a positive number" for order 0.
    TimeSeriesOperator(const std::string& prefix, std::string name);

    char letter() const { return letter_; }  // 'L', 'F', 'D' or 'S'
    int64_t order() const { return order_; }
    const std::string& name() const { return name_; }
    // The operator written back: letter, the order when above 1, ".", name ("L.x", "S12.x").
    std::string written_form() const;

    std::string_view class_name() const override { return "TimeSeriesOperator"; }
    std::vector<std::string> variables() const override { return {name_}; }

    // The operator over the dataset's time-series settings (its "tsset" attribute). Throws
    // ExprError "time variable not set; use tsset first (needed for L.x)" without settings,
    // "NAME cannot take a time-series operator" for a single value, and the errors of
    // apply_time_operator (time_shift.h).
    Value evaluate(const Environment& env) const override;
    // With the dataset's settings in the context, the value `k` periods away is found by its
    // time: in pandas at_period(df["x"], df["t"], -k, df["panel"]) (the pandas block defines
    // at_period), in R x[match(t - k, t)] (no R form within panels). A date reads as its
    // number. Without settings the pandas counts rows: L2.x is df["x"].shift(2).
    using Node::to_python;
    std::string to_python(const RContext& context) const override;
    using Node::to_r;
    std::string to_r(const RContext& context) const override;

  private:
    char letter_;
    int64_t order_;
    std::string name_;
};

// The R text of `name` (an R name) `periods` periods of the time variable `time` away: the
// name itself for 0, else name[match(time - periods, time)], missing where no row has that
// time.
std::string r_at_period(const std::string& name, const std::string& time, int64_t periods);

}  // namespace quobel::expr
