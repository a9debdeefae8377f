* RECIPE 1 -- Who leaves, and how fast?
* Question: How long do employees stay, and do some departments lose people faster?
* Asked by: a personnel analyst preparing the annual retention report.
*
* The staff sample has one row per employee: months employed (tenure_months) and whether
* they left (left = 1) or are still employed (left = 0, so their time is censored).
sysuse quob.sample03, clear

* Declare the survival data: time is tenure_months, the event is leaving.
* Read the block: how many employees, how many left, and the total months at risk.
stset tenure_months, failure(left)

* The share still employed after one, two and three years, department by department.
* "Survivor function" is that share; compare the 36-month rows across departments.
sts list, by(dept) at(12 24 36)

* Do the departments differ more than chance would make them? A small Pr>chi2 says yes.
sts test dept

* Leaving by age and department together. A hazard ratio below 1 means people leave more
* slowly: read the age row as the change for each year of age.
stcox age i.dept
