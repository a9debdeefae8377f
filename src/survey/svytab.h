#pragma once
// svy: tabulate: one- and two-way survey tables of shares or weighted counts with linearised
// standard errors, 95% intervals and, for two-way tables, the Rao-Scott test of independence.
// The layout pieces are plain functions over the estimates of a Tabulation.

#include <Eigen/Dense>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "survey/tabulation.h"

namespace quobel {
class Registry;
class Session;
struct Command;
}  // namespace quobel

namespace quobel::survey {

using Formatter = std::function<std::string(double)>;

// A proportion: ".6610", a bare "1" within 1e-12 of one, "." for NaN.
std::string share_text(double value);
// A weighted count: rounded half to even, "," between groups of three digits, "." for NaN.
std::string count_text(double value);

// 95% intervals on `degrees` degrees of freedom; NaN bounds when none can be formed.
std::pair<double, double> logit_interval(double estimate, double standard_error, int64_t degrees);
std::pair<double, double> plain_interval(double estimate, double standard_error, int64_t degrees);
// Every cell's bounds: plain intervals for counts, logit intervals for shares.
std::pair<Eigen::MatrixXd, Eigen::MatrixXd> interval_pairs(const Eigen::MatrixXd& value,
                                                           const Eigen::MatrixXd& error,
                                                           const Tabulation& fit, bool is_count);

// The title, an empty line and the three design lines.
std::vector<std::string> survey_table_header(const Tabulation& fit, bool one_way);

struct TableSwitches {
    bool show_error = false;
    bool show_interval = false;
    bool is_count = false;
};

// The one-way table as one text.
std::string one_way_table(const std::string& name, const std::vector<std::string>& row_labels,
                          const Eigen::MatrixXd& value, const Eigen::MatrixXd& error,
                          const Tabulation& fit, const Formatter& fmt, TableSwitches switches);

// The two-way table's lines: estimates with totals, then the standard-error and interval
// tables when asked for. `kind` is "cell", "row", "column" or "count".
std::vector<std::string> two_way_table(const std::string& row_name, const std::string& column_name,
                                       const std::vector<std::string>& row_labels,
                                       const std::vector<std::string>& column_labels,
                                       const Eigen::MatrixXd& value, const Eigen::MatrixXd& error,
                                       const Tabulation& fit, const std::string& kind,
                                       const Formatter& fmt, TableSwitches switches);

std::string do_svy_tabulate(Session& session, const Command& command);

void register_commands(Registry& registry);

}  // namespace quobel::survey
