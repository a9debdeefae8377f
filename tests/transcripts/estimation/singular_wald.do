* The Wald F of robust and survey regressions when the tested coefficients' covariance is
* singular: carb 6 and carb 8 hold one car each, so their residuals are 0 and their scores give
* the covariance no variation in one direction. F is not shown (R's waldtest and regTermTest
* refuse the singular matrix too); the coefficients and their errors are.
import delimited fixtures/mtcars.csv
regress mpg i.carb, robust
display e(F)
generate w = cond(carb == 1, 0, 1 + mod(_n, 3))
regress mpg i.carb [pw=w]
svyset _n [pw=w]
svy: regress mpg i.carb
