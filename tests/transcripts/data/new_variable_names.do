* A new variable takes only a variable name: letters, digits and _, not beginning with a digit,
* at most 32 characters and no reserved word. Otherwise no command could reach the column.
use fixtures/scores.csv
capture noisily generate a-b = 1
capture noisily generate x[1] = 5
capture noisily generate _n = 7
capture noisily generate 2nd = 1
capture noisily generate a_name_that_runs_on_past_the_limit = 1
capture noisily egen a.b = mean(score)
capture noisily rename score sc+ore
capture noisily encode name, generate(name code)
capture noisily tostring id, generate(id$)
capture noisily collapse (mean) m.s = score
generate ok_2 = 1
generate Übung = 2
describe
