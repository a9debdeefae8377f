* reshape between wide and long on a panel made in Python: matching, the suffix order (9, 10),
* a suffix that is no number refused without the string option, the summaries and the
* equivalent pandas lines. The long rows and kinds are those of pandas 1.5.3 concat of one
* block per suffix and a stable sort by i and j.
set language python
df = pd.DataFrame({"id": [1, 2, 3], "inc1990": [10, 20, 30], "inc2000": [11, 21, 31], "exp2000": [5.5, 6.5, 7.5], "sex": ["m", "f", "m"]})
set language stata
set show python on
reshape long inc exp, i(id) j(year)
list
reshape wide inc exp, i(id) j(year)
set show python off
list
set language python
df = pd.DataFrame({"id": [2, 1], "x10": [1, 2], "x9": [3, 4], "x2b": [5, 6]})
set language stata
capture noisily reshape long x, i(id) j(k)
reshape long x, i(id) j(k) string
list
set language python
print(df.dtypes.to_string())
df = pd.DataFrame({"id": [2, 1], "x10": [1, 2], "x9": [3, 4]})
set language stata
reshape l x, i(id) j(k) string
list
reshape wide x, i(id) j(k)
list
set language python
df = pd.DataFrame({"id": [1, 2], "inc01": [1, 2], "inc1": [3, 4]})
set language stata
reshape long inc, i(id) j(year)
