* RECIPE 5 -- Did every record find its match?
* Question: When adding department figures to each employee, which records did not match?
* Asked by: a data manager joining a lookup table onto the staff file.
*
* We make a small lookup file of department averages, then merge it back onto the staff.
sysuse quob.sample03, clear

* The lookup table: one row per department with its mean salary. `recipe run` works in a
* scratch folder of its own; run as a copy in your folder, the save refuses rather than
* overwrite a file of yours with this name.
preserve
collapse (mean) deptsalary=salary, by(dept)
save "recipe05_dept_means.dta"
restore

* Many employees share one department: a many-to-one merge on dept.
* Read the table merge prints: every row should be "matched"; any other line needs a look.
merge m:1 dept using "recipe05_dept_means.dta"

* The merge leaves _merge (3 = matched); count the rows that did not match.
count if _merge != 3
