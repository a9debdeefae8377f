* coefplot after a real model: the Cox model's coefficients (log hazard ratios) on a catalogue
* page, a second page numbered, keep() and its refusal naming the terms on offer.
sysuse quob.sample03
quietly stset tenure_months, failure(left)
quietly stcox age i.dept
coefplot
coefplot, keep(age)
coefplot, keep(_cons)
