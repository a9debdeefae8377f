* An option a chart has no use for is refused, never dropped: kdensity's curves split by by().
sysuse quob.sample01, clear
graph kdensity mpce, by(sector) saving(curves)
graph kdensity mpce, over(sector)
