* A design over a small dataset made in Python; its echo, and its pandas with `set show`.
set language python
df = pd.DataFrame({"village": [1, 1, 2, 2], "stratum": [1, 1, 2, 2], "multiplier": [10.5, 20.0, 30.0, 12.0]})
set language stata
svyset village [pw=multiplier], strata(stratum)
svyset
svyset _n, singleunit(certainty)
capture noisily svyset villag [iw=multiplier]
svyset
set show python on
set show stata on
set show r on
svyset village [pw=multiplier], strata(stratum)
capture svyset village [pw=Multiplier]
display _rc
capture svyset village [fw=multiplier]
display _rc
capture svyset village, strata
display _rc
svyset village, clear
