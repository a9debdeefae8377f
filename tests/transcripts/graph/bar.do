* graph bar and hbar on the first sample dataset: the default mean, statistics with and
* without blanks, labelled categories, a weighted mean, file names and the notes they leave.
sysuse quob.sample01, clear
set show python on
graph bar mpce, over(sector)
graph bar mpce, over(sector)
graph bar (sum)mpce, over(sector)
graph hbar ( Median ) hhsize if age > 60, over(state) title(Older households)
gen urban = sector == "Urban"
label define urb 1 "Urban"
label values urban urb
graph bar mpce [pw=weight], over(urban) saving(weighted)
graph hist mpce
