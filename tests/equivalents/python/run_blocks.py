"""Runs the pandas blocks that a Quobel session printed, on the data read from the same file.

usage: run_blocks.py DATA_FILE BLOCKS_FILE RESULT_FILE

DATA_FILE is read with pandas (read_csv or read_stata, by its extension) into `df`. BLOCKS_FILE
holds the printed blocks, each introduced by a line "#### block: <command line>". The blocks run
one after another in one namespace that starts with `df` and nothing else, so a block must
import what it uses. RESULT_FILE receives the final `df` as JSON: for each column its name, its
dtype and its cells (null for a missing cell). A block that fails ends the run with exit code 3
and names the command and the block's line in the traceback.
"""

import datetime
import json
import math
import sys
import traceback

import numpy as np
import pandas as pd

MARK = "#### block: "


def read_start(path):
    if path.lower().endswith(".dta"):
        return pd.read_stata(path)
    return pd.read_csv(path)


def split_blocks(text):
    blocks = []
    for line in text.split("\n"):
        if line.startswith(MARK):
            blocks.append((line[len(MARK):], []))
        elif blocks:
            blocks[-1][1].append(line)
    return [(command, "\n".join(lines)) for command, lines in blocks]


def cell(value):
    if value is None:
        return None
    if isinstance(value, (float, np.floating)):
        return None if math.isnan(value) else float(value)
    if isinstance(value, (bool, np.bool_)):
        return bool(value)
    if isinstance(value, (int, np.integer)):
        return int(value)
    if isinstance(value, str):
        return value
    if value is pd.NA or value is pd.NaT:
        return None
    if isinstance(value, (pd.Timestamp, datetime.datetime)):
        return pd.Timestamp(value).value  # nanoseconds since 1970, as Quobel keeps them
    if isinstance(value, datetime.time):
        return str(value)  # Quobel keeps a time of day as its text
    return repr(value)


def frame_json(df):
    if not isinstance(df, pd.DataFrame):
        raise TypeError("after the blocks, df is a %s, not a DataFrame" % type(df).__name__)
    columns = []
    for position, name in enumerate(df.columns):
        series = df.iloc[:, position]
        columns.append({"name": str(name), "dtype": str(series.dtype),
                        "values": [cell(v) for v in series.tolist()]})
    return {"rows": len(df), "columns": columns}


def main(data_path, blocks_path, result_path):
    namespace = {"df": read_start(data_path)}
    with open(blocks_path, encoding="utf-8") as handle:
        blocks = split_blocks(handle.read())
    for number, (command, code) in enumerate(blocks, 1):
        try:
            exec(compile(code, "<block %d: %s>" % (number, command), "exec"), namespace)
        except Exception:
            sys.stderr.write("the pandas of `%s` failed:\n%s\n" % (command, code))
            traceback.print_exc()
            return 3
    with open(result_path, "w", encoding="utf-8") as handle:
        json.dump(frame_json(namespace.get("df")), handle)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
