* A typed by: prefix is honoured or refused, never ignored. count gives one count per group
* and list its rows under each group's heading; collapse points to its by() option; tables,
* correlations, charts and settings say how to take one group, models how to fit one.
import delimited fixtures/mtcars.csv
keep model mpg cyl am
keep in 1/8
sort am
by am: count
by am: count if mpg > 20
display r(N)
by am: list model mpg if cyl == 6
bysort cyl am: count
capture noisily by am: collapse (mean) mpg
count
capture noisily by am: tabulate cyl
capture noisily by am: correlate mpg cyl
capture noisily by am: regress mpg cyl
capture noisily by am: tssmooth ma m = mpg, window(1 1 1)
capture noisily by am: stset mpg
capture noisily by am: graph bar mpg
capture noisily by am: coefplot
