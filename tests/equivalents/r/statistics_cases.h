#pragma once
// The comparison cases of the descriptive and model commands: the R each prints, run in R,
// against the numbers Quobel gives. Quobel's numbers are its stored results at full precision
// where it stores them, else the numbers it prints (to half a unit of their last digit).

#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "command_cases.h"
#include "estimation/category_counts.h"
#include "estimation/coef_table.h"
#include "estimation/command_rows.h"
#include "estimation/distributions.h"
#include "estimation/summarize.h"
#include "text/pystring.h"

namespace quobel::rtest {

inline QuobelNumber exact(double value) {
    return {value, 0};
}

// One row of one number each.
inline NumberRows one_per_row(const std::vector<QuobelNumber>& numbers) {
    NumberRows rows;
    for (const QuobelNumber& number : numbers) rows.push_back({number});
    return rows;
}

// A stored result, NaN when it is absent or not a number.
inline double stored(const Session& session, std::string_view kind, std::string_view name) {
    const ResultMap* results = session.results.member(kind);
    const auto found = results ? results->find(name) : ResultMap::const_iterator{};
    if (!results || found == results->end() || !std::holds_alternative<double>(found->second))
        return NAN;
    return std::get<double>(found->second);
}

inline std::vector<QuobelNumber> stored_all(const Session& session, std::string_view kind,
                                            const std::vector<std::string>& names) {
    std::vector<QuobelNumber> numbers;
    for (const std::string& name : names) numbers.push_back(exact(stored(session, kind, name)));
    return numbers;
}

// A number as printed, thousands separators allowed, with half a unit of its last digit as
// its tolerance; nothing when the word is no number.
inline std::optional<QuobelNumber> printed_number(std::string word) {
    std::erase(word, ',');
    if (word == "NaN" || word == "nan") return QuobelNumber{NAN, 0};
    if (word.empty() || word.find_first_of("0123456789") == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (*end != '\0') return std::nullopt;
    const size_t exponent_at = word.find_first_of("eE");
    const std::string mantissa = word.substr(0, exponent_at);
    const size_t point = mantissa.find('.');
    const int decimals = point == std::string::npos ? 0 : int(mantissa.size() - point - 1);
    const int exponent =
        exponent_at == std::string::npos ? 0 : std::stoi(word.substr(exponent_at + 1));
    return QuobelNumber{value, 0.5 * std::pow(10.0, exponent - decimals)};
}

// The numbers of one printed line, in order.
inline std::vector<QuobelNumber> printed_numbers(std::string_view line) {
    std::vector<QuobelNumber> numbers;
    for (std::string_view word : text::py_split(line))
        if (auto number = printed_number(std::string(word))) numbers.push_back(*number);
    return numbers;
}

inline std::vector<std::string> printed_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The rows of a printed table with a " | " rule: for each line whose label (left of the
// rule) is not one of `skipped`, the first `take` numbers right of it.
inline NumberRows printed_table(const std::string& printed, size_t take,
                                const std::vector<std::string>& skipped = {"Total"}) {
    NumberRows rows;
    for (const std::string& line : printed_lines(printed)) {
        const size_t rule = line.find('|');
        if (rule == std::string::npos) continue;
        const std::string label(text::py_strip(line.substr(0, rule)));
        if (std::find(skipped.begin(), skipped.end(), label) != skipped.end()) continue;
        std::vector<QuobelNumber> numbers = printed_numbers(line.substr(rule + 1));
        if (numbers.empty()) continue;
        numbers.resize(std::min(numbers.size(), take));
        rows.push_back(std::move(numbers));
    }
    return rows;
}

// summarize's five numbers for each variable, each worked out by the command itself over the
// same rows ("summarize v" + qualifiers leaves v's numbers in r()).
inline QuobelNumbers summaries(std::vector<std::string> names, std::string qualifiers = "") {
    return [names, qualifiers](Session& session, const std::string&) {
        std::vector<QuobelNumber> numbers;
        for (const std::string& name : names) {
            session.run("summarize " + name + qualifiers);
            for (const QuobelNumber& number :
                 stored_all(session, "r", {"N", "mean", "sd", "min", "max"}))
                numbers.push_back(number);
        }
        return NumberGroups{one_per_row(numbers)};
    };
}

// summarize, detail over the rows of `qualifiers`: the count, mean and sd the command stores
// for `name` alone, then the percentiles of its table, over the rows `keep` leaves.
inline QuobelNumbers detail_numbers(std::string name, std::string qualifiers = "",
                                    std::string keep = "") {
    return [name, qualifiers, keep](Session& session, const std::string&) {
        session.run("summarize " + name + qualifiers + ", detail");
        const std::vector<QuobelNumber> first = stored_all(session, "r", {"N", "mean", "sd"});
        if (!keep.empty()) session.run("keep " + keep);
        std::vector<double> values;
        for (double value : estimation::numbers_of(*session.df, name))
            if (!std::isnan(value)) values.push_back(value);
        const output::DetailRecord detail = estimation::detail_statistics(name, values);
        std::vector<QuobelNumber> percentiles;
        for (double value : detail.percentiles) percentiles.push_back(exact(value));
        return NumberGroups{one_per_row(first), one_per_row(percentiles)};
    };
}

// A one-way table's frequencies and percentages as printed.
inline QuobelNumbers oneway_numbers() {
    return [](Session&, const std::string& printed) {
        return NumberGroups{printed_table(printed, 2)};
    };
}

// A two-way table's counts, column by column as R lays a table out, over the rows `keep`
// leaves, and with chi2 the statistic, its degrees of freedom and p as printed.
inline QuobelNumbers twoway_numbers(std::string a, std::string b, std::string keep, bool chi2) {
    return [a, b, keep, chi2](Session& session, const std::string& printed) {
        NumberGroups groups;
        if (chi2) {
            const std::regex line(R"(Pearson chi2\((\d+)\) = (\S+)   Pr = (\S+))");
            std::smatch found;
            if (!std::regex_search(printed, found, line)) return groups;
            groups.push_back(
                one_per_row({*printed_number(found[2].str()), exact(std::stod(found[1].str())),
                             *printed_number(found[3].str())}));
        }
        if (!keep.empty()) session.run("keep " + keep);
        const estimation::TwowayCounts counts =
            estimation::count_twoway(session.df->column(a), session.df->column(b), std::nullopt);
        std::vector<QuobelNumber> cells;
        for (size_t column = 0; column < counts.columns.size(); ++column)
            for (size_t row = 0; row < counts.rows.size(); ++row)
                cells.push_back(exact(counts.sums[row][column]));
        groups.insert(groups.begin(), one_per_row(cells));
        return groups;
    };
}

// A two-way table's printed percentages: with `row` each row's row percentages, with `col`
// each row's column percentages, then each row's share in the Total column; the cells only
// (the Total column of row percentages is 100 throughout).
inline QuobelNumbers twoway_percent_numbers(bool row, bool col) {
    return [row, col](Session&, const std::string& printed) {
        NumberRows by_row, by_column, shares;
        const std::vector<std::string> lines =
            printed_lines(printed.substr(0, printed.find("\n--- ")));
        for (size_t i = 0; i < lines.size(); ++i) {
            const size_t rule = lines[i].find('|');
            if (rule == std::string::npos) continue;
            const std::string label(text::py_strip(lines[i].substr(0, rule)));
            if (label.empty() || label == "Total" || lines[i].starts_with("---") ||
                printed_numbers(lines[i].substr(rule + 1)).empty() || i + 2 >= lines.size())
                continue;
            // The count line is followed by one line of percentages for each option.
            size_t next = i + 1;
            if (row) {
                std::vector<QuobelNumber> numbers =
                    printed_numbers(lines.at(next++).substr(rule + 1));
                numbers.pop_back();
                by_row.push_back(numbers);
            }
            if (col) {
                std::vector<QuobelNumber> numbers =
                    printed_numbers(lines.at(next++).substr(rule + 1));
                shares.push_back({numbers.back()});
                numbers.pop_back();
                by_column.push_back(numbers);
            }
        }
        NumberGroups groups;
        if (row) groups.push_back(by_row);
        if (col) {
            groups.push_back(by_column);
            groups.push_back(shares);
        }
        return groups;
    };
}

// tabstat's table as printed: for each line with a group's or a statistic's numbers, the last
// `cells` numbers (a label may be empty, or a number itself).
inline QuobelNumbers tabstat_numbers(size_t cells) {
    return [cells](Session&, const std::string& printed) {
        NumberRows rows;
        for (const std::string& line : printed_lines(printed)) {
            std::vector<QuobelNumber> numbers = printed_numbers(line);
            if (numbers.size() < cells) continue;
            rows.emplace_back(numbers.end() - long(cells), numbers.end());
        }
        return NumberGroups{rows};
    };
}

// pwcorr's printed matrix below its diagonal, by columns as R lists m[lower.tri(m)].
inline QuobelNumbers pwcorr_numbers() {
    return [](Session&, const std::string& printed) {
        NumberRows matrix;
        for (const std::string& line : printed_lines(printed)) {
            const size_t rule = line.find('|');
            if (rule == std::string::npos || text::py_strip(line.substr(0, rule)).empty()) continue;
            std::vector<QuobelNumber> numbers = printed_numbers(line.substr(rule + 1));
            if (!numbers.empty()) matrix.push_back(std::move(numbers));
        }
        std::vector<QuobelNumber> below;
        for (size_t j = 0; j < matrix.size(); ++j)
            for (size_t i = j + 1; i < matrix.size(); ++i)
                if (j < matrix[i].size()) below.push_back(matrix[i][j]);
        return NumberGroups{one_per_row(below)};
    };
}

// The correlation of each pair, lower triangle by columns as R's matrix lists it below the
// diagonal, each worked out by the command on the pair over `condition` ("" for all rows).
inline QuobelNumbers correlations(std::string command, std::vector<std::string> names,
                                  std::string condition) {
    return [command, names, condition](Session& session, const std::string&) {
        std::vector<QuobelNumber> numbers;
        for (size_t j = 0; j < names.size(); ++j)
            for (size_t i = j + 1; i < names.size(); ++i) {
                session.run(command + " " + names[i] + " " + names[j] +
                            (condition.empty() ? "" : " if " + condition));
                numbers.push_back(exact(stored(session, "r", "rho")));
            }
        return NumberGroups{one_per_row(numbers)};
    };
}

// The R of the lower triangle of a correlation matrix, by columns.
inline const char* const LOWER_TRIANGLE = "local({ m <- .value; m[lower.tri(m)] })";

// ttest's statistic, degrees of freedom and p, then the group means (or the one mean).
inline QuobelNumbers ttest_numbers(bool two_groups) {
    return [two_groups](Session& session, const std::string&) {
        std::vector<std::string> names = {"t", "df_t", "p", "mu_1"};
        if (two_groups) names.push_back("mu_2");
        return NumberGroups{one_per_row(stored_all(session, "r", names))};
    };
}
inline const char* const TTEST_R =
    "c(.value$statistic, .value$parameter, .value$p.value, .value$estimate)";

// The fitted coefficients and their standard errors, from the coefficient table the model
// leaves: the error is the half-width of the 95% interval over its critical value.
inline NumberRows coefficient_rows(const Session& session, double critical) {
    NumberRows rows;
    if (!session.coef_table) return rows;
    for (const CoefTerm& term : session.coef_table->terms)
        rows.push_back({exact(term.b), exact((term.hi - term.lo) / (2 * critical))});
    return rows;
}

// regress: coefficients and errors (t-based intervals, or normal ones with robust errors),
// then the number of observations.
inline QuobelNumbers regress_numbers(bool robust) {
    return [robust](Session& session, const std::string&) {
        const double critical = robust
                                    ? estimation::normal_quantile(0.975)
                                    : estimation::t_quantile(0.975, stored(session, "e", "df_r"));
        return NumberGroups{coefficient_rows(session, critical),
                            one_per_row({exact(stored(session, "e", "N"))})};
    };
}
inline const char* const LM_R = "list(coef(summary(model))[, 1:2], nobs(model))";
inline const char* const COEFTEST_R = "list(unclass(.value)[, 1:2], nobs(model))";

// A likelihood model: coefficients and errors, then the log likelihood (and alpha for nbreg)
// and the number of observations.
inline QuobelNumbers likelihood_numbers(std::vector<std::string> also) {
    return [also](Session& session, const std::string&) {
        return NumberGroups{coefficient_rows(session, estimation::normal_quantile(0.975)),
                            one_per_row(stored_all(session, "e", also))};
    };
}
inline const char* const GLM_R =
    "list(coef(summary(model))[, 1:2], c(as.numeric(logLik(model)), nobs(model)))";
// The estimates alone (no errors), then the stored numbers.
inline QuobelNumbers estimates_numbers(std::vector<std::string> also) {
    return [also](Session& session, const std::string&) {
        NumberRows estimates;
        if (session.coef_table)
            for (const CoefTerm& term : session.coef_table->terms)
                estimates.push_back({exact(term.b)});
        return NumberGroups{estimates, one_per_row(stored_all(session, "e", also))};
    };
}
inline const char* const GLM_ESTIMATES_R =
    "list(coef(model), c(as.numeric(logLik(model)), nobs(model)))";
inline const char* const GLM_NB_ESTIMATES_R =
    "list(coef(model), c(1 / model$theta, as.numeric(logLik(model)), nobs(model)))";
// glm stops when the deviance changes by less than 1e-8 of itself, which leaves its estimates
// and errors this close to the converged ones.
inline constexpr double GLM_CLOSENESS = 1e-5;

// An ordered model: the printed coefficients and errors, the printed cut points, and the log
// likelihood it stores. clm() takes Newton steps until the gradient is below 1e-6, so its
// numbers agree with the command's to the printed digits, up to 1% of an estimate's standard
// error, 1e-4 of an error, 1e-3 on a cut point and 1e-7 of the log likelihood.
inline QuobelNumbers ordered_numbers() {
    return [](Session& session, const std::string& printed) {
        NumberRows coefficients, cuts;
        for (std::vector<QuobelNumber> row : printed_table(printed, 2)) {
            if (row.size() == 2) {
                row[0].tolerance += 0.01 * row[1].value;
                row[1].tolerance += 1e-4 * row[1].value;
                coefficients.push_back(std::move(row));
            } else {
                row[0].tolerance += 1e-3;
                cuts.push_back(std::move(row));
            }
        }
        const double ll = stored(session, "e", "ll");
        return NumberGroups{coefficients, cuts, one_per_row({{ll, std::fabs(ll) * 1e-7}})};
    };
}
inline const char* const CLM_R =
    "list(coef(summary(model))[names(model$beta), 1:2, drop = FALSE], model$alpha, "
    "as.numeric(logLik(model)))";

// A multinomial model: each equation's printed coefficients and errors, in the table's order
// (slopes, then the constant), and the log likelihood. multinom()'s optimiser stops at a
// relative change of 1e-8, so the numbers agree to 1% of an estimate's standard error and
// 1e-3 of an error.
inline QuobelNumbers multinomial_numbers() {
    return [](Session& session, const std::string& printed) {
        NumberRows coefficients;
        for (std::vector<QuobelNumber> row : printed_table(printed, 2)) {
            if (row.size() != 2) continue;
            row[0].tolerance += 0.01 * row[1].value;
            row[1].tolerance += 1e-3 * row[1].value;
            coefficients.push_back(std::move(row));
        }
        const double ll = stored(session, "e", "ll");
        return NumberGroups{coefficients, one_per_row({{ll, std::fabs(ll) * 1e-7}})};
    };
}
inline const char* const MULTINOM_R =
    "local({ b <- rbind(coef(model)); s <- rbind(summary(model)$standard.errors); o <- "
    "c(seq_len(ncol(b))[-1], 1); list(cbind(as.vector(t(b[, o, drop = FALSE])), "
    "as.vector(t(s[, o, drop = FALSE]))), as.numeric(logLik(model))) })";

inline std::vector<std::string> sample_rows(const std::string& name, int rows,
                                            const std::vector<std::string>& more = {}) {
    std::vector<std::string> lines = {"sysuse " + name + ", clear",
                                      "keep in 1/" + std::to_string(rows)};
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

inline std::vector<std::string> then_lines(std::vector<std::string> first,
                                           const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// sample01 with holes: consumption missing in every ninth row, age in every thirteenth.
inline std::vector<std::string> with_holes(int rows = 1500) {
    return sample_rows(
        "quob.sample01", rows,
        {"replace mpce = . if mod(_n, 9) == 0", "replace age = . if mod(_n, 13) == 0"});
}

inline std::vector<CommandCase> statistics_cases() {
    const std::string groups = std::string(QUOBEL_TEST_DATA) + "/fixtures/r_groups.csv";
    const std::vector<std::string> small = {"use \"" + groups + "\", clear"};
    const std::vector<std::string> salaries = {"use \"" + std::string(QUOBEL_TEST_DATA) +
                                               "/fixtures/salaries.dta\", clear"};
    const auto numbers = [](std::vector<std::string> setup, std::string line, std::string r,
                            QuobelNumbers quobel, bool any_order = false, double relative = 1e-9,
                            bool whole = true) {
        return CommandCase{std::move(setup),  std::move(line), Compare::Numbers, std::move(r),
                           std::move(quobel), any_order,       relative,         whole};
    };
    const std::vector<std::string> sample01 = sample_rows("quob.sample01", 1500);
    const std::vector<std::string> sample02 = sample_rows("quob.sample02", 2000);
    const std::vector<std::string> sample03 = sample_rows("quob.sample03", 4000);
    const std::string urban = " if sector == \"Urban\" in 10/900";
    return {
        // summarize
        numbers(sample01, "summarize mpce age", "unlist(.value)", summaries({"mpce", "age"})),
        numbers(with_holes(), "summarize mpce age" + urban, "unlist(.value)",
                summaries({"mpce", "age"}, urban)),
        numbers(small, "summarize income age weight", "unlist(.value)",
                summaries({"income", "age", "weight"})),
        numbers(with_holes(), "summarize mpce, detail", "list(unlist(.values[[1]]), .values[[2]])",
                detail_numbers("mpce")),
        numbers(with_holes(), "summarize mpce age if age > 40, detail",
                "list(unlist(.values[[1]]), .values[[2]])",
                detail_numbers("mpce", " if age > 40", "if age > 40")),
        numbers(small, "summarize income in 2/8, detail",
                "list(unlist(.values[[1]]), .values[[2]])",
                detail_numbers("income", " in 2/8", "in 2/8")),
        // tabulate
        numbers(sample01, "tabulate sector sex, chi2",
                "list(as.vector(counts), unlist(.values[[3]][c(\"statistic\", \"parameter\", "
                "\"p.value\")]))",
                twoway_numbers("sector", "sex", "", true)),
        numbers(sample01, "tabulate state", "cbind(.value$n, .value$percent)", oneway_numbers()),
        numbers(small, "tabulate age", "cbind(.value$n, .value$percent)", oneway_numbers()),
        numbers(small, "tabulate label", "cbind(.value$n, .value$percent)", oneway_numbers()),
        numbers(with_holes(), "tabulate age if sex == \"Female\" in 1/700",
                "cbind(.value$n, .value$percent)", oneway_numbers()),
        numbers(with_holes(), "tabulate state ageband if mpce > 2000, chi2",
                "list(as.vector(counts), unlist(.values[[3]][c(\"statistic\", \"parameter\", "
                "\"p.value\")]))",
                twoway_numbers("state", "ageband", "if mpce > 2000", true)),
        numbers(small, "tabulate state sector in 2/9", "as.vector(counts)",
                twoway_numbers("state", "sector", "in 2/9", false)),
        numbers(sample01, "tabulate sector sex, row col",
                "list(.values[[3]], .values[[4]], .values[[5]])",
                twoway_percent_numbers(true, true)),
        numbers(with_holes(), "tabulate state ageband if mpce > 2000, column",
                "list(.values[[3]], .values[[4]])", twoway_percent_numbers(false, true)),
        numbers(small, "tabulate state sector, row chi2", "list(.values[[3]])",
                twoway_percent_numbers(true, false)),
        // tabstat
        numbers(sample01, "tabstat mpce, statistics(mean sd) by(sector)", "as.matrix(.value[, -1])",
                tabstat_numbers(2)),
        numbers(with_holes(),
                "tabstat mpce age if sex == \"Male\", stats(n mean sd median min max sum)",
                "matrix(unlist(.value), ncol = 2)", tabstat_numbers(2)),
        numbers(small, "tabstat income age, stats(n mean max) by(label)", "as.matrix(.value[, -1])",
                tabstat_numbers(6)),
        // a missing group has its own row, as group_by() gives it
        numbers(then_lines(small, {"generate band = 1 + (id > 5)", "replace band = . in 1/2"}),
                "tabstat income age, stats(n mean max) by(band)", "as.matrix(.value[, -1])",
                tabstat_numbers(6)),
        numbers(then_lines(small, {"replace weight = . in 2", "replace weight = 0 in 4"}),
                "tabstat income age [aw=weight], stats(mean sum n min max) by(sector)",
                "as.matrix(.value[, -1])", tabstat_numbers(10)),
        numbers(sample02, "tabstat mpce hhsize [pw=multiplier] in 1/1500, stats(mean sum)",
                "matrix(unlist(.value), nrow = 1)", tabstat_numbers(4)),
        // correlate and pwcorr
        numbers(sample01, "correlate mpce age education", LOWER_TRIANGLE,
                correlations("correlate", {"mpce", "age", "education"}, "")),
        numbers(with_holes(), "correlate mpce age education if sector == \"Rural\"", LOWER_TRIANGLE,
                correlations(
                    "correlate", {"mpce", "age", "education"},
                    "sector == \"Rural\" & !missing(mpce) & !missing(age) & !missing(education)")),
        numbers(sample01, "pwcorr mpce age education", LOWER_TRIANGLE, pwcorr_numbers()),
        numbers(with_holes(), "pwcorr mpce age education in 1/1000, obs sig", LOWER_TRIANGLE,
                pwcorr_numbers()),
        numbers(small, "pwcorr income age weight", LOWER_TRIANGLE, pwcorr_numbers()),
        // ttest
        numbers(sample01, "ttest mpce, by(sector)", TTEST_R, ttest_numbers(true)),
        numbers(with_holes(), "ttest mpce if age > 30, by(sex)", TTEST_R, ttest_numbers(true)),
        numbers(with_holes(), "ttest mpce == 3000 in 1/800", TTEST_R, ttest_numbers(false)),
        numbers(small, "ttest income == 1000", TTEST_R, ttest_numbers(false)),
        // regress
        numbers(sample02, "regress mpce age i.sector [pw=multiplier]", COEFTEST_R,
                regress_numbers(true), true),
        numbers(sample02, "regress mpce age i.sector", LM_R, regress_numbers(false), true),
        numbers(then_lines(sample02, {"replace multiplier = 0 in 1/40"}),
                "regress mpce age i.sector [pw=multiplier]", COEFTEST_R, regress_numbers(true),
                true),
        numbers(then_lines(sample02, {"replace multiplier = 0 in 1/40"}),
                "regress mpce age [aw=multiplier] if sector == 2, robust", COEFTEST_R,
                regress_numbers(true), true),
        numbers(then_lines(sample02, {"replace multiplier = 0 in 1/40"}),
                "regress mpce age [aw=multiplier]", LM_R, regress_numbers(false), true),
        numbers(sample02, "regress mpce age i.sector [aw=multiplier]", LM_R, regress_numbers(false),
                true),
        numbers(with_holes(), "regress mpce age education, robust", COEFTEST_R,
                regress_numbers(true), true),
        numbers(with_holes(), "regress mpce c.age##c.age i.sector if sex == \"Male\"", LM_R,
                regress_numbers(false), true),
        numbers(with_holes(), "regress mpce i.sector#c.age education in 1/1200", LM_R,
                regress_numbers(false), true),
        // logit, probit and poisson
        numbers(sample03, "logit left rating level age", GLM_R, likelihood_numbers({"ll", "N"}),
                true, GLM_CLOSENESS),
        // glm's errors come from the expected information, the command's from the observed
        // one, which differ under the probit link: the estimates and log likelihood agree.
        numbers(sample03, "probit left rating level age", GLM_ESTIMATES_R,
                estimates_numbers({"ll", "N"}), true, GLM_CLOSENESS, false),
        numbers(sample03, "logit left i.rating age if salary > 40000", GLM_R,
                likelihood_numbers({"ll", "N"}), true, GLM_CLOSENESS),
        numbers(sample02, "poisson hhsize age i.sector", GLM_R, likelihood_numbers({"ll", "N"}),
                true, GLM_CLOSENESS),
        numbers(sample02, "poisson hhsize age c.age#c.age in 1/1500", GLM_R,
                likelihood_numbers({"ll", "N"}), true, GLM_CLOSENESS),
        // nbreg: glm.nb's errors hold theta fixed; the estimates, alpha and the log likelihood
        // agree.
        numbers(sample03, "nbreg tenure_months age level", GLM_NB_ESTIMATES_R,
                estimates_numbers({"alpha", "ll", "N"}), true, 1e-5, false),
        // mlogit: the command's base outcome (the most frequent, here not the first) is put first
        numbers(sample03, "mlogit level age tenure_months", MULTINOM_R, multinomial_numbers(),
                true),
        numbers(sample03, "mlogit level age i.dept if region != \"Overseas\", baseoutcome(5)",
                MULTINOM_R, multinomial_numbers(), true),
        numbers(then_lines(sample03, {"decode level, generate(grade)"}), "mlogit grade age rating",
                MULTINOM_R, multinomial_numbers(), true),
        // ologit and oprobit
        numbers(sample03, "ologit rating age tenure_months", CLM_R, ordered_numbers(), true),
        numbers(sample03, "ologit rating age i.level if age > 25", CLM_R, ordered_numbers(), true),
        numbers(sample03, "oprobit rating age tenure_months", CLM_R, ordered_numbers(), true),
        // salaries in dollars beside years, and an outcome of two levels
        numbers(salaries, "ologit rank salary yrs_service", CLM_R, ordered_numbers(), true),
        numbers(salaries, "oprobit rank salary yrs_service if sex == 2", CLM_R, ordered_numbers(),
                true),
        numbers(then_lines(salaries, {"keep if rank >= 2"}), "ologit rank yrs_service i.sex", CLM_R,
                ordered_numbers(), true),
    };
}

}  // namespace quobel::rtest
