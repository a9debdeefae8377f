* The Kaplan-Meier listing on the staff sample: leavers by department at chosen tenures.
sysuse quob.sample03
stset tenure_months, failure(left)
sts list, by(dept) at(12 24 36)
