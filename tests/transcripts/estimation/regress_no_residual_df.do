* As many coefficients as observations leave no residual degrees of freedom: the coefficients and
* R-squared stand, while Root MSE, the standard errors, the tests, the intervals and F are missing,
* as in R's summary(lm(...)) on the same rows (NaN and NA there). R 4.2 gives 26.42905 and
* -1.564246 for mpg ~ wt on rows 3-4; 21.4, -0.4 and 4.6 for mpg ~ factor(gear) on rows 1, 4 and
* 27; 14.13902, -1.407330 and 0.6408377 for mpg ~ wt + qsec on rows 1-3; R-squared 1 in each.
import delimited fixtures/mtcars.csv
regress mpg wt in 3/4
display e(N) " " e(df_r) " " e(r2) " " e(r2_a) " " e(rmse) " " e(F)
regress mpg i.gear if _n == 1 | _n == 4 | _n == 27, robust
generate wt2 = 2 * wt
regress mpg wt wt2 qsec in 1/3 [pw=hp]
display e(df_m) " " e(df_r) " " e(rmse)
* One more row than coefficients leaves one degree of freedom and every figure returns (R: F 3.143
* on 1 and 1 df, p 0.327, residual standard error 1.448).
regress mpg wt in 3/5
