* svyset alone shows the design in force and changes nothing; svyset _n declares simple random
* sampling. Names that are not variables are refused at once.
use fixtures/survey_sample.csv
svyset
capture noisily svy: mean y
svyset psu [pw=w], strata(region)
svy: mean y
svyset
svy: mean y
capture noisily svyset nosuch
capture noisily svyset psu, strata(nosuch)
svy: mean y
svyset _n
svy: mean y
