* RECIPE 6 -- Which months are busy, once the trend is taken out?
* Question: How much do visitor numbers rise and fall with the season?
* Asked by: a tourism board planning staff and marketing through the year.
*
* The monthly sample holds eight years of visitor counts, one row per month.
sysuse quob.sample04, clear

* Tell Quobel which variable counts time.
tsset month

* Split visitors into trend, seasonal pattern and remainder. Read the index column: how
* many visitors above or below the trend each month of the year brings.
tsdecomp visitors, period(12)

* A twelve-month moving average shows the trend alone.
tssmooth ma trend = visitors, window(6 1 5)
list month visitors trend in 10/15
