* tsset on a daily %td date: the time variable counts days since 1960-01-01, a week-end is a gap,
* and a lag reaches back one day; tsline and graph line draw a date axis. A date written as text
* is refused.
use fixtures/daily.dta
tsset date
generate previous = L.ozone
list date ozone previous in 4/6
tsline ozone, saving(ozone_tsline.html)
graph line ozone date, saving(ozone_line.html)
graph histogram date, bin(3) saving(date_histogram.html)
tsset day
