* RECIPE 2 -- Is there a pay gap between men and women?
* Question: Do women earn less than men, and is the gap the same at every job level?
* Asked by: an HR team answering a pay-equity request from the works council.
*
* The staff sample has each employee's annual salary, gender and job level.
sysuse quob.sample03, clear

* Mean and median salary by gender, with the number of people behind each figure.
tabstat salary, statistics(mean median n) by(gender)

* Is the difference in mean salary larger than chance? Read the t statistic and the
* two-sided p-value on the last line. The table names each group: diff is the mean of the
* first one (gender = Female) minus the second's (gender = Male), so a negative diff says
* that women earn less on average.
ttest salary, by(gender)

* The gap can come from men and women holding different levels. Compare like with like:
* mean salary by level and gender, one row per combination.
egen levelmean = mean(salary), by(level gender)
tabstat salary, statistics(mean n) by(level)
bysort level gender: generate first = _n == 1
list level gender levelmean if first
