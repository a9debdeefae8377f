* The chart help: the chart list, charts with their data layouts (a category column and
* numbers only), hbar's own example, shortened kinds, words that name no chart, coefplot
* and the datasets; further words are ignored.
help graph
help graph hbar
help graph line
help graph scatter
help graph his
help GRAPH   Pyra  extra
help graph sta
help graph sl
help graph coef
help graph coefplot
help coefplot with words
help datasets now
