* svy: regress on the stratified sample: with regressors, a subpopulation, a constant-only
* model, and a design whose strata all hold a single unit (no design degrees of freedom).
use fixtures/survey_sample.csv
label define regions 1 "North" 2 "South" 3 "East"
label values region regions
svyset psu [pw=w], strata(str) singleunit(certainty)
svy: regress y x i.region
svy: regress y x if female == 1
svy: regress y
display e(N) " " e(N_pop) " " e(df_r) " " e(N_strata) " " e(N_psu)
generate one = 1
svyset one [pw=w], strata(str) singleunit(certainty)
svy: regress y x
