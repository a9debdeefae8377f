* The coefficient plot is a command of its own: graph coefplot says so and draws nothing.
sysuse quob.sample01, clear
graph coefplot
