* The R block after a result: library lines, the stata_missing definition, wrapped
* statements and the comparison note; one comment line where there is no R to show.
use fixtures/r_groups.csv, clear
set show r on
count if income > 1000
by state: count
egen m = mean(income) if age > 20
collapse (mean) income (sum) age [aw=weight], by(state sector)
duplicates report state
rename income earnings
keep in -3/l
