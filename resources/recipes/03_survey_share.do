* RECIPE 3 -- What share of households is rural, with a margin of error?
* Question: What share of households lives in rural areas, and how much do they spend?
* Asked by: a statistics office publishing figures from a household survey.
*
* The household sample comes from a two-stage design: villages drawn within strata, then
* households within villages. Each household stands for `multiplier` households.
sysuse quob.sample02, clear

* Declare the design once; every svy: command then uses it.
svyset village [pw=multiplier], strata(stratum)

* The share of households in each sector, with standard errors that respect the design.
svy: proportion sector

* Mean monthly spending per person, rural and urban. Read the confidence intervals: they
* say how precise each figure is.
svy: mean mpce, over(sector)
