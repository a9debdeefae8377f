* tabulate: one-way tables with labels in stored-value order, weights, nolabel and masking;
* two-way tables with row and column percentages and the Pearson test.
set language python
df = pd.DataFrame({"region": [1] * 12 + [2] * 30 + [3] * 3 + [4] * 25, "w": [2.5] * 69 + [-4.0], "city": ["Zürich"] * 40 + ["Genève"] * 20 + [""] * 10})
set language stata
label define reg 1 "North" 2 "South" 3 "East" 4 "West"
label values region reg
tabulate region
display r(N) " " r(r)
tab region [aw=w]
display r(N)
tab region, nolabel
tab city
set show python on
set mincell 5
tab region
tab region if region == 3
set show python off
tab region if region == 3 | region == 1
set mincell 0
tab region if 0
display r(N) " " r(r)
