* summarize under set mincell: small variables, two values, Min and Max hidden, footnotes
* per by-group.
set language python
df = pd.DataFrame({"x": [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0], "y": [1.0, 2.0, None, None, None, None, 3.0], "z": [1.0, 2.0] + [None] * 5, "g": [1, 1, 1, 2, 2, 2, 2]})
set language stata
set mincell 5
summarize x
summarize x y z
summarize y
by g: summarize x
