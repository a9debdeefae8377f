* The svy: forms on a stratified sample whose unit codes 1, 2, ... repeat in every stratum, with
* a stratum of one unit, unusable weights and a row with a missing stratum and unit code.
use fixtures/survey_sample.csv
label define sexes 1 "Male" 2 "Female"
label values sex sexes
label define regions 1 "North" 2 "South" 3 "East"
label values region regions
svyset psu [pw=w], strata(str) singleunit(certainty)
svy: mean x y
svy: mean x, over(sex region)
svy: total y if female == 1
svy: proportion region
svy: ratio y/x
svy: ratio y / x if female == 1
display e(N) " " e(df_r)
svyset psu [pw=w], strata(str) singleunit(scaled)
svy: mean x
svyset psu [pw=w], strata(str) singleunit(centered)
svy: mean x
svyset psu [pw=w], strata(str)
capture svy: mean x
display _rc
