* saving(name, replace) reads replace as the flag it is. A page the program wrote is drawn
* again under its name without it; any other file of that name is replaced only when replace
* is given, and one that is not a page never.
sysuse quob.sample01, clear
graph bar mpce, over(sector) saving(report)
graph bar hhsize, over(sector) saving(report)
graph hist mpce, saving(report, replace)
graph hist hhsize, saving(report)
set language python
open("theirs.html", "w").write("<html><head></head><body>their own page</body></html>")
open("notes.txt", "w").write("notes")
set language stata
capture noisily graph bar mpce, over(sector) saving(theirs)
capture noisily graph hist mpce, saving("theirs.html")
capture noisily graph bar mpce, over(sector) saving(theirs, append)
capture noisily graph bar mpce, over(sector) saving(notes.txt, replace)
set language python
print(open("theirs.html").read(), open("notes.txt").read())
set language stata
graph bar mpce, over(sector) saving(theirs, replace)
graph bar mpce, over(sector) saving("my, report", replace)
set language python
import os
print(sorted(f for f in os.listdir(".") if f.endswith(".html")))
