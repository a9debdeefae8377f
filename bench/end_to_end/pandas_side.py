# The pandas side of bench/end_to_end, and the maker of its files. Both sides use the same
# generated data: 10 million rows of id1 (100 groups), id2 (100,000 groups), v1 and v2, and a
# using file of the 100,000 id2 keys with one value each.
#   pandas_side.py make ROWS FOLDER     writes FOLDER/data.dta and FOLDER/keys.dta
#   pandas_side.py time ROWS RUNS FOLDER  prints "RESULT <name> <seconds>", the median of RUNS
import statistics
import sys
import time

import numpy as np
import pandas as pd

GROUPS_SMALL = 100
GROUPS_LARGE = 100_000


def generated(n):
    i = np.arange(n, dtype=np.int64)
    h = (i * 2654435761 + 12345) % 4294967296
    return pd.DataFrame({
        "id1": (h % GROUPS_SMALL + 1).astype(np.int32),
        "id2": ((h >> 7) % GROUPS_LARGE + 1).astype(np.int32),
        "v1": (h % 10007).astype(np.float64) / 100.0,
        "v2": ((h >> 3) % 2001).astype(np.float64) / 10.0 - 100.0,
    })


def keys():
    j = np.arange(1, GROUPS_LARGE + 1, dtype=np.int32)
    return pd.DataFrame({"id2": j, "w": j.astype(np.float64) / 7.0})


def make(n, folder):
    generated(n).to_stata(f"{folder}/data.dta", write_index=False, version=118)
    keys().to_stata(f"{folder}/keys.dta", write_index=False, version=118)


def median_seconds(runs, f):
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        f()
        seconds.append(time.perf_counter() - start)
    return statistics.median(seconds)


def merge(df, other):
    out = df.merge(other, on=["id2"], how="outer", sort=True, indicator=True)
    out["_merge"] = out["_merge"].map({"left_only": 1, "right_only": 2, "both": 3})
    return out


def main():
    if sys.argv[1] == "make":
        make(int(sys.argv[2]), sys.argv[3])
        return
    runs, folder = int(sys.argv[3]), sys.argv[4]
    df = pd.read_stata(f"{folder}/data.dta")
    other = pd.read_stata(f"{folder}/keys.dta")
    cases = [
        ("use", lambda: pd.read_stata(f"{folder}/data.dta")),
        ("sort", lambda: df.sort_values(["id2", "v1"], kind="stable").reset_index(drop=True)),
        ("collapse_100k", lambda: df.groupby("id2", sort=True)["v1"].mean().reset_index()),
        ("collapse_100", lambda: df.groupby("id1", sort=True)["v1"].mean().reset_index()),
        ("merge_m1", lambda: merge(df, other)),
        ("generate", lambda: df.assign(y=np.where(df["v2"] > 0, 2 * df["v1"] + 1, np.nan))),
    ]
    for name, f in cases:
        print(f"RESULT {name} {median_seconds(runs, f):.4f}", flush=True)


main()
