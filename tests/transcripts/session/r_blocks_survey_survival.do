* The R block after survey, survival and series results: the design line and the svy: lines
* that read it, the survival object from stset's settings, filtered sources with dplyr, and
* the refusals where R would read the data otherwise.
sysuse quob.sample02, clear
set show r on
svyset village [pw=multiplier], strata(stratum) singleunit(certainty)
svy: mean mpce hhsize if age >= 40
svy: tabulate sector sex, column
replace mpce = . in 1/5
svy: mean mpce, over(sector)
set show r off
sysuse quob.sample03, clear
stset tenure_months, failure(rating==1 2)
set show r on
sts list if dept == "Legal", at(12 24)
stcox age i.dept, efron
replace left = 2 if left == 1
stset tenure_months, failure(left)
sts test dept
