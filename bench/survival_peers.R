# R's survfit on the benchmark's subjects (log-log limits): the median of REPEAT fits, for the
# continuous times and for the 120 distinct times. Usage: Rscript survival_peers.R DATA.dta REPEAT
suppressMessages({library(survival); library(haven)})
args <- commandArgs(trailingOnly = TRUE)
df <- as.data.frame(read_dta(args[1]))
repeat_count <- as.integer(args[2])
for (pair in list(c("km_continuous", "t"), c("km_120_times", "t120"))) {
  times <- sapply(seq_len(repeat_count), function(i) system.time(
    survfit(Surv(df[[pair[2]]], df$d) ~ 1, conf.type = "log-log"))[["elapsed"]])
  cat("RESULT", pair[1], median(times), "\n")
}
time_of <- function(f) median(sapply(seq_len(repeat_count), function(i) system.time(f())[["elapsed"]]))
cat("RESULT sts_test_dept", time_of(function() survdiff(Surv(t, d) ~ dept, data = df)), "\n")
cat("RESULT stcox_breslow", time_of(function() coxph(Surv(t, d) ~ age + factor(dept) + female,
                                                   data = df, ties = "breslow")), "\n")
cat("RESULT stcox_efron", time_of(function() coxph(Surv(t, d) ~ age + factor(dept) + female,
                                                 data = df, ties = "efron")), "\n")
