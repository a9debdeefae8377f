* A stratum with one sampling unit has no variance of its own; the message names the three
* ways singleunit() can treat it.
import delimited fixtures/apiclus2.csv
generate stratum = cond(dnum == 15, 1, 2)
svyset dnum [pw=pw], strata(stratum)
svy: mean api00
