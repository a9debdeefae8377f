# Whole commands whose time or memory grew out of proportion with their input, through
# build/quobel-run, against pandas or statsmodels in the same run: a text + chain of 2,000
# terms on 100,000 rows, import of a CSV file of 200,000 columns, use of a JSON record of
# 200,000 keys and tsdecomp with period(100000) on 1,000,000 rows. Each side runs in a process
# of its own, so that its peak memory is its own. Our time is the median time of the do-file
# with the command less that of the same do-file without it; the peer's is the command's time
# inside its process.
#   reliability_bench.py QUOBEL_RUN FOLDER RUNS   prints one line per case
import json
import os
import statistics
import subprocess
import sys
import time

import numpy as np
import pandas as pd

quobel_run, folder, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
PYTHON = "/usr/bin/python3"
TERMS = 2000
CHAIN_ROWS = 100_000
WIDE_COLUMNS = 200_000
WIDE_ROWS = 10
SERIES_ROWS = 1_000_000
PERIOD = 100_000


def make_data():
    texts = pd.DataFrame({"a": [("x", "yz", "")[i % 3] for i in range(CHAIN_ROWS)],
                          "b": [("k", "lm")[i % 2] for i in range(CHAIN_ROWS)]})
    texts.to_stata(os.path.join(folder, "texts.dta"), write_index=False, version=118)
    rng = np.random.default_rng(83)
    wide = rng.integers(0, 100, size=(WIDE_ROWS, WIDE_COLUMNS))
    with open(os.path.join(folder, "wide.csv"), "w") as f:
        f.write(",".join(f"c{j}" for j in range(WIDE_COLUMNS)) + "\n")
        for row in wide:
            f.write(",".join(map(str, row)) + "\n")
    with open(os.path.join(folder, "wide.json"), "w") as f:
        json.dump({f"k{j}": int(wide[0, j]) for j in range(WIDE_COLUMNS)}, f)
    t = np.arange(1, SERIES_ROWS + 1)
    y = 100 + t / 1e4 + 5 * np.sin(2 * np.pi * t / PERIOD) + rng.normal(0, 1, SERIES_ROWS)
    pd.DataFrame({"t": t.astype(np.int32), "y": y}).to_stata(
        os.path.join(folder, "series.dta"), write_index=False, version=118)


CHAIN = " + ".join(("a", "b")[k % 2] for k in range(TERMS))
# name: (the do-file's lines before the command, the command; the peer's lines before it, the
# peer's command)
CASES = {
    "text_chain_2000": ("use texts.dta", f"generate s = {CHAIN}",
                        "df = pd.read_stata('texts.dta')",
                        "s = df['a'].str.cat([df[('a', 'b')[k % 2]] for k in range(1, 2000)])"),
    "csv_200k_columns": ("", "import delimited wide.csv, clear", "",
                         "df = pd.read_csv('wide.csv')"),
    "json_200k_keys": ("", "use wide.json, clear", "import json",
                       "df = pd.json_normalize(json.load(open('wide.json')))"),
    "tsdecomp_100000": ("use series.dta\ntsset t", f"tsdecomp y, period({PERIOD})",
                        "from statsmodels.tsa.seasonal import seasonal_decompose\n"
                        "df = pd.read_stata('series.dta')",
                        f"parts = seasonal_decompose(df['y'], model='additive', "
                        f"period={PERIOD}, two_sided=True)"),
}


def run_child(arguments):
    """Wall seconds, peak resident MB and the output of one child process."""
    start = time.perf_counter()
    child = subprocess.Popen(arguments, cwd=folder, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
    output = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    return seconds, usage.ru_maxrss / 1024, output.decode(errors="replace"), status


def ours(name):
    setup, command = CASES[name][:2]
    paths = {}
    for kind, lines in (("with", [setup, command]), ("without", [setup])):
        paths[kind] = os.path.join(folder, f"{name}_{kind}.do")
        with open(paths[kind], "w") as f:
            f.write("\n".join(line for line in lines if line) + "\n")
    with_times, without_times, peak, failure = [], [], 0.0, None
    for _ in range(runs):
        seconds, memory, output, status = run_child([quobel_run, paths["with"]])
        if status != 0 or "r(" in output:
            failure = output.strip().splitlines()[-3:]
        with_times.append(seconds)
        peak = max(peak, memory)
        without_times.append(run_child([quobel_run, paths["without"]])[0])
    return statistics.median(with_times) - statistics.median(without_times), peak, failure


def peer(name):
    setup, command = CASES[name][2:]
    script = ("import time\nimport numpy as np\nimport pandas as pd\n" + setup +
              "\nstart = time.perf_counter()\n" + command +
              "\nprint(time.perf_counter() - start)\n")
    times, peak = [], 0.0
    for _ in range(runs):
        _, memory, output, _ = run_child([PYTHON, "-c", script])
        times.append(float(output.strip().splitlines()[-1]))
        peak = max(peak, memory)
    return statistics.median(times), peak


if not os.path.exists(os.path.join(folder, "series.dta")):
    make_data()
only = set(filter(None, os.environ.get("ONLY", "").split(",")))
for name in CASES:
    if only and name not in only:
        continue
    seconds, memory, failure = ours(name)
    peer_seconds, peer_memory = peer(name)
    line = f"RESULT {name} {seconds:.3f} {memory:.0f} {peer_seconds:.3f} {peer_memory:.0f}"
    if failure:
        line += "  FAILED: " + " / ".join(failure)
    print(line, flush=True)
