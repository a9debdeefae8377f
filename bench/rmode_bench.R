# The pipelines of rmode_bench.cpp in dplyr, on the same generated data.
# Usage: Rscript bench/rmode_bench.R [ROWS] [REPEAT]; prints "RESULT <name> <seconds>".
suppressMessages(library(dplyr))
options(dplyr.summarise.inform = FALSE)
args <- commandArgs(trailingOnly = TRUE)
rows <- if (length(args) > 0) as.numeric(args[1]) else 1e7
repeats <- if (length(args) > 1) as.integer(args[2]) else 3
i <- seq(0, rows - 1)
df <- tibble(g = as.integer((i * 7919) %% 1000), x = ((i * 104729) %% 100003) / 1000)
rm(i)
pipelines <- list(
  summarise = function() df %>% group_by(g) %>% summarise(m = mean(x), n = n()),
  filter = function() df %>% filter(x > 50),
  mutate = function() df %>% mutate(y = x * 2),
  arrange = function() df %>% arrange(g, desc(x)),
  grouped_mutate = function() df %>% group_by(g) %>% mutate(m = mean(x)),
  count = function() df %>% count(g)
)
for (name in names(pipelines)) {
  best <- Inf
  for (r in seq_len(repeats)) {
    start <- Sys.time()
    result <- pipelines[[name]]()
    best <- min(best, as.numeric(Sys.time() - start, units = "secs"))
  }
  cat(sprintf("RESULT %s %.4f\n", name, best))
}
