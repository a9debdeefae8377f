* import and export move delimited text and workbooks; export keeps existing files.
* Like use, import replaces the data in memory only with clear.
import delimited fixtures/scores.csv
export excel using scores.xlsx
import excel scores.xlsx, firstrow clear
import excel using scores.xlsx, clear
import excel fixtures/book.xlsx, sheet(Totals) firstrow clear
export delimited using scores.txt
import delimited scores.txt, delimiters(",") clear
export delimited using scores.txt
