* SIGINT stops a Python line that would otherwise run for ever: the line is stopped as a
* Break is, and the do-file stops there.
sysuse quob.sample04
set language python
import os, signal
os.kill(os.getpid(), signal.SIGINT)
while True: pass
