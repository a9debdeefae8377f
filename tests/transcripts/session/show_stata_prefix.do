* The Stata echo spells out the command and a short form of bysort alike.
set language python
df = pd.DataFrame({"g": [2, 1, 2], "x": [1.0, 2.0, 3.0]})
set language stata
set show stata on
bys g: gen n = _n
by g: gen m = _N
set show stata off
by nosuch: list
