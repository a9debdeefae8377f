* Help pages: a page with its sysuse line, one whose examples make their own data, the svy
* forms, and the recipes' listing.
help count
help reshape
help svy: mean
help browse
recipe dir
