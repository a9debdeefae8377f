# The R side of bench/end_to_end: dplyr, base R and survey on the files pandas_side.py made,
# read with haven. R has no Parquet reader here (no arrow), so those rows are left out.
# Usage: Rscript r_side.R RUNS FOLDER; prints "RESULT <name> <seconds>", medians of RUNS.
# ONLY (a comma-separated list of names) restricts the operations.
suppressMessages(library(dplyr))
suppressMessages(library(haven))
suppressMessages(library(survey))
options(dplyr.summarise.inform = FALSE)
args <- commandArgs(trailingOnly = TRUE)
runs <- as.integer(args[1])
folder <- args[2]
only <- strsplit(Sys.getenv("ONLY"), ",")[[1]]
path <- function(name) file.path(folder, name)

df <- zap_formats(read_dta(path("data.dta")))
keys <- read_dta(path("keys.dta"))
dense <- read_dta(path("dense.dta"))
ids <- read_dta(path("ids.dta"))
ts <- read_dta(path("ts.dta"))
tx <- read_dta(path("text.dta"))
percentiles <- c(0.01, 0.05, 0.10, 0.25, 0.50, 0.75, 0.90, 0.95, 0.99)
survey <- function(name) {
  d <- zap_formats(read_dta(path(name)))
  d$a <- factor(d$a)
  d$b <- factor(d$b)
  svydesign(ids = ~1, weights = ~w, data = d)
}
svy20 <- survey("svytab_20k.dta")

joined <- function(left, right, key) {
  out <- full_join(left, right, by = key)
  arrange(out, .data[[key]])
}
statistics <- function(x) c(sum(!is.na(x)), mean(x, na.rm = TRUE), sd(x, na.rm = TRUE),
                            min(x, na.rm = TRUE), max(x, na.rm = TRUE))
detail <- function(v) {
  v <- v[!is.na(v)]
  m <- mean(v)
  d <- v - m
  list(quantile(v, percentiles), length(v), m, sd(v), mean(d^2), mean(d^3), mean(d^4),
       head(sort(v), 4), tail(sort(v), 4))
}

cases <- list(
  use = function() read_dta(path("data.dta")),
  sort = function() arrange(df, id2, v1),
  collapse_100k = function() df %>% group_by(id2) %>% summarise(v1 = mean(v1)),
  collapse_100 = function() df %>% group_by(id1) %>% summarise(v1 = mean(v1)),
  merge_m1 = function() joined(df, keys, "id2"),
  generate = function() mutate(df, y = if_else(v2 > 0, 2 * v1 + 1, NA_real_)),
  merge_11 = function() joined(dense, ids, "id"),
  egen_group = function() df %>% group_by(id1, id2) %>% mutate(g = cur_group_id()) %>% ungroup(),
  tssmooth = function() mutate(ts, s = as.numeric(stats::filter(y, rep(1 / 5, 5), sides = 2))),
  tssmooth_wide = function() mutate(ts, s = as.numeric(stats::filter(y, rep(1 / 201, 201),
                                                                      sides = 2))),
  text_generate = function() mutate(tx, s = paste0(toupper(substr(name, 2, 4)), nchar(name))),
  summarize = function() lapply(df, statistics),
  tab1 = function() table(df$id1),
  tab2 = function() table(dense$id1, dense$g10),
  detail = function() detail(df$v1),
  svytab_20k = function() svychisq(~a + b, svy20, statistic = "F")
)
# svychisq builds the rows-by-cells matrix: at 20,000 rows it takes minutes and about 4 GB, so
# it runs once; at 100,000 rows it would need some 20 GB and is left out.
runs_of <- function(name) if (startsWith(name, "svytab")) 1 else runs
for (name in names(cases)) {
  if (length(only) > 0 && !(name %in% only)) next
  seconds <- numeric(runs_of(name))
  for (r in seq_along(seconds)) {
    start <- proc.time()[["elapsed"]]
    result <- cases[[name]]()
    seconds[r] <- proc.time()[["elapsed"]] - start
  }
  cat(sprintf("RESULT %s %.4f\n", name, median(seconds)))
}
