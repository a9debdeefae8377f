"""statsmodels' SurvfuncRight on the benchmark's subjects: the median of REPEAT fits, for the
continuous times and for the 120 distinct times. Usage: survival_peers.py DATA.dta REPEAT"""
import statistics
import sys
import time

import pandas as pd
from statsmodels.duration.survfunc import SurvfuncRight

df = pd.read_stata(sys.argv[1])
repeat = int(sys.argv[2])
for name, column in (("km_continuous", "t"), ("km_120_times", "t120")):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        SurvfuncRight(df[column].to_numpy(), df["d"].to_numpy())
        times.append(time.perf_counter() - start)
    print("RESULT", name, statistics.median(times))

from statsmodels.duration.survfunc import survdiff

times = []
for _ in range(repeat):
    start = time.perf_counter()
    survdiff(df["t"].to_numpy(), df["d"].to_numpy(), df["dept"].to_numpy())
    times.append(time.perf_counter() - start)
print("RESULT", "sts_test_dept", statistics.median(times))
