* ologit and oprobit: coefficient rows without a constant, the cut points below a separator,
* outcome levels numbered whatever their values, a factor regressor, a constant regressor
* dropped with a note, and the coefficient table left as the last model set it.
set language python
df = pd.DataFrame({"r": [1, 2, 3, 5, 1, 2, 3, 5, 2, 3, 1, 5, 2, 3, 3, 1, 5, 2, 1, 3], "x": [0.5, 1.0, 2.5, 3.0, 1.5, 0.0, 2.0, 4.0, 1.0, 3.5, 0.5, 2.5, 2.0, 1.5, 3.0, 1.0, 3.5, 0.5, 2.0, 2.5], "g": [1, 2, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3], "k": [4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4], "b": [0, 1, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1]})
set language stata
set show python on
logit b x
ologit r x i.g
display e(N) " " e(ll)
set show python off
oprobit r x k
oprobit b x
display e(N) " " e(ll)
