* A by prefix on a command that reports one result over all selected rows would pool the
* groups silently: it is refused, and bysort sorts nothing first. summarize splits its output
* and the data commands work within groups, so they keep the prefix.
import delimited fixtures/mtcars.csv
by am: summarize mpg
bysort gear: generate k = _n
list model gear k in 1/3
capture by am: tabulate cyl
display _rc
capture bysort cyl: ttest mpg, by(am)
display _rc
list model in 1/2
by am: regress mpg wt
