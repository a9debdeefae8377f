* mean, total and proportion without a design: every selected row is its own sampling unit.
use fixtures/survey_sample.csv
mean x
mean x y [pw=w]
total x if female == 1 [aw=w]
mean x, over(sex region)
label define sexes 1 "Male" 2 "Female"
label values sex sexes
proportion sex
proportion region if region != 2
display e(N) " " e(df_r)
