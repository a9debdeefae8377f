* A %td date reads as days since 1960-01-01 and a %tc time as milliseconds since then, in every
* command that reads numbers; list keeps showing them as dates. Reference numbers: R 4.2,
* as.numeric(as.Date(date) - as.Date("1960-01-01")), and lm(ozone ~ days) on those numbers.
use fixtures/daily.dta
describe date read_at
summarize date read_at
list date read_at in 1/2
pwcorr ozone date
regress ozone date
generate next = date + 1
generate later = date > 20398
list date next later in 4/6
egen first = min(date)
list first in 1
collapse (min) from=date (max) to=date (mean) ozone
describe
list
use fixtures/daily.dta, clear
codebook date
