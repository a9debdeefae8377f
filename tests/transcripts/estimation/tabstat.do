* tabstat: the four shapes of its table, unweighted and weighted, and masking under set
* mincell, where a (group, variable) is small by its values present.
set language python
df = pd.DataFrame({"region": [1, 1, 1, 2, 2], "income": [10.0, 12.0, 14.0, 20.0, 25.0], "w": [1.0, 1.0, 2.0, 1.0, 3.0], "age": [30, 40, 50, 44, 43]})
set language stata
tabstat income, statistics(mean sd n) by(region)
tabstat income [aw=w], statistics(mean n) by(region)
tabstat income age, statistics(mean n)
tabstat income [aw=w], statistics(sd n sum)
tabstat income, statistics(mean) stats(sd)
tabstat income, statistics() stats(sd)
set show python on
tabstat income, statistics(mean sd n) by(region)
tabstat income [pw=w], statistics(mean)
set mincell 3
tabstat income, statistics(mean sd n) by(region)
set show python off
tabstat income age, statistics(mean n min max) by(region)
tabstat income, statistics(mean sd)
set mincell 6
tabstat income, statistics(mean count)
set mincell 2
tabstat income age, statistics(mean n max) by(region)
set mincell 0
set language python
df = pd.DataFrame({"city": ["Zürich", "Genève", "a city whose name is much longer than fifty characters"], "x": [1.0, 2.0, 8.0]})
set language stata
tabstat x, statistics(mean n) by(city)
