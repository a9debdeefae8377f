* reshape long refuses what would make a wrong long layout: suffixes that are no numbers
* (the stub caught other variables) unless string is given, and an i() that does not
* identify the observations. The data stay as they were.
set language python
df = pd.DataFrame({"hh": [1, 1, 2], "inc1990": [10, 11, 20], "inc2000": [12, 13, 22], "income": [5, 6, 7], "inc_txt": ["a", "b", "c"]})
set language stata
capture noisily reshape long inc, i(hh) j(year)
drop income inc_txt
capture noisily reshape long inc, i(hh) j(year)
replace hh = 3 in 2
reshape long inc, i(hh) j(year)
list
