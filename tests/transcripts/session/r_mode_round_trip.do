* R-mode lines between Stata commands: printed pipelines, an assignment that becomes the
* dataset, and Stata commands on what R mode left.
use fixtures/r_selftest.csv, clear
set language r
df %>% count(g)
df %>% group_by(g) %>% summarise(m = mean(y), n = n())
df <- df %>% mutate(tripled = y * 3)
set language stata
summarize tripled
collapse (mean) y, by(g)
