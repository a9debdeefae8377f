#include "survey/linearised.h"

#include <cmath>

#include "core/errors.h"
#include "data/numeric_values.h"
#include "frame/factorize.h"

namespace quobel::survey {

namespace {

const Column* design_column(const Frame& df, const std::optional<std::string>& name) {
    if (!name || name->empty()) return nullptr;
    if (!df.has(*name))
        throw SurveyError("variable " + *name + " named by svyset not found; run svyset again");
    return &df.column(*name);
}

// Codes of the key columns with, per code, whether its key holds a missing value.
struct KeyCodes {
    Codes codes;
    std::vector<uint8_t> missing;
};

KeyCodes key_codes(const std::vector<const Column*>& columns) {
    KeyCodes out{factorize(columns, GroupOrder::FirstAppearance), {}};
    out.missing.assign(static_cast<size_t>(out.codes.count), 0);
    for (int64_t c = 0; c < out.codes.count; ++c) {
        const auto first = static_cast<size_t>(out.codes.first_row[static_cast<size_t>(c)]);
        for (const Column* column : columns)
            if (column->is_missing(first)) out.missing[static_cast<size_t>(c)] = 1;
    }
    return out;
}

bool allows_single_units(const std::optional<std::string>& word) {
    return word && (*word == "certainty" || *word == "scaled" || *word == "centered");
}

}  // namespace

DesignFrame prepare_design(const Frame& df, const SurveyDesign& design,
                           const std::vector<uint8_t>& keep) {
    const size_t n = df.nrows();
    const Column* weight = design_column(df, design.weight);
    const Column* strata = design_column(df, design.strata);
    const Column* psu = design_column(df, design.psu);

    std::vector<double> weights;
    if (weight) weights = data::coerced_numbers(*weight);

    std::optional<KeyCodes> stratum_codes;
    if (strata) stratum_codes = key_codes({strata});
    std::optional<KeyCodes> unit_codes;
    if (psu) unit_codes = strata ? key_codes({strata, psu}) : key_codes({psu});

    DesignFrame frame;
    frame.dataset_rows = n;
    std::vector<int32_t> stratum_id(stratum_codes ? stratum_codes->missing.size() : 1, -1);
    std::vector<int32_t> unit_id(unit_codes ? unit_codes->missing.size() : 0, -1);
    for (size_t row = 0; row < n; ++row) {
        if (!keep.empty() && !keep[row]) continue;
        const double w = weight ? weights[row] : 1.0;
        if (!(w > 0)) continue;  // NaN fails too
        size_t stratum_code = 0;
        if (stratum_codes) {
            stratum_code = static_cast<size_t>(stratum_codes->codes.codes[row]);
            if (stratum_codes->missing[stratum_code]) continue;
        }
        size_t unit_code = 0;
        if (unit_codes) {
            unit_code = static_cast<size_t>(unit_codes->codes.codes[row]);
            if (unit_codes->missing[unit_code]) continue;
        }
        int32_t& stratum = stratum_id[stratum_code];
        if (stratum < 0) stratum = frame.strata++;
        int32_t unit;
        if (unit_codes) {
            int32_t& known = unit_id[unit_code];
            if (known < 0) {
                known = static_cast<int32_t>(frame.unit_stratum.size());
                frame.unit_stratum.push_back(stratum);
            }
            unit = known;
        } else {
            unit = static_cast<int32_t>(frame.unit_stratum.size());
            frame.unit_stratum.push_back(stratum);
        }
        frame.rows.push_back(static_cast<int64_t>(row));
        frame.w.push_back(w);
        frame.unit.push_back(unit);
    }
    return frame;
}

LinearisedVariance variance_matrix_from_linearised(const DesignFrame& frame,
                                                   const Eigen::MatrixXd& scores,
                                                   const std::optional<std::string>& singleunit) {
    const auto m = scores.cols();
    const auto units = static_cast<Eigen::Index>(frame.units());
    const auto strata = static_cast<size_t>(frame.strata);

    // Unit totals, one row per unit.
    Eigen::MatrixXd totals = Eigen::MatrixXd::Zero(units, m);
    for (size_t i = 0; i < frame.size(); ++i)
        totals.row(frame.unit[i]) += scores.row(Eigen::Index(i));

    std::vector<int64_t> count(strata, 0);
    Eigen::MatrixXd sums = Eigen::MatrixXd::Zero(Eigen::Index(strata), m);
    for (Eigen::Index u = 0; u < units; ++u) {
        const auto h = static_cast<size_t>(frame.unit_stratum[size_t(u)]);
        ++count[h];
        sums.row(Eigen::Index(h)) += totals.row(u);
    }

    LinearisedVariance out;
    out.matrix = Eigen::MatrixXd::Zero(m, m);
    out.degrees = frame.degrees();
    int64_t several = 0;
    for (size_t h = 0; h < strata; ++h) {
        if (count[h] < 2)
            ++out.singleton_strata;
        else
            ++several;
    }
    const bool centered = singleunit && *singleunit == "centered";
    Eigen::RowVectorXd grand = Eigen::RowVectorXd::Zero(m);
    if (centered && units > 0) grand = totals.colwise().sum() / double(units);
    for (Eigen::Index u = 0; u < units; ++u) {
        const auto h = static_cast<size_t>(frame.unit_stratum[size_t(u)]);
        const double n_h = double(count[h]);
        if (count[h] < 2) {
            if (!centered) continue;
            const Eigen::RowVectorXd d = totals.row(u) - grand;
            out.matrix.noalias() += d.transpose() * d;
            continue;
        }
        const Eigen::RowVectorXd d = totals.row(u) - sums.row(Eigen::Index(h)) / n_h;
        out.matrix.noalias() += (n_h / (n_h - 1.0)) * (d.transpose() * d);
    }
    if (singleunit && *singleunit == "scaled" && out.singleton_strata > 0) {
        // Each single-unit stratum takes the average contribution of the others.
        out.matrix *= several > 0 ? double(strata) / double(several) : 0.0;
    }
    return out;
}

ScalarVariance variance_from_linearised(const DesignFrame& frame, std::span<const double> u,
                                        const std::optional<std::string>& singleunit) {
    const bool centered = singleunit && *singleunit == "centered";
    const bool scaled = singleunit && *singleunit == "scaled";
    std::vector<double> totals(frame.units(), 0.0);
    for (size_t i = 0; i < frame.size(); ++i) totals[size_t(frame.unit[i])] += u[i];
    const auto strata = static_cast<size_t>(frame.strata);
    std::vector<int64_t> count(strata, 0);
    std::vector<double> sums(strata, 0.0);
    double all = 0.0;
    for (size_t unit = 0; unit < totals.size(); ++unit) {
        const auto h = static_cast<size_t>(frame.unit_stratum[unit]);
        ++count[h];
        sums[h] += totals[unit];
        all += totals[unit];
    }
    const double grand = totals.empty() ? 0.0 : all / double(totals.size());
    ScalarVariance out;
    out.degrees = frame.degrees();
    int64_t several = 0;
    for (size_t h = 0; h < strata; ++h) (count[h] < 2 ? out.singleton_strata : several) += 1;
    std::vector<double> squares(strata, 0.0);
    for (size_t unit = 0; unit < totals.size(); ++unit) {
        const auto h = static_cast<size_t>(frame.unit_stratum[unit]);
        const double centre =
            count[h] < 2 ? (centered ? grand : totals[unit]) : sums[h] / double(count[h]);
        const double d = totals[unit] - centre;
        squares[h] += d * d;
    }
    for (size_t h = 0; h < strata; ++h) {
        const double n_h = double(count[h]);
        out.variance += count[h] < 2 ? squares[h] : n_h / (n_h - 1.0) * squares[h];
    }
    if (scaled && out.singleton_strata > 0)
        out.variance *= several > 0 ? double(strata) / double(several) : 0.0;
    return out;
}

void handle_singletons(int64_t singleton_strata, const SurveyDesign& design) {
    if (singleton_strata == 0 || allows_single_units(design.singleunit)) return;
    throw SurveyError("stratum with only one sampling unit detected (" +
                      std::to_string(singleton_strata) +
                      " such strata). Re-run svyset with singleunit(certainty) to treat them as "
                      "contributing no variance, the way Stata does with that option.");
}

}  // namespace quobel::survey
