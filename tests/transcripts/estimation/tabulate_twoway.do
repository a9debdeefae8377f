* tabulate with two variables: percentages, the Pearson test, its refusals, masking, and rows
* that a missing value leaves out.
set language python
df = pd.DataFrame({"sex": [1] * 35 + [2] * 15 + [2, None], "region": [1] * 10 + [2] * 20 + [3] * 5 + [1] * 2 + [2] * 10 + [3] * 3 + [None, 4], "w": [1.0] * 52})
set language stata
label define s 1 "male" 2 "female"
label values sex s
label define reg 1 "North" 2 "South" 3 "East"
label values region reg
tab sex region, row chi2
display r(N) " " r(r) " " r(c)
tab sex region, col row
tab sex region if region < 3 & sex == 1, chi2
replace w = 0 if region == 3
tab sex region [iw=w], chi2
set show python on
set mincell 5
tab sex region, chi2
set show python off
tab sex region if sex == 2
display r(N) " " r(r) " " r(c)
