"""Runs the pandas blocks that a Quobel session printed, on the data read from the same file.

usage: run_blocks.py DATA_FILE BLOCKS_FILE RESULT_FILE [NUMBERS_FILE]

DATA_FILE is read with pandas (read_csv, or read_stata with the value labels left as codes, by
its extension) into `df`; "-" starts without it, for blocks that read their data themselves.
BLOCKS_FILE holds the printed blocks, each introduced by a line "#### block: <command line>".
The blocks run one after another in one namespace that starts with `df` and nothing else, so a
block must import what it uses. As at Python's prompt, a block that ends with an expression
leaves its value in `_`. RESULT_FILE receives the final `df` as JSON: for each column its name,
its dtype and its cells (null for a missing cell). NUMBERS_FILE, when given, holds one Python
expression evaluated in the same namespace after the blocks; its value, flattened to a list of
numbers (null for a missing one), goes into the JSON as "numbers". A block that fails ends the
run with exit code 3 and names the command and the block's line in the traceback.
"""

import ast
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
        return pd.read_stata(path, convert_categoricals=False)
    return pd.read_csv(path)


def run_block(code, name, namespace):
    """Runs one block; the value of a last expression statement goes into `_`."""
    tree = ast.parse(code, name)
    last = None
    if tree.body and isinstance(tree.body[-1], ast.Expr):
        last = ast.Expression(tree.body.pop().value)
    exec(compile(tree, name, "exec"), namespace)
    if last is not None:
        namespace["_"] = eval(compile(last, name, "eval"), namespace)


def flat_numbers(value):
    if isinstance(value, (pd.DataFrame, pd.Series)):
        value = value.to_numpy()
    numbers = np.asarray(value, dtype=float).ravel()
    return [None if math.isnan(x) else float(x) for x in numbers]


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
    if df is None:
        return {"rows": None, "columns": []}  # no data, as after clear
    if not isinstance(df, pd.DataFrame):
        raise TypeError("after the blocks, df is a %s, not a DataFrame" % type(df).__name__)
    columns = []
    for position, name in enumerate(df.columns):
        series = df.iloc[:, position]
        columns.append({"name": str(name), "dtype": str(series.dtype),
                        "values": [cell(v) for v in series.tolist()]})
    return {"rows": len(df), "columns": columns}


def main(data_path, blocks_path, result_path, numbers_path=None):
    namespace = {} if data_path == "-" else {"df": read_start(data_path)}
    with open(blocks_path, encoding="utf-8") as handle:
        blocks = split_blocks(handle.read())
    for number, (command, code) in enumerate(blocks, 1):
        try:
            run_block(code, "<block %d: %s>" % (number, command), namespace)
        except Exception:
            sys.stderr.write("the pandas of `%s` failed:\n%s\n" % (command, code))
            traceback.print_exc()
            return 3
    result = frame_json(namespace.get("df"))
    if numbers_path:
        with open(numbers_path, encoding="utf-8") as handle:
            expression = handle.read()
        try:
            result["numbers"] = flat_numbers(eval(compile(expression, "<numbers>", "eval"),
                                                  namespace))
        except Exception:
            sys.stderr.write("the numbers `%s` could not be worked out:\n" % expression)
            traceback.print_exc()
            return 4
    with open(result_path, "w", encoding="utf-8") as handle:
        json.dump(result, handle)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
