* Cox regression on R's lung data: age and sex (hazard ratios, limits and the log likelihood
* agree with R's coxph, ties = "breslow", to the digits shown), then a covariate equal to the
* failure indicator, whose coefficient is infinite: refused, with nothing stored.
import delimited fixtures/lung.csv
generate d = status - 1
generate d2 = d
quietly stset time, failure(d)
stcox age sex
display e(ll)
stcox d2
