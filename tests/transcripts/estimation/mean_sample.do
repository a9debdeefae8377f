* mean, total and proportion rest every estimate of a command on one sample: the rows where
* all of its variables are present. The plain forms' design is that sample alone, so mean has
* the standard error and degrees of freedom of ttest. Numbers checked against R survey in
* tests/estimation/fixtures/sample_rules_reference.tsv.
import delimited fixtures/apiclus2.csv
svyset dnum [pw=pw]
svy: mean api00 enroll acs_k3
display e(N) " " e(df_r)
mean api00 enroll acs_k3
import delimited fixtures/airquality.csv, clear
mean Ozone
ttest Ozone == 0
mean Ozone Temp, over(Month)
proportion Month if Ozone < .
total Ozone if Month == 13
