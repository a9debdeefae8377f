* Lags, leads and differences count in periods of the time variable, not in rows.
set language python
df = pd.DataFrame({"id": [2, 1, 1, 2, 1, 2], "t": [2, 4, 1, 1, 2, 3], "x": [20.0, 4.0, 1.0, 10.0, 2.0, 30.0]})
df.attrs["tsset"] = "time=t panel=id"
set language stata
* The rows are neither sorted by time nor grouped by panel; time 3 is missing in panel 1.
generate lx = L.x
generate fx = F.x
generate dx = D.x
generate d2x = D2.x
generate s2x = S2.x
generate lrow = L._n
set language python
print(df)
# A period of two time units.
df.attrs["tsset"] = "time=t panel=id delta=2"
set language stata
generate l_two = L.x
set language python
print(df[["id", "t", "x", "l_two"]])
df.attrs["tsset"] = "time=t panel=id"
set language stata
* The pandas text finds each period by its time within its panel, as the operators do.
set show python on
generate shown = L2.x + D.x
set show python off
* Failures inside capture leave their return code.
capture generate bad = L._N
display _rc
set language python
df.attrs["tsset"] = "time=t"
set language stata
* Within by-groups a lag finds partners only among the group's rows: without panels the
* times repeat across ids, but not within one.
bysort id: generate g = L.x
set language python
print(df[["id", "t", "x", "g"]])
