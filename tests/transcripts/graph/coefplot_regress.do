* coefplot after regress on the sample data: the slopes without the constant, a second and a
* third page numbered, the constant added to a kept term, and keep() naming a term the model
* does not have.
sysuse quob.sample01, clear
regress mpce education i.sector
coefplot
coefplot, keep(education) constant
coefplot, drop(education)
coefplot, keep(age)
