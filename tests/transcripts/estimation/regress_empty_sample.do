* When no row is left for a model, the message says why: nothing selected, missing values, or
* weights that are all negative.
import delimited fixtures/airquality.csv
capture regress Ozone Temp if Month == 13
display _rc
capture regress Ozone Temp if Ozone >= . & Month < 13
display _rc
generate w = -Wind
regress Ozone Temp [aw=w]
