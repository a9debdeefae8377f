"""Writes the survival benchmark's subjects: SUBJECTS rows with continuous times (about two
thirds failures), the same times cut to 120 distinct values, and age, a six-value dept and
female. Usage: survival_data.py SUBJECTS OUT.dta"""
import sys

import numpy as np
import pandas as pd

n = int(sys.argv[1])
rng = np.random.default_rng(20261227)
failure = rng.exponential(30.0, n)
censor = rng.exponential(60.0, n)
time = np.minimum(failure, censor) + 0.001
df = pd.DataFrame({
    "t": time,
    "t120": np.ceil(time / time.max() * 120.0),
    "d": (failure <= censor).astype(np.int8),
    "age": rng.integers(20, 65, n).astype(np.int16),
    "dept": rng.integers(1, 7, n).astype(np.int8),
    "female": rng.integers(0, 2, n).astype(np.int8),
})
df.to_stata(sys.argv[2], write_index=False, version=118)
