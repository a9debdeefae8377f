* capture noisily shows the error it catches and carries on; plain capture stays silent.
use fixtures/scores.csv
capture noisily summarize nosuch
display _rc
capture summarize nosuch
noisily capture quietly summarize nosuch
capture noisily frobnicate
quietly capture noisily display 1
display "still running"
