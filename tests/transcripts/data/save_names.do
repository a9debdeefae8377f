* save names a column a Stata file cannot hold and says how to rename it; a CSV holds any name.
set language python
df = pd.DataFrame({"Member No": [1, 2], "x": [1.0, 2.0]})
set language stata
capture save members.dta
display _rc
save members.csv
rename "Member No" member
save members.dta
use members.dta, clear
list
set language python
df = pd.DataFrame({"2nd": [1]})
set language stata
save second.dta
