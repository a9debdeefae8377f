* coefplot, sts graph and tsline take the title options that help promises.
sysuse quob.sample01, clear
quietly regress mpce age
coefplot, title(Spending and age) xtitle(Effect)
sysuse quob.sample03, clear
quietly stset tenure_months, failure(left)
sts graph, title(Staying on) ytitle(Still employed)
sysuse quob.sample04, clear
tsset month
tsline visitors, title(Visitors) xtitle(Month)
sts list, title(x)
