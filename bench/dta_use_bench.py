"""pandas' side of the .dta reading benchmark: writes the shared file (ROWS rows: two int32
and two float64 columns, release 118), then times read_stata on it. Prints
"RESULT use_dta seconds" (the best of REPEAT runs) and "SIZE bytes" (the file's size).
Usage: /usr/bin/python3 bench/dta_use_bench.py FILE [ROWS] [REPEAT]"""
import os
import sys
import time

import numpy as np
import pandas as pd

path = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 10_000_000
repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 3

rng = np.random.default_rng(20261227)
pd.DataFrame({
    "id1": rng.integers(0, 100, size=rows, dtype=np.int32),
    "id2": rng.integers(0, 100_000, size=rows, dtype=np.int32),
    "v1": rng.normal(size=rows),
    "v2": rng.uniform(-1, 1, size=rows),
}).to_stata(path, write_index=False, version=118)

times = []
for _ in range(repeat):
    start = time.perf_counter()
    pd.read_stata(path)
    times.append(time.perf_counter() - start)
print("RESULT use_dta", min(times))
print("SIZE", os.path.getsize(path))
