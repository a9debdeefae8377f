* A method called with inplace=True returns None: `df = ` its result is refused, and the data
* Stata commands see are those from before the line, the column it dropped in place included.
import delimited fixtures/scores.csv
set language python
df.drop(columns=["score"], inplace=True)
df = df.dropna(inplace=True)
