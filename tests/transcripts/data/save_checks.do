* save checks names first and says what a Stata file cannot hold: integers beyond 2^53 are
* saved as text, value labels of text variables and codes that are not whole numbers of the
* long range are left out, and label sets keep their names.
set language python
df = pd.DataFrame({"": [1, 2], "b": ["x", "y"]})
set language stata
capture save blank.dta
display _rc
save blank.csv
set language python
df = pd.DataFrame({"id": [9007199254740993, 1], "q1": [1, 2], "q2": [2, 1], "n": [1, 2], "name": ["a", "b"]})
set language stata
save wide.dta
label define yesno 1 "yes" 2 "no"
label values q1 q2 yesno
label define odd 1.5 "half" 3000000000 "big" 1 "one"
label values n odd
label define names 1 "first"
label values name names
save labels.dta
use labels.dta, clear
list
label list
set language python
reader = pd.io.stata.StataReader("labels.dta")
frame = reader.read()
print(reader.value_labels(), reader.lbllist)
print(frame["id"].tolist())
