* A Stata file cannot hold an infinite value: save names the column, the observation and the
* file it did not write. A file cut short is named with where its data stop.
set language python
import numpy as np
df = pd.DataFrame({"id": range(1, 401), "x": [1.5] * 400})
df.loc[2, "x"] = np.inf
set language stata
capture noisily save withinf.dta
replace x = 2 in 3
save whole.dta
set language python
data = open("whole.dta", "rb").read()
open("cut.dta", "wb").write(data[: len(data) // 2])
open("header_only.dta", "wb").write(data[:300])
set language stata
capture noisily use cut.dta, clear
capture noisily use header_only.dta, clear
