* The monthly visitors sample: declared by month, decomposed with period 12 (the seasonal
* indices agree with statsmodels' seasonal_decompose to the four decimals shown), smoothed and
* drawn; declared as a panel of years, it draws one line per year or refuses a single line.
sysuse quob.sample04
tsset month
tsdecomp visitors, period(12)
tssmooth ma trend = visitors, window(2 1 2)
list month visitors trend visitors_trend visitors_seasonal in 1/8
tsline visitors occupancy
tsset year monthofyear
tsline visitors, by(year)
tsline visitors
