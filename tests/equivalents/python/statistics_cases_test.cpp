// The pandas that the descriptive statistics and the models print gives their numbers on the
// rows their `if` and `in` select, with their weights, on a file with value labels, missing
// values and text (staff.dta).

#include "pandas_harness.h"
#include "text/pystring.h"

namespace quobel::testing::pandas {
namespace {

// summarize's numbers of its last variable, as it stores them.
std::vector<double> summary(Session& session, const std::string&) {
    return stored_numbers(session, "r", {"N", "mean", "sd", "min", "max"});
}

std::vector<double> model(Session& session, const std::string&) {
    return coefficients(session);
}

// The numbers of a printed table's rows whose first word is a group's value (tabstat's
// by() layout; NaN for the missing group): every number after that word.
std::vector<double> grouped_rows(Session&, const std::string& printed) {
    std::vector<double> numbers;
    std::istringstream lines(printed.substr(0, printed.find("\n--- ")));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) ||
            (key != "NaN" && key.find_first_not_of("0123456789.-") != std::string::npos))
            continue;
        for (double number; words >> number;) numbers.push_back(number);
    }
    return numbers;
}

// The observations, mean and standard deviation of every printed detail block, in order.
std::vector<double> detail_moments(Session&, const std::string& printed) {
    std::vector<double> numbers;
    std::istringstream lines(printed.substr(0, printed.find("\n--- ")));
    for (std::string line; std::getline(lines, line);) {
        const std::string label(text::py_strip(line.substr(0, std::min<size_t>(20, line.size()))));
        if (label != "Obs" && label != "Mean" && label != "Std. dev.") continue;
        std::string last = line.substr(line.find_last_of(' ') + 1);
        std::erase(last, ',');
        numbers.push_back(std::stod(last));
    }
    return numbers;
}

// The first `count` coefficients of a printed coefficient table.
std::function<std::vector<double>(Session&, const std::string&)> printed_coefficients(
    size_t count) {
    return [count](Session&, const std::string& printed) {
        std::vector<double> numbers = printed_counts(printed, 1);
        numbers.resize(std::min(numbers.size(), count));
        return numbers;
    };
}

// A fitted statsmodels model's coefficients and confidence limits in Quobel's printed order:
// the intercept (first in statsmodels) last, then every pair of limits the same way.
const char* const kModelNumbers =
    "(lambda b, c: list(b[1:]) + [b[0]] + [x for r in list(c[1:]) + [c[0]] for x in r])"
    "(model.params.values, model.conf_int().values)";
// The same for a model without an intercept (the ordered models' slopes, Cox).
std::string slopes(int count) {
    const std::string k = std::to_string(count);
    return "list(np.asarray(model.params)[:" + k +
           "]) + [x for r in np.asarray(model.conf_int())[:" + k + "] for x in r]";
}

const Case kCases[] = {
    {.name = "summarize_if",
     .data = "staff.dta",
     .lines = {"summarize salary age if dept == 2"},
     .numbers = "_[\"age\"][[\"count\", \"mean\", \"std\", \"min\", \"max\"]]",
     .quobel = summary},
    {.name = "summarize_in_labelled",
     .data = "staff.dta",
     .lines = {"summarize level salary in 5/30"},
     .numbers = "_[\"salary\"][[\"count\", \"mean\", \"std\", \"min\", \"max\"]]",
     .quobel = summary},
    {.name = "summarize_analytic_weights",
     .data = "staff.dta",
     .lines = {"summarize age salary [aw=w] if left == 0"},
     .numbers = "_[\"salary\"][[\"Obs\", \"Mean\", \"Std. dev.\", \"Min\", \"Max\"]]",
     .quobel = summary},
    {.name = "summarize_frequency_weights",
     .data = "staff.dta",
     .lines = {"summarize salary [fw=level] in 3/38"},
     .numbers = "_[\"salary\"][[\"Obs\", \"Mean\", \"Std. dev.\", \"Min\", \"Max\"]]",
     .quobel = summary},
    {.name = "summarize_probability_and_importance_weights",
     .data = "staff.dta",
     .lines = {"summarize tenure [pw=w] if dept == 1", "summarize salary [iw=level]"},
     .numbers = "_[\"salary\"][[\"Obs\", \"Mean\", \"Std. dev.\", \"Min\", \"Max\"]]",
     .quobel = summary},
    {.name = "summarize_detail_if",
     .data = "staff.dta",
     .lines = {"summarize salary if gender == \"F\", detail"},
     .numbers = "[values.count(), values.mean(), values.std(), values.min(), values.max()]",
     .quobel = summary},
    // Under by groups: one grouped form over the rows if selects, not the whole data per group.
    {.name = "summarize_by_groups_if",
     .data = "staff.dta",
     .lines = {"bysort gender: summarize salary age if dept != 2"},
     .numbers = "_.loc[:, (slice(None), [\"count\", \"mean\", \"std\", \"min\", \"max\"])]",
     .quobel = [](Session&, const std::string& printed) { return printed_counts(printed, 5); },
     .relative = 1e-6},  // as the table prints them
    {.name = "summarize_by_groups_detail",
     .data = "staff.dta",
     .lines = {"replace dept = . in 1/4", "bysort dept: summarize salary, detail"},
     .numbers = "values.agg([\"count\", \"mean\", \"std\"])",
     .quobel = detail_moments,
     .relative = 1e-6},
    {.name = "tabulate_if",
     .data = "staff.dta",
     .lines = {"tabulate level if salary > 40000"},
     .numbers = "_",
     .quobel = [](Session&, const std::string& printed) { return printed_counts(printed, 1); }},
    {.name = "tabulate_weighted",
     .data = "staff.dta",
     .lines = {"tabulate dept [fw=level] if age < 50"},
     .numbers = "_",
     .quobel = [](Session&, const std::string& printed) { return printed_counts(printed, 1); }},
    {.name = "tabulate_two_way_in",
     .data = "staff.dta",
     .lines = {"tabulate dept left in 4/33"},
     .numbers = "_",
     .quobel = [](Session&, const std::string& printed) { return printed_counts(printed, 2); }},
    {.name = "tabulate_two_way_weighted",
     .data = "staff.dta",
     .lines = {"tabulate dept left [aw=w] if gender != \"\""},
     .numbers = "np.round(_)",  // the table shows the sums of the weights as whole numbers
     .quobel = [](Session&, const std::string& printed) { return printed_counts(printed, 2); }},
    {.name = "tabstat_by_a_missing_group",
     .data = "staff.dta",
     .lines = {"replace dept = . in 1/6", "tabstat salary age, by(dept) statistics(mean n)"},
     .numbers = "np.round(_, 6)",
     .quobel = grouped_rows},
    {.name = "tabstat_if_by",
     .data = "staff.dta",
     .lines = {"tabstat salary age if left == 0, by(dept) statistics(mean sd n)"},
     .numbers = "np.round(_, 6)",  // as the table prints them
     .quobel = grouped_rows},
    {.name = "correlate_if",
     .data = "staff.dta",
     .lines = {"correlate salary age tenure if level > 1"},
     .numbers = "np.round(_.values[np.tril_indices(3)], 4)",  // as the matrix prints them
     .quobel = [](Session&, const std::string& printed) { return printed_counts(printed, 3); }},
    {.name = "pwcorr_in",
     .data = "staff.dta",
     .lines = {"pwcorr salary tenure in 2/39"},
     .numbers = "np.round(_.values[np.tril_indices(2)], 4)",
     .quobel = [](Session&, const std::string& printed) { return printed_counts(printed, 2); }},
    {.name = "regress_if_factor",
     .data = "staff.dta",
     .lines = {"regress salary age i.level if dept != 3"},
     .numbers = kModelNumbers,
     .quobel = model},
    {.name = "regress_analytic_weights",
     .data = "staff.dta",
     .lines = {"regress salary age tenure [aw=w]"},
     .numbers = kModelNumbers,
     .quobel = model},
    {.name = "regress_probability_weights_in",
     .data = "staff.dta",
     .lines = {"regress salary age [pw=w] in 2/36"},
     .numbers = kModelNumbers,
     .quobel = model},
    {.name = "regress_robust_if",
     .data = "staff.dta",
     .lines = {"regress salary age level if gender == \"M\", robust"},
     .numbers = kModelNumbers,
     .quobel = model},
    {.name = "logit_if",
     .data = "staff.dta",
     .lines = {"logit left age salary if level >= 2"},
     .numbers = kModelNumbers,
     .quobel = model,
     .relative = 1e-6},
    {.name = "poisson_in",
     .data = "staff.dta",
     .lines = {"poisson level age tenure in 1/35"},
     .numbers = kModelNumbers,
     .quobel = model,
     .relative = 1e-6},
    {.name = "ologit_if_with_missing_regressor",
     .data = "staff.dta",
     .lines = {"ologit level age tenure if dept != 1"},
     .numbers = "np.asarray(model.params)[:2]",
     .quobel = printed_coefficients(2),
     .relative = 5e-6},  // the table prints seven significant digits
    // The command's base outcome (the most frequent level, not the lowest) comes first.
    {.name = "mlogit_base_outcome_first",
     .data = "staff.dta",
     .lines = {"mlogit level age tenure if dept != 3"},
     .numbers = "(lambda p: [x for j in range(p.shape[1]) for x in list(p[1:, j]) + [p[0, j]]])"
                "(np.asarray(model.params))",
     .quobel = [](Session&, const std::string& printed) { return printed_counts(printed, 1); },
     .relative = 1e-4},  // the table prints five significant digits of small numbers
    {.name = "stcox_missing_covariate_if",
     .data = "staff.dta",
     .lines = {"stset tenure, failure(left)", "stcox age salary if dept != 2"},
     .numbers = slopes(2),
     .quobel = model,
     .relative = 1e-6},
    // R's pbc: Newton steps from zero run to NaN on the skewed bilirubin.
    {.name = "stcox_skewed_covariate",
     .data = std::string(QUOBEL_TEST_DATA) + "/fixtures/pbc.dta",
     .lines = {"stset time, failure(status==2)", "stcox age bili edema"},
     .numbers = slopes(3),
     .quobel = model,
     .relative = 1e-6},
    {.name = "truth_values_in_statistics",
     .data = "staff.dta",
     .lines = {"generate high = salary > 40000", "generate old = age > 50 if level > 2",
               "summarize high old", "tabulate high", "regress age high", "logit high age"},
     .numbers = kModelNumbers,
     .quobel = model,
     .relative = 1e-6},
};

class StatisticsInPandas : public ::testing::TestWithParam<Case> {};

TEST_P(StatisticsInPandas, GiveQuobelsNumbers) {
    check_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, StatisticsInPandas, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace quobel::testing::pandas
