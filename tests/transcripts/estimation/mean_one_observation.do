* Without a declared design, one row is no sample to measure a standard error from.
import delimited fixtures/airquality.csv
mean Ozone Temp in 1/2
mean Ozone in 1
