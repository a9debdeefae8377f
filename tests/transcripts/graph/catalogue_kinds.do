* The nine later chart kinds on the sample data: each example as the help prints it, shortened
* kind words, if, weights and a statistic; the last names a by() with more than two groups.
sysuse quob.sample01, clear
graph dot mpce, over(state) sort
graph lollipop mpce, over(state)
graph lol (median) mpce if year == 2018, over(sector)
graph dumbbell mpce, over(state) by(sex)
graph dum mpce [aw=weight], over(ageband) by(sector)
graph pyramid, over(ageband) by(sex)
graph pyr [pw=weight], over(ageband) by(sex) title("People by age")
graph slope mpce, over(state) by(sector)
graph bump mpce, over(state) by(year)
graph area mpce year
graph stackarea (count) mpce, over(year) by(sector)
graph stream (count) mpce, over(year) by(state)
graph stacka mpce [pw=weight], over(year) by(sex)
graph slope mpce, over(state) by(year)
