* A group whose rows all have weight 0 has nothing to be estimated from: it is left out with a
* note, and the other groups (and the other levels of a factor) are estimated, as R's svyby
* and svyglm do (numbers in tests/estimation/fixtures/sample_rules_reference.tsv).
import delimited fixtures/mtcars.csv
generate w = cond(carb == 6, 0, 1 + mod(_n, 3))
svyset _n [pw=w]
svy: mean mpg, over(carb)
svy: regress mpg i.carb
mean mpg [pw=w], over(carb)
