* Monthly, quarterly, weekly and hourly series held as dates (written by haven): tsset counts
* days (or milliseconds) and says how to count the periods; an operator or smoother that finds
* nothing says why; the date options and a delta() that is no number name the real reason.
use fixtures/air_months.dta
tsset month
generate previous = L.passengers
generate change = D.passengers + S12.passengers
tssmooth ma smooth = passengers, window(1 1 1)
capture noisily tsset month, monthly
capture noisily tsset month, daily
capture noisily tsset month, format(%tm)
capture noisily tsset month, delta(1 month)
set language python
df["t"] = df["month"].dt.year * 12 + df["month"].dt.month
set language stata
tsset t
generate again = L.passengers
list month t passengers again in 1/3
generate text = string(month)
list month text in 1/2
use fixtures/jj_quarters.dta, clear
tsset quarter
capture noisily tsset quarter, quarterly
use fixtures/air_weeks.dta, clear
tsset week
tsset week, delta(7)
generate previous = L.temp
use fixtures/air_hours.dta, clear
tsset hour
tsset hour, delta(3600000)
use fixtures/chickweight.dta, clear
tsset chick time
generate previous = L.weight
generate before = L2.weight
tsset chick time, delta(2)
use fixtures/air_missing_day.dta, clear
capture noisily tsset d
drop if missing(d)
tsset d
