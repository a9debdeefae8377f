* contract, reshape and label list refuse what they cannot do, and the data stay as they were.
set language python
df = pd.DataFrame({"id": [1, 1, 2, 2], "t": [1, 2, 1, 2], "x": [5.0, 6.0, 7.0, 8.0]})
set language stata
capture contract x, percent
display _rc
capture reshape wide x, i(id t) j(t)
display _rc
count
contract x, percent(share)
list
label list nosuch
