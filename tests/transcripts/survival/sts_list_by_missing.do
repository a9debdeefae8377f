* Rows whose by() value is missing belong to no block, so a by() variable missing on every row
* the if keeps, or on every row, leaves nothing to list: sts list refuses, naming it, instead of
* printing its heading alone. Where by() has values, each value lists a block.
sysuse quob.sample03
quietly stset tenure_months, failure(left)
generate w = cond(left == 1, ., 1)
sts list if left == 0, by(w) at(12 24)
capture sts list if left == 1, by(w) at(12 24)
display _rc
generate v = .
sts list, by(v)
