* A whole-number column keeps its kind through replace when every new value is a whole number
* it holds; a fraction widens it to double. save keeps the widths, and use reads them back.
use fixtures/inspect_people.dta
replace id = 99 in 5
replace id = id + 1
replace sex = 3 if sex == 2
describe id sex
save kinds.dta
use kinds.dta, clear
describe id sex
replace id = 2.5 in 1
describe id
