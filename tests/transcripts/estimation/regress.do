* regress: ordinary and weighted least squares, robust errors, factor terms and a collinear term.
use fixtures/survey_sample.csv
label define regions 1 "North" 2 "South" 3 "East"
label values region regions
regress y x
regress y x i.region [pw=w]
regress y x, robust
regress y x [aw=w]
generate x2 = 2 * x
regress y x x2 female
display e(N) " " e(df_m) " " e(df_r) " " e(r2)
