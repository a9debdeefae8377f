* RECIPE 4 -- Can this table be published without revealing anyone?
* Question: Which cells of a frequency table are too small to publish, and what must be hidden?
* Asked by: a health department releasing tables under a small-numbers rule.
*
* A table with very small counts can identify people. `set mincell` hides counts below the
* threshold, and hides enough other cells that the totals cannot give them away.
sysuse quob.sample02, clear

* The full table first: households by state and sector.
tabulate state sector

* Now with the rule that no count below 10 is shown. Read the footnote: it says which
* cells were hidden and why.
set mincell 10
tabulate state sector

* Back to showing every count.
set mincell off
