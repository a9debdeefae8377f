# The pandas side of bench/end_to_end, and the maker of its files. Every side uses the same
# generated data: 10 million rows of id1 (100 groups), id2 (100,000 groups), v1 and v2; a using
# file of the 100,000 id2 keys with one value each; the same rows with a dense id (a
# permutation of 1 .. ROWS) and its using file of every id; a series of a million periods; a
# million short texts; and the survey tables of 20,000 and 100,000 rows.
#   pandas_side.py make ROWS FOLDER     writes the .dta files into FOLDER
#   pandas_side.py time ROWS RUNS FOLDER  prints "RESULT <name> <seconds>", the median of RUNS
# ONLY (a comma-separated list of names) restricts the timed operations.
import os
import statistics
import sys
import time

import numpy as np
import pandas as pd

GROUPS_SMALL = 100
GROUPS_LARGE = 100_000
SERIES_ROWS = 1_000_000
TEXT_ROWS = 1_000_000
PERCENTILES = [0.01, 0.05, 0.10, 0.25, 0.50, 0.75, 0.90, 0.95, 0.99]


def hashed(n):
    i = np.arange(n, dtype=np.int64)
    return (i * 2654435761 + 12345) % 4294967296


def generated(n):
    h = hashed(n)
    return pd.DataFrame({
        "id1": (h % GROUPS_SMALL + 1).astype(np.int32),
        "id2": ((h >> 7) % GROUPS_LARGE + 1).astype(np.int32),
        "v1": (h % 10007).astype(np.float64) / 100.0,
        "v2": ((h >> 3) % 2001).astype(np.float64) / 10.0 - 100.0,
    })


def keys():
    j = np.arange(1, GROUPS_LARGE + 1, dtype=np.int32)
    return pd.DataFrame({"id2": j, "w": j.astype(np.float64) / 7.0})


# The dense key: row i holds id (i * 7919) mod n + 1, every id once.
def dense(n):
    h = hashed(n)
    i = np.arange(n, dtype=np.int64)
    return pd.DataFrame({
        "id": ((i * 7919) % n + 1).astype(np.int32),
        "id1": (h % GROUPS_SMALL + 1).astype(np.int32),
        "g10": (((h >> 7) % GROUPS_LARGE + 1) % 10).astype(np.int8),
        "v1": (h % 10007).astype(np.float64) / 100.0,
    })


def dense_keys(n):
    j = np.arange(1, n + 1, dtype=np.int32)
    return pd.DataFrame({"id": j, "w": j.astype(np.float64) / 7.0})


def series():
    h = hashed(SERIES_ROWS)
    return pd.DataFrame({
        "t": np.arange(1, SERIES_ROWS + 1, dtype=np.int32),
        "y": (h % 10007).astype(np.float64) / 100.0,
    })


# Texts of 3 to 11 ASCII characters: "id", a number below 99,991 and up to four x.
def texts():
    h = hashed(TEXT_ROWS)
    numbers = pd.Series(h % 99991).astype(str)
    tails = pd.Series(np.char.multiply("x", (h % 5).astype(np.int64)))
    return pd.DataFrame({"name": "id" + numbers + tails})


# The survey table: a 50 by 50 table of a and b with probability weights w, on 20,000 and on
# 100,000 rows (every cell holds rows).
SURVEY_ROWS = {"svytab_20k": 20_000, "svytab_100k": 100_000}


def survey_table(n):
    h = hashed(n)
    return pd.DataFrame({
        "a": (h % 50 + 1).astype(np.int16),
        "b": ((h >> 9) % 50 + 1).astype(np.int16),
        "w": 1.0 + ((h >> 5) % 97).astype(np.float64) / 10.0,
    })


def make(n, folder):
    def save(frame, name):
        frame.to_stata(f"{folder}/{name}", write_index=False, version=118)
    save(generated(n), "data.dta")
    save(keys(), "keys.dta")
    save(dense(n), "dense.dta")
    save(dense_keys(n), "ids.dta")
    save(series(), "ts.dta")
    save(texts(), "text.dta")
    for name, rows in SURVEY_ROWS.items():
        save(survey_table(rows), f"{name}.dta")


def median_seconds(runs, f):
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        f()
        seconds.append(time.perf_counter() - start)
    return statistics.median(seconds)


def merge(df, other, key):
    out = df.merge(other, on=[key], how="outer", sort=True, indicator=True)
    out["_merge"] = out["_merge"].map({"left_only": 1, "right_only": 2, "both": 3})
    return out


def detail(v):
    v = v.dropna()
    return (v.quantile(PERCENTILES), v.agg(["count", "mean", "std", "var", "skew", "kurt"]),
            v.nsmallest(4), v.nlargest(4))


def main():
    if sys.argv[1] == "make":
        make(int(sys.argv[2]), sys.argv[3])
        return
    runs, folder = int(sys.argv[3]), sys.argv[4]
    only = set(filter(None, os.environ.get("ONLY", "").split(",")))
    df = pd.read_stata(f"{folder}/data.dta")
    other = pd.read_stata(f"{folder}/keys.dta")
    dense_df = pd.read_stata(f"{folder}/dense.dta")
    ids = pd.read_stata(f"{folder}/ids.dta")
    ts = pd.read_stata(f"{folder}/ts.dta")
    tx = pd.read_stata(f"{folder}/text.dta")
    stats = ["count", "mean", "std", "min", "max"]
    cases = [
        ("use", lambda: pd.read_stata(f"{folder}/data.dta")),
        ("sort", lambda: df.sort_values(["id2", "v1"], kind="stable").reset_index(drop=True)),
        ("collapse_100k", lambda: df.groupby("id2", sort=True)["v1"].mean().reset_index()),
        ("collapse_100", lambda: df.groupby("id1", sort=True)["v1"].mean().reset_index()),
        ("merge_m1", lambda: merge(df, other, "id2")),
        ("generate", lambda: df.assign(y=np.where(df["v2"] > 0, 2 * df["v1"] + 1, np.nan))),
        ("merge_11", lambda: merge(dense_df, ids, "id")),
        ("egen_group", lambda: df.assign(g=df.groupby(["id1", "id2"], sort=True).ngroup() + 1)),
        ("tssmooth", lambda: ts.assign(s=ts["y"].rolling(5, center=True).mean())),
        ("tssmooth_wide", lambda: ts.assign(s=ts["y"].rolling(201, center=True).mean())),
        ("text_generate", lambda: tx.assign(
            s=tx["name"].str.slice(1, 4).str.upper() + tx["name"].str.len().astype(str))),
        ("summarize", lambda: df.agg(stats)),
        ("tab1", lambda: df["id1"].value_counts().sort_index()),
        ("tab2", lambda: dense_df.groupby(["id1", "g10"]).size().unstack(fill_value=0)),
        ("detail", lambda: detail(df["v1"])),
    ]
    for name, f in cases:
        if only and name not in only:
            continue
        print(f"RESULT {name} {median_seconds(runs, f):.4f}", flush=True)


main()
