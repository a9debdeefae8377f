* Figures too wide for their columns keep to them in exponent form: a population of weights near
* 1e300 in svy: tabulate, and analysis times near 1e300 in stset and stcox.
import delimited fixtures/mtcars.csv
generate huge = 10^299 * carb
svyset [pw=huge]
svy: tabulate am
generate late = _n * 10^299
stset late, failure(am)
stcox wt
