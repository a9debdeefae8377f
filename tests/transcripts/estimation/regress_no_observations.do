* An if that selects no row leaves the model nothing to fit.
import delimited fixtures/airquality.csv
regress Ozone Temp if Month == 13
