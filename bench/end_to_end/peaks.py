# Peak memory of bench/end_to_end: each side loads the data and runs one operation in a process
# of its own, and the process's peak resident size is read from the kernel when it ends. The
# load alone is measured too, so that the operation's own peak shows (the peak of "use" and
# "sort" together is the sort's when it stands above the load's).
#   peaks.py QUOBEL_RUN FOLDER ROWS   prints "PEAK <name> <data MB> <quobel MB> <pandas MB> <R MB>"
import os
import re
import subprocess
import sys

quobel_run, folder, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])
PYTHON = "/usr/bin/python3"

# name: (data file, its bytes of values, the Quobel command, pandas lines, R lines); no command
# for the load alone.
CASES = {
    "load": ("data.dta", rows * 24, None, "", ""),
    "sort": ("data.dta", rows * 24, "sort id2 v1",
             "df = df.sort_values(['id2', 'v1'], kind='stable').reset_index(drop=True)",
             "df <- arrange(df, id2, v1)"),
    "load_reg": ("reg.dta", rows * 48, None, "", ""),
    "regress": ("reg.dta", rows * 48, "regress y x1 x2 x3 x4 x5",
                "import statsmodels.api as sm\n"
                "fit = sm.OLS(df['y'], sm.add_constant(df[['x1', 'x2', 'x3', 'x4', 'x5']])).fit()\n"
                "fit.summary()",
                "fit <- lm(y ~ x1 + x2 + x3 + x4 + x5, data = df); s <- summary(fit)"),
}


def peak_mb(command, cwd, stdin=None):
    child = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE if stdin else None,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if stdin:
        child.stdin.write(stdin)
        child.stdin.close()
    output = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0 or re.search(r"^r\(\d+\);", output, re.M):
        sys.exit(f"{command} failed:\n{output[-2000:]}")
    return usage.ru_maxrss / 1024  # kB on Linux


for name, (data, values, command, pandas_lines, r_lines) in CASES.items():
    do_path = os.path.join(folder, f"peak_{name}.do")
    with open(do_path, "w") as f:
        f.write(f"use {data}, clear\n" + (command + "\n" if command else ""))
    quobel = peak_mb([quobel_run, do_path], folder)
    pandas = peak_mb([PYTHON, "-"], folder,
                     f"import pandas as pd\ndf = pd.read_stata('{data}')\n{pandas_lines}\n")
    r = peak_mb(["Rscript", "-"], folder,
                "suppressMessages(library(dplyr)); suppressMessages(library(haven))\n"
                f"df <- read_dta('{data}')\n{r_lines}\n")
    print(f"PEAK {name} {values / 1e6:.0f} {quobel:.0f} {pandas:.0f} {r:.0f}", flush=True)
