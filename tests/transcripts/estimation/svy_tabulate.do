* Survey tables of sex by region on the stratified sample, with unusable weights and a row
* with a missing stratum and unit code; the numbers agree with R's survey package
* (tests/survey/fixtures/tabulation_reference.tsv).
use fixtures/survey_sample.csv
label define sexes 1 "Male" 2 "Female"
label values sex sexes
label define regions 1 "North" 2 "South" 3 "East"
label values region regions
svyset psu [pw=w], strata(str) singleunit(certainty)
svy: tabulate region
svy: tabulate region, se ci
svy: tabulate region, count se ci
svy: tabulate region if sex == 1, ci
display e(N) " " e(N_pop) " " e(df_r) " " e(N_strata) " " e(N_psu) " " e(r) " " e(c)
svy: tabulate sex region
display e(F) " " e(p) " " e(chi2_p)
svy: tabulate sex region, se ci
svy: tab sex region, row se ci
svy sex region, column se ci
svy_tabulate sex region, count se ci
