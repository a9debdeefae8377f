* An infinite time would give an infinite time at risk: refused, naming the variable.
import delimited fixtures/lung.csv
generate spell = cond(_n == 5, exp(1000), time)
stset spell, failure(status == 2)
