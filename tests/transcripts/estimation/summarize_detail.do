* summarize, detail: percentiles, extremes and moments with 0 to 3 values and more, and the
* masked detail under set mincell.
set language python
df = pd.DataFrame({"x": [3.1, 4.7, None, 2.2, 9.8, 5.5, 5.5, 1.05, 7.25, 6.6], "one": [None] * 9 + [4.0], "two": [None] * 8 + [1.0, 3.0], "three": [None] * 7 + [2.0, 2.0, 5.0], "none": [None] * 10})
set language stata
summarize x, detail
summarize none one, detail
summarize two three, detail
set mincell 5
summarize x three, detail
set show python on
summarize x, detail
