* A by prefix in front of svy: would pool the groups as it would for plain mean: it is refused,
* naming the survey form, and bysort sorts nothing first.
import delimited fixtures/mtcars.csv
svyset _n
capture bysort cyl: svy linearized: mean mpg
display _rc
list model in 1/2
by am: svy: mean mpg
