#pragma once
// The four sample datasets that `sysuse` loads, made from fixed seeds by our own generator:
// the build writes them as .dta files into the resource folder, so none is kept in the
// repository and every build makes the same files.
//
//   quob.sample01  12,000 people over 8 survey rounds: year, state, sector, sex, age, ageband,
//                  education, hhsize, mpce, weight
//   quob.sample02  6,000 households of one round with their survey design: state, sector
//                  (labelled 1 Rural, 2 Urban), sex, age, education, hhsize, mpce, village,
//                  stratum, multiplier
//   quob.sample03  4,000 employees: id, dept, region, gender, age, level, rating, salary,
//                  tenure_months, left
//   quob.sample04  96 months: month, year, monthofyear, visitors, occupancy, revenue, promo

#include <string>
#include <vector>

#include "io/data_file.h"

namespace quobel::data {

struct SampleFile {
    std::string name;  // the file name without ".dta"
    io::DataFile data;
};

SampleFile people_over_rounds();  // quob.sample01
SampleFile survey_households();   // quob.sample02
SampleFile employees();           // quob.sample03
SampleFile monthly_visitors();    // quob.sample04

// Writes the four as NAME.dta into the folder (made when missing), each file safely.
void write_sample_datasets(const std::string& folder);

}  // namespace quobel::data
