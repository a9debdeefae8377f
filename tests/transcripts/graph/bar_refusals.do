* A refusal stops the do-file; the last command names the kind it cannot draw yet.
sysuse quob.sample01, clear
graph bar (p50) mpce, over(sector)
