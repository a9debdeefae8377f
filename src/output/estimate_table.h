#pragma once
// The layouts of estimation results: the estimate table of mean, proportion, total and ratio
// (and their survey forms), and the coefficient table of the regression models. Every number
// arrives worked out; missing ones are NaN.

#include <string>
#include <vector>

namespace quobel::output {

struct EstimateRow {
    std::string label;
    double estimate = 0;
    double standard_error = 0;
    double low = 0;        // read only when the interval is shown
    double high = 0;       // read only when the interval is shown
    bool heading = false;  // a block's heading: the label alone, with no figures
};

// Heading, rule and one line per row: stub of 16, columns of 14, numbers in gformat width 11.
// Labels are cut to the stub and kept apart within each block (unique_labels), as the
// coefficient tables keep theirs.
std::string estimate_table(const std::vector<EstimateRow>& rows,
                           const std::string& value_header = "Mean", bool show_confidence = true);

// The coefficient table between two rules of 78 dashes; entry i of each sequence belongs to
// names[i]. `statistic_name` is "t" or "z"; `linearized` adds the survey line above the heading.
// Row names are cut to 12 characters and kept apart (unique_labels); a statistic too wide for
// its column is written in exponent form (within).
std::string regression_table(const std::vector<std::string>& names,
                             const std::vector<double>& coefficients,
                             const std::vector<double>& standard_errors,
                             const std::vector<double>& statistics,
                             const std::vector<double>& p_values, const std::vector<double>& low,
                             const std::vector<double>& high, const std::string& dependent,
                             const std::string& statistic_name = "t", bool linearized = false);

}  // namespace quobel::output
