* The notes and layouts of model tables on R's mtcars: a repeated term, a text regressor
* without i., names cut to 12 characters kept apart, an outcome that does not vary, figures too
* wide for their columns, an ordered model whose regressor is constant in the sample, and a
* factor level that predicts the outcome perfectly.
import delimited fixtures/mtcars.csv
regress mpg wt wt
generate gearbox = "gearbox automatic"
replace gearbox = "gearbox manual" if gear == 4
replace gearbox = "gearbox semi-automatic" if gear == 5
regress mpg wt gearbox
generate one = 1
regress one wt hp
generate exact = 3 + 2 * wt + qsec / 10^9
regress exact wt
ologit gear one
ologit gear wt one
logit am i.gear
