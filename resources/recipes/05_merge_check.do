* RECIPE 5 -- Did every record find its match?
* Question: When adding department figures to each employee, which records did not match?
* Asked by: a data manager joining a lookup table onto the staff file.
*
* We make a small lookup file of department averages, then merge it back onto the staff.
sysuse quob.sample03, clear

* The lookup table: one row per department with its mean salary, saved in this folder.
preserve
collapse (mean) deptsalary=salary, by(dept)
save "dept_means.dta", replace
restore

* Many employees share one department: a many-to-one merge on dept.
* Read the table merge prints: every row should be "matched"; any other line needs a look.
merge m:1 dept using "dept_means.dta"

* The merge leaves _merge (3 = matched); count the rows that did not match.
count if _merge != 3
