* A stacked area adds its bands, so an average is refused once the table is made; the refusal
* stops the do-file and writes no page.
sysuse quob.sample01, clear
graph stream (mean) mpce, over(year) by(state)
