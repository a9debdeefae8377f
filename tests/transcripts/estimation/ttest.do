* ttest: the two-sample test by the groups of a variable, each named by its value or its value
* label, and the one-sample test against a number, with the results left in r().
set language python
df = pd.DataFrame({"y": [5.0, 7.0, 9.0, 2.0, 4.0, 6.0, 8.0], "g": [1, 1, 1, 2, 2, 2, 2], "h": [2, 2, 2, 1, 1, 1, 1], "k": [1, 1, 2, 2, 3, 3, 3], "x": [2.0, 4.0, 6.0, 8.0, 10.0, None, None], "t": ["2", "4", "6", "8", "10", "n/a", ""]})
set language stata
ttest y, by(g)
display r(N_1) " " r(N_2) " " r(mu_1) " " r(mu_2) " " r(t) " " r(p) " " r(df_t)
ttest y, by(h)
ttest y if k < 3, by(k)
ttest x == 5
display r(N) " " r(mu_1) " " r(t) " " r(p) " " r(df_t)
ttest x==5
ttest x = 5
ttest t == 5
ttest x
ttest x ==
label define gl 1 "first" 2 "second"
label values g gl
ttest y, by(g)
