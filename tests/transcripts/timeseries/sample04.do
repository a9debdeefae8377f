* The monthly visitors sample: declared by month, decomposed with period 12 (the seasonal
* indices agree with statsmodels' seasonal_decompose to the four decimals shown) and smoothed.
sysuse quob.sample04
tsset month
tsdecomp visitors, period(12)
tssmooth ma trend = visitors, window(2 1 2)
list month visitors trend visitors_trend visitors_seasonal in 1/8
tsset year monthofyear
