* An infinite weight would make the population infinite: refused, naming the weight.
import delimited fixtures/mtcars.csv
generate w = cond(_n == 3, exp(1000), 1)
svyset _n [pw=w]
svy: mean mpg
