* Failure codes may be texts in quotes: outcome "D" marks the deaths that status 2 marks, so
* both declarations give the same settings and the same model.
import delimited fixtures/lung.csv
stset time, failure(outcome == "D")
stcox age sex
stset time, failure(status == 2)
stcox age sex
stset time, failure(outcome == "D" "X")
stset time, failure(outcome)
