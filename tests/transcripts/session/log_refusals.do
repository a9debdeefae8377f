* log using goes through the checks every writer makes: a name with a NUL character (here from
* a data cell, through a macro) would be cut short and name another file, a pipe would be waited
* on for good and a device written into; each is refused, and the file the name's first part
* names is left as it was.
set language python
import os
os.mkfifo("pipe.log")
os.symlink("/dev/null", "null.log")
pd.DataFrame({"x": [1, 2]}).to_stata("data.dta", write_index=False)
df = pd.DataFrame({"name": ["data.dta\x00.log"]})
set language stata
local f = name[1]
capture noisily log using "`f'"
capture noisily log using "`f'", replace
capture noisily log using "`f'", append
capture noisily log using pipe, append
capture noisily log using pipe, replace
capture noisily log using null, append
capture noisily log using null, replace
capture noisily log using pipe.log
use data.dta, clear
list
