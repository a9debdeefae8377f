* Parquet files written by DuckDB: dates, times of day, moments in a time zone, decimals and
* true/false with missing values read as what they hold, and saved back with their types;
* texts in Windows-1252 read as such; a CSV file that is not UTF-8 refused with the way forward.
use fixtures/duckdb_booleans_dates.parquet
describe
list
summarize flag
capture noisily replace flag = "x"
replace flag = 0 if missing(flag)
generate next = d + 1
list d next
save kinds_again.parquet
use kinds_again.parquet, clear
describe
list
use fixtures/duckdb_latin1.parquet, clear
list
count if restaurant == "Coco Pazzo Café"
save latin1_again.dta
use latin1_again.dta, clear
list restaurant in 1
capture noisily use fixtures/latin1.csv, clear
capture noisily import delimited fixtures/latin1.csv, clear
