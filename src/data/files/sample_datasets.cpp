/*
 * Builds four synthetic datasets and writes them as Stata files. Each builder seeds its own
 * generator, fills one vector per column row by row, then moves the vectors into a frame and adds
 * labels. The values depend on the exact sequence of draws, so adding, removing or reordering a
 * draw changes that row and the ones after it in the same dataset, but not the other datasets.
 * Later columns are computed from earlier draws, which is what gives the data its built-in
 * relationships.
 */
#include "data/files/sample_datasets.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "data/files/sample_random.h"
#include "io/stata_spss/stata_spss.h"

namespace quobel::data {

namespace {

double rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Rounds first and limits second, so the cast receives a value already inside the int32_t range.
// Draws beyond a limit pile up on it: -1.3 with low 0 gives 0. Needs low <= high.
int32_t clamped(double value, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp<double>(std::round(value), low, high));
}

io::ValueLabel label(int64_t value, std::string text) {
    return {Cell::of_int(value), std::move(text)};
}

// The position in kStates matters as well as the content: it is the index that choice returns and
// the base of the stratum numbers, so reordering the rows changes both datasets that use them.
struct StateFacts {
    const char* name;
    double share;        // of the people sampled
    double consumption;  // relative to the all-state level
};

const StateFacts kStates[] = {
    {"Bihar", 0.22, 0.75},   {"Kerala", 0.12, 1.35}, {"Punjab", 0.14, 1.25},
    {"Gujarat", 0.18, 1.10}, {"Odisha", 0.16, 0.80}, {"Assam", 0.18, 0.85},
};

// Keeps the order of kStates, so an index drawn from these weights can be used directly on that
// table.
std::vector<double> state_shares() {
    std::vector<double> shares;
    for (const StateFacts& state : kStates) shares.push_back(state.share);
    return shares;
}

// Upper edges are inclusive: 27 falls in the first band and 28 in the second. There is no check at
// either end, so callers must pass ages from 15 to 74, as the draw in people_over_rounds does.
std::string age_band(int32_t age) {
    if (age <= 27) return "15-27";
    if (age <= 40) return "28-40";
    if (age <= 53) return "41-53";
    if (age <= 66) return "54-66";
    return "67-74";
}

}  // namespace

SampleFile people_over_rounds() {
    SampleRandom random(20040101);
    const int32_t rounds[] = {2004, 2006, 2008, 2010, 2012, 2014, 2016, 2018};
    constexpr int kPerRound = 1500;
    std::vector<int32_t> year, age, education, hhsize;
    std::vector<std::string> state, sector, sex, ageband;
    std::vector<double> mpce, weight;
    const std::vector<double> shares = state_shares();
    for (size_t r = 0; r < std::size(rounds); ++r) {
        for (int i = 0; i < kPerRound; ++i) {
            const StateFacts& where = kStates[random.choice(shares)];
            // The urban share rises with the position of the round, not the year: 0.28 in 2004 and
            // 0.28 + 0.015 * 7 = 0.385 in 2018.
            const bool urban = random.chance(0.28 + 0.015 * static_cast<double>(r));
            const bool female = random.chance(0.5);
            const auto years_old = static_cast<int32_t>(random.between(15, 74));
            // Schooling rises by round and in urban areas, and falls with age. A rural man of 15
            // in 2004 gets 5.5, and the draw below centres on that plus 2, so on 7.5, before the
            // limits of 0 and 17.
            const double schooling_mean = 5.5 + 0.35 * static_cast<double>(r) + 2.2 * urban -
                                          (female ? 1.0 : 0.0) - 0.04 * (years_old - 15);
            const int32_t schooling = clamped(random.normal(schooling_mean + 2, 3.2), 0, 17);
            const int32_t members = clamped(random.normal(urban ? 4.0 : 4.9, 1.8), 1, 14);
            // Growth compounds per calendar year, so 2018 carries 1.045 to the power 14, about
            // 1.85. A rural person in Bihar in 2004 with no schooling has a level of 1600 * 0.75 =
            // 1200.
            const double level = 1600.0 * where.consumption * std::pow(1.045, rounds[r] - 2004) *
                                 (urban ? 1.45 : 1.0) * (1.0 + 0.03 * schooling);
            year.push_back(rounds[r]);
            state.emplace_back(where.name);
            sector.emplace_back(urban ? "Urban" : "Rural");
            sex.emplace_back(female ? "Female" : "Male");
            age.push_back(years_old);
            ageband.push_back(age_band(years_old));
            education.push_back(schooling);
            hhsize.push_back(members);
            // The noise is added to the logarithm, so consumption stays positive and skewed to the
            // right, with level as its median rather than its mean.
            mpce.push_back(rounded(std::exp(random.normal(std::log(level), 0.42)), 2));
            // The floor of 200 keeps a far low draw from giving a tiny or negative weight.
            weight.push_back(
                rounded(std::max(200.0, random.normal(urban ? 1750.0 : 3000.0, 420.0)), 2));
        }
    }
    // The vectors are moved into the columns below and must not be read after this point. They
    // have equal lengths because every pass of the loop pushes once to each.
    SampleFile file{"quob.sample01", {}};
    Frame& frame = file.data.frame;
    frame.set("year", Column(std::move(year)));
    frame.set("state", Column(std::move(state)));
    frame.set("sector", Column(std::move(sector)));
    frame.set("sex", Column(std::move(sex)));
    frame.set("age", Column(std::move(age)));
    frame.set("ageband", Column(std::move(ageband)));
    frame.set("education", Column(std::move(education)));
    frame.set("hhsize", Column(std::move(hhsize)));
    frame.set("mpce", Column(std::move(mpce)));
    frame.set("weight", Column(std::move(weight)));
    file.data.variable_labels = {
        {"year", "Survey round (year)"},
        {"state", "State"},
        {"sector", "Rural or urban"},
        {"sex", "Sex"},
        {"age", "Age in years"},
        {"ageband", "Age band"},
        {"education", "Years of schooling"},
        {"hhsize", "Household size"},
        {"mpce", "Monthly per-capita consumption (Rs)"},
        {"weight", "Survey weight"},
    };
    return file;
}

// Draws a two-stage design: 6 states by 2 sectors give 12 strata, each with 25 villages of 20
// households, so 300 villages and 6,000 rows.
SampleFile survey_households() {
    SampleRandom random(20110601);
    constexpr int kVillagesPerStratum = 25;
    constexpr int kHouseholdsPerVillage = 20;
    std::vector<int32_t> sector, age, education, hhsize, village, stratum;
    std::vector<std::string> state, sex;
    std::vector<double> mpce, multiplier;
    int32_t village_id = 0;
    for (size_t s = 0; s < std::size(kStates); ++s) {
        for (int urban = 0; urban <= 1; ++urban) {
            // Rural and urban of one state get neighbouring numbers from 1: the first state has 1
            // and 2, the sixth has 11 and 12.
            const auto stratum_id = static_cast<int32_t>(2 * s + static_cast<size_t>(urban) + 1);
            // Every state has the same number of villages, so its share enters through the weight
            // instead of the row count. Rural Bihar gets 1800 * 0.22 / 0.17, about 2329.
            const double base_weight = (urban ? 900.0 : 1800.0) * kStates[s].share / 0.17;
            for (int v = 0; v < kVillagesPerStratum; ++v) {
                // The number runs on across strata and is not restarted, so a village number
                // identifies one village in the whole file.
                ++village_id;
                // Drawn once per village and added to the log consumption of all its households,
                // which makes households of one village resemble each other. Drawing it inside the
                // household loop would remove that clustering.
                const double village_effect = random.normal(0.0, 0.18);
                // One weight for the whole village, from 0.8 up to just under 1.2 times the
                // stratum's base.
                const double village_weight = base_weight * (0.8 + 0.4 * random.uniform());
                for (int h = 0; h < kHouseholdsPerVillage; ++h) {
                    const bool female = random.chance(0.15);
                    const int32_t head_age = clamped(random.normal(46, 13), 18, 90);
                    const int32_t schooling = clamped(
                        random.normal(7.5 + 2.5 * urban - (female ? 1.5 : 0.0), 3.5), 0, 17);
                    const int32_t members = clamped(random.normal(urban ? 4.1 : 5.0, 1.9), 1, 15);
                    const double level = 2000.0 * kStates[s].consumption * (urban ? 1.45 : 1.0) *
                                         (1.0 + 0.03 * schooling);
                    state.emplace_back(kStates[s].name);
                    // These codes must stay in step with the value labels set at the end of this
                    // function.
                    sector.push_back(urban ? 2 : 1);
                    sex.emplace_back(female ? "Female" : "Male");
                    age.push_back(head_age);
                    education.push_back(schooling);
                    hhsize.push_back(members);
                    mpce.push_back(rounded(
                        std::exp(random.normal(std::log(level) + village_effect, 0.38)), 2));
                    village.push_back(village_id);
                    stratum.push_back(stratum_id);
                    multiplier.push_back(rounded(village_weight, 1));
                }
            }
        }
    }
    SampleFile file{"quob.sample02", {}};
    Frame& frame = file.data.frame;
    frame.set("state", Column(std::move(state)));
    frame.set("sector", Column(std::move(sector)));
    frame.set("sex", Column(std::move(sex)));
    frame.set("age", Column(std::move(age)));
    frame.set("education", Column(std::move(education)));
    frame.set("hhsize", Column(std::move(hhsize)));
    frame.set("mpce", Column(std::move(mpce)));
    frame.set("village", Column(std::move(village)));
    frame.set("stratum", Column(std::move(stratum)));
    frame.set("multiplier", Column(std::move(multiplier)));
    file.data.variable_labels = {
        {"state", "State"},
        {"sector", "Rural or urban"},
        {"sex", "Sex of the household head"},
        {"age", "Age of the household head"},
        {"education", "Years of schooling of the head"},
        {"hhsize", "Household size"},
        {"mpce", "Monthly per-capita consumption (Rs)"},
        {"village", "Village (first-stage unit)"},
        {"stratum", "Stratum (state by sector)"},
        {"multiplier", "Households represented (weight)"},
    };
    file.data.value_labels = {{"sector", {label(1, "Rural"), label(2, "Urban")}}};
    return file;
}

SampleFile employees() {
    SampleRandom random(19990315);
    constexpr int kEmployees = 4000;
    const char* departments[] = {"Sales", "Engineering", "Operations", "Finance", "HR", "Legal"};
    const std::vector<double> department_shares = {0.28, 0.26, 0.22, 0.12, 0.08, 0.04};
    // Additions to the logarithm of pay, in the order of departments and department_shares, since
    // one index reads all three. 0.12 means about 12.7% more pay, as exp(0.12) is about 1.127.
    const double department_pay[] = {0.0, 0.12, -0.05, 0.08, -0.03, 0.15};
    const char* regions[] = {"North", "South", "East", "West", "Overseas"};
    const std::vector<double> region_shares = {0.30, 0.28, 0.20, 0.20, 0.02};
    // Both cut lists have four ascending values and so make five groups, matching the five labels
    // given to level and rating below.
    const double level_cuts[] = {-0.9, 0.3, 1.2, 2.0};
    const double rating_cuts[] = {-1.6, -0.5, 0.7, 1.7};

    std::vector<int32_t> id, age, level, rating, salary, tenure, left;
    std::vector<std::string> dept, region, gender;
    for (int i = 0; i < kEmployees; ++i) {
        const size_t d = random.choice(department_shares);
        const bool female = random.chance(0.45);
        const int32_t years_old = clamped(random.normal(38, 9), 21, 64);
        // A latent score for the job level: it rises with age around 38, is lower for women by
        // 0.45, and carries standard normal noise.
        const double standing = 0.06 * (years_old - 38) + random.normal() - (female ? 0.45 : 0.0);
        int32_t grade = 1;
        // Adds one for each cut exceeded: a standing of 0.5 passes -0.9 and 0.3 and gives grade 3.
        // A value equal to a cut stays in the lower grade.
        for (double cut : level_cuts) grade += standing > cut;
        const double performance = random.normal() + 0.1 * (grade - 1);
        int32_t score = 1;
        for (double cut : rating_cuts) score += performance > cut;
        // Effects add up in logs, so they multiply in pay. A man of 38 in Sales at grade 1 with
        // score 3 centres on 42000, and each further grade multiplies that by exp(0.28), about
        // 1.32.
        const double log_pay = std::log(42000.0) + 0.28 * (grade - 1) + department_pay[d] +
                               0.006 * (years_old - 38) + 0.03 * (score - 3) -
                               (female ? 0.04 : 0.0) + random.normal(0.0, 0.08);
        // Months until leaving, against the months since joining (the observed window).
        const double hazard = 0.008 * std::exp(-0.35 * (score - 3) - 0.15 * (grade - 1) +
                                               (years_old < 30 ? 0.25 : 0.0));
        // Turns a uniform draw into an exponential waiting time by the inverse of its
        // distribution. uniform can return 0 but not 1, so the logarithm's argument stays above 0
        // and the result is finite.
        const double months_to_leave = -std::log(1.0 - random.uniform()) / hazard;
        const auto months_employed = static_cast<double>(random.between(1, 180));
        // Someone whose leaving time lies beyond the observed window counts as still employed, so
        // tenure is then a censored time and left is 0.
        const bool leaves = months_to_leave <= months_employed;

        id.push_back(i + 1);
        dept.emplace_back(departments[d]);
        // This draw comes after those for pay and leaving; moving it up to the other
        // characteristics would change the generated file.
        region.emplace_back(regions[random.choice(region_shares)]);
        gender.emplace_back(female ? "Female" : "Male");
        age.push_back(years_old);
        level.push_back(grade);
        rating.push_back(score);
        // Pay is rounded to the nearest ten: 42,137 is stored as 42,140.
        salary.push_back(static_cast<int32_t>(std::round(std::exp(log_pay) / 10.0) * 10.0));
        // Part months count as whole ones, so leaving after 12.3 months gives 13. The minimum of 1
        // covers a waiting time of exactly 0, which a uniform draw of 0 produces.
        tenure.push_back(std::max<int32_t>(
            1, static_cast<int32_t>(std::ceil(leaves ? months_to_leave : months_employed))));
        left.push_back(leaves ? 1 : 0);
    }
    SampleFile file{"quob.sample03", {}};
    Frame& frame = file.data.frame;
    frame.set("id", Column(std::move(id)));
    frame.set("dept", Column(std::move(dept)));
    frame.set("region", Column(std::move(region)));
    frame.set("gender", Column(std::move(gender)));
    frame.set("age", Column(std::move(age)));
    frame.set("level", Column(std::move(level)));
    frame.set("rating", Column(std::move(rating)));
    frame.set("salary", Column(std::move(salary)));
    frame.set("tenure_months", Column(std::move(tenure)));
    frame.set("left", Column(std::move(left)));
    file.data.variable_labels = {
        {"id", "Employee number"},
        {"dept", "Department"},
        {"region", "Region"},
        {"gender", "Gender"},
        {"age", "Age in years"},
        {"level", "Job level"},
        {"rating", "Performance rating"},
        {"salary", "Annual salary"},
        {"tenure_months", "Months employed (to leaving or to today)"},
        {"left", "Left the company"},
    };
    file.data.value_labels = {
        {"level",
         {label(1, "Junior"), label(2, "Associate"), label(3, "Senior"), label(4, "Manager"),
          label(5, "Director")}},
        {"rating",
         {label(1, "Poor"), label(2, "Below expectations"), label(3, "Meets expectations"),
          label(4, "Exceeds expectations"), label(5, "Outstanding")}},
        {"left", {label(0, "Stayed"), label(1, "Left")}},
    };
    return file;
}

SampleFile monthly_visitors() {
    SampleRandom random(20150101);
    constexpr int kMonths = 96;
    // The shape of a year, January to December: the peak is July.
    const double season[] = {0.70, 0.72, 0.80, 0.90, 1.00, 1.15,
                             1.45, 1.20, 1.00, 0.88, 0.76, 0.80};
    std::vector<int32_t> month, year, monthofyear, visitors, promo;
    std::vector<double> occupancy, revenue;
    for (int m = 1; m <= kMonths; ++m) {
        // Maps the running month to 1 to 12: month 12 stays 12 and month 13 becomes 1. Taking 1
        // off first is what keeps December from becoming 0.
        const int moy = (m - 1) % 12 + 1;
        const bool promoted = random.chance(0.2);
        // A temporary drop of 22% in months 51 to 56, which are March to August 2019.
        const double dip = (m >= 51 && m <= 56) ? 0.78 : 1.0;
        // Trend, season, dip, promotion and noise all multiply. July 2015 without a promotion
        // centres on 52000 * 1.004^7 * 1.45, about 77,500.
        const double count = 52000.0 * std::pow(1.004, m) * season[moy - 1] * dip *
                             (promoted ? 1.04 : 1.0) * random.normal(1.0, 0.015);
        month.push_back(m);
        year.push_back(2015 + (m - 1) / 12);
        monthofyear.push_back(moy);
        visitors.push_back(static_cast<int32_t>(std::round(count)));
        promo.push_back(promoted ? 1 : 0);
        // Occupancy follows the unrounded count, so it shares the season and the dip. 90,000
        // visitors centre on 75%, and the cap of 97.5 keeps the figure below full.
        occupancy.push_back(
            rounded(std::min(97.5, 20.0 + 55.0 * count / 90000.0 + random.normal(0.0, 1.5)), 1));
        // Stored in thousands: 50,000 visitors at 118 each give 5,900.
        revenue.push_back(rounded(count * random.normal(118.0, 4.0) / 1000.0, 1));
    }
    SampleFile file{"quob.sample04", {}};
    Frame& frame = file.data.frame;
    frame.set("month", Column(std::move(month)));
    frame.set("year", Column(std::move(year)));
    frame.set("monthofyear", Column(std::move(monthofyear)));
    frame.set("visitors", Column(std::move(visitors)));
    frame.set("occupancy", Column(std::move(occupancy)));
    frame.set("revenue", Column(std::move(revenue)));
    frame.set("promo", Column(std::move(promo)));
    file.data.variable_labels = {
        {"month", "Month number (1 = January 2015)"},
        {"year", "Year"},
        {"monthofyear", "Month of the year"},
        {"visitors", "Visitors"},
        {"occupancy", "Hotel occupancy (%)"},
        {"revenue", "Revenue (thousands)"},
        {"promo", "Promotion running"},
    };
    return file;
}

void write_sample_datasets(const std::string& folder) {
    std::filesystem::create_directories(folder);
    // The order of the builders does not affect the contents, since none shares a generator with
    // another. A failed write throws and leaves the remaining files unwritten.
    for (SampleFile (*make)() :
         {people_over_rounds, survey_households, employees, monthly_visitors}) {
        const SampleFile file = make();
        io::stata_spss::write_dta(file.data.frame,
                                  (std::filesystem::path(folder) / (file.name + ".dta")).string(),
                                  file.data.variable_labels, file.data.value_labels);
    }
}

}  // namespace quobel::data
