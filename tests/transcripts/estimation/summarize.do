* summarize: every numeric column by default, a text column read as numbers, weights, r()
* and by-groups with labelled and missing keys.
set language python
df = pd.DataFrame({"x": [1.0, 2.0, 3.0, 4.0, 10.0, None], "g": [1, 1, 2, 2, 2, 1], "h": [3.0, 3.0, 2.5, None, 2.5, 3.0], "s": ["a", "b", "1", "2", "c", "d"], "t": ["p", "q", "r", "s", "t", "u"], "w": [1.0, 2.0, 0.0, -1.0, 3.0, 1.0]})
set language stata
summarize
summarize x s t
display r(N) " " r(sum) " " r(mean) " " r(min)
summarize x if g == 1 & x < 2
display r(N) " " r(mean) " " r(sd)
summarize x [aw=w]
summarize x [fw=w]
summarize x [pw=w]
summarize x if 0
display r(N) " " r(sum)
label define gl 1 "low" 2 "Zürich"
label values g gl
by g: summarize x
by g h: summarize x
display r(N) " " r(mean)
by g: summarize x if 0
display r(N) " " r(mean)
set show python on
summarize x g
set show python off
