* A survey table's cells are counted before its matrices are built: each family of estimates
* has a covariance of cells by cells, so 200 by 200 values are refused at once, in plain
* tabulate's words.
set language python
df = pd.DataFrame({"a": [i % 200 for i in range(4000)], "b": [(i * 7) % 200 for i in range(4000)]})
set language stata
svyset _n
svy: tabulate a b
