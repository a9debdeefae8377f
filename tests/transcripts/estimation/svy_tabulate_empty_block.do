* Empty cells that hold a departure from independence of their own (a = 2 or 3 never meets
* b = 2 or 3) leave the design-based test undefined: no cell proportion measures that
* departure, and the table says so instead of printing a statistic of round-off.
set language python
df = pd.DataFrame({"a": [1 + i % 3 for i in range(48)], "b": [1 + (i // 3) % 3 if i % 3 == 0 else 1 for i in range(48)], "w": [1 + (i * 7) % 5 for i in range(48)]})
set language stata
tabulate a b
svyset _n [pw=w]
svy: tabulate a b
