# The peak-memory rows of bench/end_to_end: each command's whole process measured as a user
# meets it (the largest resident set of the process, data loading included), Quobel through
# build/quobel-run beside statsmodels and R on the same file.
#   memory_side.py QUOBEL_RUN ROWS FOLDER   prints "MEMORY <name> <data bytes> <quobel bytes>
#                                            <statsmodels bytes> <R bytes>" (-1 where a peer
#                                            is missing)
# sort: sort id2 v1 on the run's data.dta (ROWS rows of two int32 and two doubles, 240 MB at
# 10 million rows), beside pandas' stable sort_values and R's arrange.
# regress: y on x1 ... x5, ROWS rows of six doubles (480 MB at 10 million rows), read from a
# .dta that this script writes once into FOLDER.
# svytab_20k, svytab_100k: svy: tabulate a b of 50 by 50 cells, beside R's svychisq.
import os
import re
import subprocess
import sys

import numpy as np
import pandas as pd

quobel_run, rows, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
ONLY = set(filter(None, os.environ.get("ONLY", "").split(",")))


def wanted(name):
    return not ONLY or name in ONLY


data = os.path.join(folder, "regress.dta")
if wanted("regress") and not os.path.exists(data):
    i = np.arange(rows, dtype=np.int64)
    h = (i * 2654435761 + 12345) % 4294967296
    columns = {f"x{k}": ((h >> (3 * k)) % 10007).astype(np.float64) / 100.0 for k in range(1, 6)}
    frame = pd.DataFrame(columns)
    frame.insert(0, "y", 1 + frame.x1 - 2 * frame.x2 + 0.5 * frame.x3 + 0.1 * frame.x4 - frame.x5
                 + ((h >> 11) % 1000) / 100.0)
    frame.to_stata(data, write_index=False, version=118)
    del frame, columns

STATSMODELS = """
import pandas as pd, statsmodels.formula.api as smf
df = pd.read_stata("regress.dta")
smf.ols("y ~ x1 + x2 + x3 + x4 + x5", data=df).fit()
"""
R_SCRIPT = """
d <- haven::read_dta("regress.dta")
invisible(lm(y ~ x1 + x2 + x3 + x4 + x5, data = d))
"""


def peak_bytes(command):
    """The largest resident set of the command's process, or -1 when it cannot run."""
    try:
        done = subprocess.run(["/usr/bin/time", "-f", "PEAK %M"] + command, cwd=folder,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    except FileNotFoundError:
        return -1
    if done.returncode != 0 or re.search(r"^r\(\d+\);", done.stdout, re.M):
        sys.stderr.write(f"{command[0]} failed:\n{done.stdout[-2000:]}{done.stderr[-2000:]}\n")
        return -1
    for line in done.stderr.splitlines():
        if line.startswith("PEAK "):
            return int(line.split()[1]) * 1024
    return -1


SORT_PANDAS = """
import pandas as pd
df = pd.read_stata("data.dta")
df.sort_values(["id2", "v1"], kind="stable").reset_index(drop=True)
"""
SORT_R = """
suppressMessages(library(dplyr))
d <- haven::read_dta("data.dta")
invisible(arrange(d, id2, v1))
"""
if wanted("sort"):
    with open(os.path.join(folder, "sort_memory.do"), "w") as f:
        f.write("use data.dta, clear\nsort id2 v1\n")
    quobel = peak_bytes([quobel_run, "sort_memory.do"])
    pandas_peak = peak_bytes(["/usr/bin/python3", "-c", SORT_PANDAS])
    r = peak_bytes(["Rscript", "-e", SORT_R])
    print(f"MEMORY sort {rows * 24} {quobel} {pandas_peak} {r}", flush=True)

# svy: tabulate a b of the 50 by 50 survey tables (targets: 1 GB at 20,000 rows, 2 GB at
# 100,000), beside R's svychisq at 20,000 rows (at 100,000 it would need some 20 GB). The data
# are a few megabytes, so no multiple of them is printed.
SVYCHISQ = """
suppressMessages(library(survey))
d <- haven::zap_formats(haven::read_dta("svytab_20k.dta"))
d$a <- factor(d$a); d$b <- factor(d$b)
invisible(svychisq(~a + b, svydesign(ids = ~1, weights = ~w, data = d), statistic = "F"))
"""
for name in filter(wanted, ("svytab_20k", "svytab_100k")):
    with open(os.path.join(folder, f"{name}_memory.do"), "w") as f:
        f.write(f"use {name}.dta, clear\nsvyset _n [pw=w]\nsvy: tabulate a b\n")
    quobel = peak_bytes([quobel_run, f"{name}_memory.do"])
    r = peak_bytes(["Rscript", "-e", SVYCHISQ]) if name == "svytab_20k" else -1
    print(f"MEMORY {name} -1 {quobel} -1 {r}", flush=True)

if wanted("regress"):
    with open(os.path.join(folder, "regress_memory.do"), "w") as f:
        f.write("use regress.dta, clear\nregress y x1 x2 x3 x4 x5\n")
    quobel = peak_bytes([quobel_run, "regress_memory.do"])
    statsmodels = peak_bytes(["/usr/bin/python3", "-c", STATSMODELS])
    r = peak_bytes(["Rscript", "-e", R_SCRIPT])
    print(f"MEMORY regress {rows * 6 * 8} {quobel} {statsmodels} {r}")
