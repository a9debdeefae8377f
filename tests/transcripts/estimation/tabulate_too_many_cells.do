* A two-way table's cells are counted before it is built: 100,000 by 100,000 values would
* need ten billion cells, so it is refused at once.
set language python
df = pd.DataFrame({"a": range(100000), "b": [(i * 7) % 100000 for i in range(100000)]})
set language stata
tabulate a b
