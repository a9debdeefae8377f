* import reads compressed delimited text by the file's ending, and keeps dates of a workbook
* that lie outside the range of date-times as their text, saying so; export excel writes
* early dates with the serials spreadsheets use, which read back as the same dates.
import delimited fixtures/../io/fixtures/scores.csv.gz
list
import delimited using fixtures/../io/fixtures/scores.csv.zip, clear
import excel fixtures/../io/fixtures/dates_old.xlsx, firstrow clear
describe
list
drop far
export excel using early.xlsx
import excel early.xlsx, firstrow clear
list
