* One rule for infinite values: every descriptive command and collapse refuses a variable that
* holds one, naming it, as the estimators do, and so does a weight that holds one; the data stay
* as they were. A selection that leaves the infinity out is worked out as usual, and counts and
* first values take it. The language's missing values are unchanged: missing() is false for an
* infinity, while x == . compares it as every comparison does, above every number.
set language python
import numpy as np
df = pd.DataFrame({"x": [float(i) for i in range(1, 51)], "y": [float(i % 7) for i in range(50)], "b": [i % 2 for i in range(50)]})
df.loc[9, "x"] = np.inf
set language stata
capture noisily summarize x
capture noisily summarize
capture noisily summarize x, detail
capture noisily by b, sort: summarize x
capture noisily summarize x [aweight = y]
capture noisily tabstat x, statistics(mean sd)
capture noisily correlate x y
capture noisily pwcorr y x
capture noisily ttest x == 0
capture noisily ttest x, by(b)
capture noisily mean x
capture noisily collapse (mean) x, by(b)
capture noisily collapse (max) x (mean) y
capture noisily summarize y [aweight = x]
capture noisily tabstat y [aweight = x]
capture noisily tabulate b [fweight = x]
capture noisily collapse (mean) y [aweight = x * 2], by(b)
describe
summarize y [aweight = x] if x < 100
summarize x if x < 100
ttest x == 25 if x < 100
count if missing(x)
count if x == .
collapse (count) x (first) fx=x (mean) y, by(b)
list
