* replace reading its own variable at another row works row by row, in row order: a forward
* fill carries values down, a counter counts; the pandas it notes is a loop over the rows.
set language python
df = pd.DataFrame({"g": [1, 1, 1, 1, 2, 2], "x": [5.0, None, None, None, 7.0, None]})
set language stata
by g: replace x = x[_n-1] if missing(x)
generate c = 1
set show python on
replace c = c[_n-1] + 1 if _n > 1
set show python off
list
* Without such a reference replace stays one whole-column step.
replace c = c * 2 if g == 2
list c
