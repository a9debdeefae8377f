* Charts of dates and of texts: a date has no zero for a bar, pie or stem to grow from, a sum
* of dates means nothing, a text column is refused rather than read for the texts that look
* like numbers; a count of dates and a dot chart of dates are drawn.
use fixtures/daily.dta
capture noisily graph bar (max) date, over(day)
capture noisily graph pie (min) read_at, over(day)
capture noisily graph lollipop date, over(day)
capture noisily graph dot (sum) date, over(day)
capture noisily graph box day
capture noisily graph scatter ozone day
graph bar (count) date, over(temp)
graph dot (max) read_at, over(temp)
