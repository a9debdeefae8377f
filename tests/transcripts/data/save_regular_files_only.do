* The writers replace only regular files: a pipe in a target's place is left as it is.
set language python
import os, stat
os.mkfifo("pipe.csv")
os.mkfifo("pipe.html")
df = pd.DataFrame({"x": [1.5, 2.5]})
set language stata
capture noisily export delimited using pipe.csv, replace
capture noisily save pipe.csv, replace
capture noisily graph bar x, over(x) saving(pipe.html)
set language python
stat.S_ISFIFO(os.stat("pipe.csv").st_mode), stat.S_ISFIFO(os.stat("pipe.html").st_mode)
