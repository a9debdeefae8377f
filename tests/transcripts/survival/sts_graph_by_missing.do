* Rows whose by() value is missing belong to no curve, so a by() variable missing on every row
* leaves nothing to draw: sts graph refuses, naming it, instead of writing an empty page.
sysuse quob.sample03
quietly stset tenure_months, failure(left)
generate v = .
sts graph, by(v)
