* logit, probit, poisson and nbreg: the header of likelihood statistics, the table with the
* constant last, a factor term, a collinear regressor dropped with a note, nbreg's alpha line,
* the stored results and the pandas line of each.
set language python
df = pd.DataFrame({"y": [0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0], "x": [1.5, 2.0, 0.5, 3.0, 2.5, 1.0, 4.0, 3.5, 0.0, 1.0, 2.0, 3.0, 4.5, 0.5, 2.5, 1.5], "g": [1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1], "n": [0, 2, 1, 4, 3, 0, 7, 5, 1, 2, 0, 3, 9, 1, 4, 0], "two": [3.0, 4.0, 1.0, 6.0, 5.0, 2.0, 8.0, 7.0, 0.0, 2.0, 4.0, 6.0, 9.0, 1.0, 5.0, 3.0], "k": [7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7], "big": [2, 5, 0, 3, 7, 1, 4, 2, 6, 3, 0, 5, 1, 2, 8, 4]})
set language stata
set show python on
logit y x i.g
display e(N) " " e(ll) " " e(chi2) " " e(r2_p)
probit y x if g < 3
logit y x two k
poisson n x i.g
display e(N) " " e(ll) " " e(chi2) " " e(r2_p)
nbreg big x
display e(N) " " e(ll) " " e(alpha)
nbreg n x
