* A Python line that leaves the dataset alone, or touches one column, leaves every other column
* exactly as it was: its storage type, display format and values (true/false with missing
* values, bytes, dates beyond the nanoseconds' range, times of day).
use fixtures/duckdb_booleans_dates.parquet
generate byte small = id
describe
set language python
x = 1
set language stata
describe
list flag small d t
use fixtures/dates_outside.dta, clear
set language python
df["twice"] = df["fine"]
set language stata
describe
list
