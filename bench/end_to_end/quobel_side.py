# The Quobel side of bench/end_to_end: each operation timed as a user meets it, through
# build/quobel-run. A do-file loads the data once and repeats the operation REPEAT times; the
# same do-file without the operation is timed too, and the operation's time is the difference
# of the two medians divided by the number of repeats. Both do-files of a pair run in turn, RUNS
# times each. The quick operations repeat 4 or 16 times as often, so that their share of the
# do-file stands well above the noise of starting a process and loading the data.
# ONLY (a comma-separated list of names) restricts the operations timed.
#   quobel_side.py QUOBEL_RUN FOLDER RUNS REPEAT   prints "RESULT <name> <seconds>"
import os
import re
import statistics
import subprocess
import sys
import time

quobel_run, folder, runs, repeat = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])

USE = "use data.dta, clear"
# name: (lines before the repeats, the operation, lines around it in both do-files, repeats
# as a multiple of REPEAT). A "drop" after the operation belongs to it: the do-file without
# the operation leaves it out.
CASES = {
    "use": ("", USE, ("", ""), 1),
    "sort": (USE, "sort id2 v1", ("preserve", "restore"), 1),
    "collapse_100k": (USE, "collapse (mean) v1, by(id2)", ("preserve", "restore"), 4),
    "collapse_100": (USE, "collapse (mean) v1, by(id1)", ("preserve", "restore"), 4),
    "merge_m1": (USE, "merge m:1 id2 using keys.dta", ("preserve", "restore"), 1),
    "generate": (USE, "generate double y = 2*v1 + 1 if v2 > 0", ("", "drop y"), 4),
    "merge_11": ("use dense.dta", "merge 1:1 id using ids.dta", ("preserve", "restore"), 1),
    "egen_group": (USE, "egen g = group(id1 id2)", ("", "drop g"), 1),
    "tssmooth": ("use ts.dta\ntsset t", "tssmooth ma s = y, window(2 1 2)", ("", "drop s"), 16),
    "tssmooth_wide": ("use ts.dta\ntsset t", "tssmooth ma s = y, window(100 1 100)",
                      ("", "drop s"), 16),
    "use_parquet": ("", "use data.parquet, clear", ("", ""), 1),
    "save_parquet": (USE, "save out.parquet, replace", ("", ""), 1),
    "text_generate": ("use text.dta", "generate s = upper(substr(name, 2, 3)) + "
                      "string(strlen(name))", ("", "drop s"), 16),
    "summarize": (USE, "summarize", ("", ""), 16),
    "tab1": (USE, "tabulate id1", ("", ""), 16),
    "tab2": ("use dense.dta", "tabulate id1 g10", ("", ""), 16),
    "detail": (USE, "summarize v1, detail", ("", ""), 4),
    "svytab_20k": ("use svytab_20k.dta\nsvyset _n [pw=w]", "svy: tabulate a b", ("", ""), 1),
    "svytab_100k": ("use svytab_100k.dta\nsvyset _n [pw=w]", "svy: tabulate a b", ("", ""), 1),
}
ONLY = set(filter(None, os.environ.get("ONLY", "").split(",")))


def do_file(name, with_operation):
    setup, operation, (before, after), times = CASES[name]
    lines = [setup]
    for _ in range(repeat * times):
        lines.append(before)
        if with_operation:
            lines.append(operation)
            lines.append(after)
        elif not after.startswith("drop "):
            lines.append(after)
    path = os.path.join(folder, f"{name}_{'with' if with_operation else 'without'}.do")
    with open(path, "w") as f:
        f.write("\n".join(line for line in lines if line) + "\n")
    return path


def seconds(path):
    start = time.perf_counter()
    done = subprocess.run([quobel_run, path], cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    took = time.perf_counter() - start
    if done.returncode != 0 or re.search(r"^r\(\d+\);", done.stdout, re.M):
        sys.exit(f"{path} failed:\n{done.stdout[-2000:]}")
    return took


for name in CASES:
    if ONLY and name not in ONLY:
        continue
    with_path, without_path = do_file(name, True), do_file(name, False)
    with_times, without_times = [], []
    for _ in range(runs):
        with_times.append(seconds(with_path))
        without_times.append(seconds(without_path))
    difference = statistics.median(with_times) - statistics.median(without_times)
    print(f"RESULT {name} {max(difference, 0.0) / (repeat * CASES[name][3]):.4f}", flush=True)
