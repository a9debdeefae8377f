* import reads compressed delimited text by the file's ending, and keeps dates of a workbook
* that lie outside the nanosecond range of date-times as dates; export excel writes early and
* far dates with the serials spreadsheets use, which read back as the same dates.
import delimited fixtures/../io/fixtures/scores.csv.gz
list
import delimited using fixtures/../io/fixtures/scores.csv.zip, clear
import excel fixtures/../io/fixtures/dates_old.xlsx, firstrow clear
describe
list
export excel using dates.xlsx
import excel dates.xlsx, firstrow clear
list
