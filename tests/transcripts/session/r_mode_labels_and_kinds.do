* What R mode leaves in the dataset is what Stata commands read: labels follow a renamed
* column and leave with a dropped one, and a logical column with NA is numbers with missing
* values. Notes say what R mode did that R would say too.
use fixtures/labelled_staff.dta, clear
set language r
df <- df %>% rename(grade = rating) %>% select(-level) %>% mutate(level = 1, high = salary > 45000)
df %>% count(gender, n)
df <- df %>% group_by(dept)
set language stata
describe
label list
tabulate grade
replace high = 0 if missing(high)
collapse (mean) high, by(gender)
list
