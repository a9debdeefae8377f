* A value that is infinite cannot be drawn: the chart names the variable and writes no page.
sysuse quob.sample01, clear
generate r = mpce / (year - year)
graph bar r, over(state)
