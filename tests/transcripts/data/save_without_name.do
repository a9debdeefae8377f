* save without a file name writes back only into the .dta file the data were used from: never
* into an example dataset, a file that was imported, or a file of another kind; an empty name
* or a folder's name is no file name.
sysuse quob.sample04
capture noisily save, replace
capture noisily save "", replace
import delimited fixtures/scores.csv, clear
capture noisily save, replace
use fixtures/scores.csv, clear
capture noisily save, replace
capture noisily save using "", replace
save scores
use scores, clear
save, replace
preserve
clear
import delimited fixtures/scores.csv
restore
save, replace
capture noisily save adir/
capture noisily graph bar score, over(name) saving("")
capture noisily graph bar score, over(name) saving(charts/)
capture noisily export delimited scores.csv
