* Every * in a varlist is a wildcard; an in range may stand before or after the if; a
* command refuses body text it does not read and a backward range, leaving the data as it was.
set language python
df = pd.DataFrame({"id": [1, 2, 3, 4, 5, 6], "income": [10.0, 20, 30, 40, 50, 60], "hhincome": [1.0, 2, 3, 4, 5, 6], "x": [1, 2, 1, 2, 1, 2]})
set language stata
describe *inc*
count in 1/3 if id > 1
count if id > 1 in 1/3
recode x (1=9) in 1/3 if id > 0
list id x
capture recode x (2=7) junk
display _rc
capture keep in 5/3
display _rc
count
keep in 5/l
list id
keep id incme*
