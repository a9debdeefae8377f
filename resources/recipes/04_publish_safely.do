* RECIPE 4 -- Can this table be published without revealing anyone?
* Question: Which cells of a frequency table are too small to publish, and what must be hidden?
* Asked by: a health department releasing tables under a small-numbers rule.
*
* A table with very small counts can identify people. `set mincell` hides counts below the
* threshold, and hides enough other cells that the totals cannot give them away.
sysuse quob.sample02, clear

* The full table first: large households (eight people or more) by state and household
* size. Some cells hold only a few households, and a household of 13 in a small state could
* be someone's neighbours.
tabulate state hhsize if hhsize >= 8

* Now with the rule that no count below 10 is shown. The small cells show "<10"; some
* others show "*", because a total minus the cells beside them would give a small count
* back. Read the footnote under the table: it says what each mark means.
set mincell 10
tabulate state hhsize if hhsize >= 8

* Back to showing every count.
set mincell off
