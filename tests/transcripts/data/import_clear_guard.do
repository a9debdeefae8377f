* import replaces the data in memory only with clear, as use does; a spreadsheet's name with
* a blank is repaired by rename with the old name quoted.
set language python
df = pd.DataFrame({"Member No": [1, 2, 3], "x": [4.0, 5.0, 6.0]})
set language stata
export delimited using members.csv
rename "Member No" member
describe
import delimited members.csv, clear
list
replace x = 0
import delimited members.csv
