* The R block of the descriptive and model commands: the rows the command used, refusals
* where the R would count differently, and the comparison note.
use fixtures/r_groups.csv, clear
set show r on
summarize income
summarize income age if sector == "Urban", detail
summarize income [aw=weight]
tabulate state if age > 20
tabulate state sector in 2/8, chi2
tabstat income age [aw=weight], statistics(mean n max) by(sector)
tabstat income [aw=weight], statistics(sd)
correlate income age weight if id > 2
ttest income == 1000
regress income c.age#c.age weight
regress income age [pw=weight]
set mincell 3
tabulate state
set mincell off
sysuse quob.sample03, clear
keep in 1/400
logit left rating age if level > 1
probit left rating age
mlogit level age
