* Values of Stata files that the dataset keeps in another kind: dates outside the date-time
* range as dates all the same (their numbers kept, saved back as they came), times of day as
* date-times, .a to .z through use and save, Latin-1 texts.
use fixtures/dates_outside.dta
list
describe
summarize day moment
generate later = day + 1
list day later in 4
count if day == 2936549
sort day
list day
save dates_again.dta
use dates_again.dta, clear
describe
list
use fixtures/clock.dta, clear
list
save clock_again.dta
use clock_again.dta, clear
list
use fixtures/extended_missing.dta, clear
list
label list
count if missing(x)
generate y = x * 2
count if missing(y)
drop y
save extended_again.dta
use extended_again.dta, clear
label list
count if missing(q)
use fixtures/latin1.dta, clear
list
