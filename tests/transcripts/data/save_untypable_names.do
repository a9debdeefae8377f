* Names exported sheets bring (a line break, a quote, a NUL) cannot be typed: wildcards reach
* them, and save's refusal gives the Python line that renames one.
set language python
df = pd.DataFrame({"Total\n(USD)": [1, 2], 'a"q': [3, 4], "x\x00y": [5, 6], "Member No": [7, 8],
                   "Notes\n(2024)": ["a", "b"]})
set language stata
capture noisily save names.dta
set language python
df = df.rename(columns={'Total\n(USD)': 'total'})
set language stata
capture noisily save names.dta
drop a* Notes*
capture noisily save names.dta
order x*, last
capture noisily save names.dta
rename "Member No" member
keep total member
save names.dta
use names.dta, clear
list
