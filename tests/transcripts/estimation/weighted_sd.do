* Weighted standard deviations: analytic and sampling weights are rescaled to sum to the
* number of rows, so their units do not matter and summarize and tabstat agree; frequency
* weights stand for repeated rows, and summarize counts them. R gives 4.984055 and, for mpg
* repeated carb times, 5.173877 over 90 rows (sample_rules_reference.tsv).
import delimited fixtures/mtcars.csv
summarize mpg [aw=disp]
summarize mpg [aw=disp/1000]
summarize mpg [pw=disp]
tabstat mpg [aw=disp], statistics(sd)
tabstat mpg [pw=disp/1000], statistics(sd)
summarize mpg [fw=carb]
tabstat mpg [fw=carb], statistics(sd)
summarize mpg [fw=wt]
