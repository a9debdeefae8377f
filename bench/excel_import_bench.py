# import excel of a workbook of 1,000,000 rows by 20 numbers (written by openpyxl), through
# build/quobel-run, against pandas' read_excel (openpyxl) in the same run: the time of the
# command and the peak memory of each process, beside the size of the table it makes (8 bytes
# a number). Each side runs in a process of its own, so that its peak memory is its own. Our
# time is the median time of the do-file with the command less that of an empty do-file.
#   excel_import_bench.py QUOBEL_RUN FOLDER RUNS [ROWS]   prints one line
import os
import statistics
import subprocess
import sys
import time

import numpy as np
import openpyxl

quobel_run, folder, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
ROWS = int(sys.argv[4]) if len(sys.argv) > 4 else 1_000_000
COLUMNS = 20
PYTHON = "/usr/bin/python3"
BOOK = os.path.join(folder, f"numbers_{ROWS}.xlsx")


def make_book():
    rng = np.random.default_rng(83)
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet("numbers")
    sheet.append([f"x{j}" for j in range(COLUMNS)])
    for block in range(0, ROWS, 100_000):
        values = rng.normal(100, 15, size=(min(100_000, ROWS - block), COLUMNS)).round(6)
        for row in values.tolist():
            sheet.append(row)
    book.save(BOOK + ".part")
    os.replace(BOOK + ".part", BOOK)


def run_child(arguments):
    """Wall seconds, peak resident MB and the output of one child process."""
    start = time.perf_counter()
    child = subprocess.Popen(arguments, cwd=folder, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
    output = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    return time.perf_counter() - start, usage.ru_maxrss / 1024, output.decode(errors="replace"), status


def ours():
    with_do = os.path.join(folder, "excel_with.do")
    without_do = os.path.join(folder, "excel_without.do")
    with open(with_do, "w") as f:
        f.write(f'import excel using "{BOOK}", firstrow clear\ncount\n')
    with open(without_do, "w") as f:
        f.write("\n")
    with_times, without_times, peak, failure = [], [], 0.0, None
    for _ in range(runs):
        seconds, memory, output, status = run_child([quobel_run, with_do])
        if status != 0 or "r(" in output or "observations read" not in output:
            failure = output.strip().splitlines()[-3:]
        with_times.append(seconds)
        peak = max(peak, memory)
        without_times.append(run_child([quobel_run, without_do])[0])
    return statistics.median(with_times) - statistics.median(without_times), peak, failure


def peer():
    script = ("import time\nimport pandas as pd\nstart = time.perf_counter()\n"
              f"df = pd.read_excel({BOOK!r}, sheet_name=0, header=0)\n"
              "print(df.shape, time.perf_counter() - start)\n")
    times, peak = [], 0.0
    for _ in range(runs):
        _, memory, output, _ = run_child([PYTHON, "-c", script])
        times.append(float(output.strip().split()[-1]))
        peak = max(peak, memory)
    return statistics.median(times), peak


if not os.path.exists(BOOK):
    make_book()
table_mb = ROWS * COLUMNS * 8 / 2**20
seconds, memory, failure = ours()
peer_seconds, peer_memory = peer()
line = (f"RESULT import_excel_{ROWS} {seconds:.3f} {memory:.0f} {peer_seconds:.3f} "
        f"{peer_memory:.0f} {table_mb:.0f}")
if failure:
    line += "  FAILED: " + " / ".join(failure)
print(line, flush=True)
