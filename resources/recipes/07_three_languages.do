* RECIPE 7 -- The same analysis in Stata, pandas and R
* Question: How would I write this analysis in pandas or R?
* Asked by: an analyst moving work between teams that use different tools.
*
* With `set show`, every command prints the same step written in pandas and in R beneath
* its result, ready to copy.
sysuse quob.sample02, clear
set show python on
set show r on
summarize mpce
count if sector == 1
set show python off
set show r off

* Python mode runs pandas lines on the same data, as df; then back to Stata.
set language python
round(df["mpce"].mean(), 2)
set language stata
