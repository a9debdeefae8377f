/*
 * Works out what must surround recorded pandas lines for them to run as a script: imports and
 * helper definitions in front, warnings behind. Everything is decided by plain text search over
 * the joined lines, driven by marker tables, without parsing any Python. A new library or pitfall
 * therefore needs only a new table row, while a new helper function also needs its own test in the
 * preamble.
 */
#include "equivalents/pandas_block.h"

#include <algorithm>

namespace quobel::equivalents {

// Markers are matched as bare substrings, and one line can trigger several:
// "pd.json_normalize(json.load(" brings in both pandas and json.
const std::vector<std::pair<std::string, std::string>> PYTHON_IMPORTS = {
    {"pd.", "import pandas as pd"},
    {"np.", "import numpy as np"},
    {"smf.", "import statsmodels.formula.api as smf"},
    {"sm.", "import statsmodels.api as sm"},
    {"stats.", "from scipy import stats"},
    {"json.", "import json"},
    {"functools.", "import functools"},
};

// Missing numbers become infinity, so a comparison such as x > 5 holds for them; missing text
// becomes the empty string. A Series and a single value take separate branches because a recorded
// line may pass either.
const std::vector<std::string> STATA_MISSING_PYTHON = {
    "def stata_missing(value):",
    "    \"\"\"Stata counts a missing value as larger than any number.\"\"\"",
    "    if isinstance(value, pd.Series):",
    "        if pd.api.types.is_numeric_dtype(value):",
    "            return value.astype(\"float64\").fillna(np.inf)",
    "        return value.fillna(\"\")",
    "    if value is None or (isinstance(value, float) and np.isnan(value)):",
    "        return np.inf",
    "    return value",
};

// Looks values up by time, not by row: with shift -1, the row at 2001 reads the value stored at
// 2000, and gets a missing value if 2000 is absent. Rows without a time are dropped from the
// lookup, so they are never found as a source.
const std::vector<std::string> AT_PERIOD_PYTHON = {
    "def at_period(x, time, shift, panel=None):",
    "    \"\"\"x at time + shift in the same panel unit; missing where no row has that time.\"\"\"",
    "    time = np.asarray(time, dtype=\"float64\")",
    "    keys = [time] if panel is None else [np.asarray(panel), time]",
    "    values = pd.Series(np.asarray(x), index=pd.MultiIndex.from_arrays(keys))",
    "    wanted = pd.MultiIndex.from_arrays(keys[:-1] + [time + shift])",
    "    return values[~np.isnan(time)].reindex(wanted).to_numpy()",
};

const std::vector<std::pair<std::string, std::string>> PYTHON_FOOTNOTES = {
    {".shift(",
     "# .shift() counts ROWS; Stata's L. counts TIME. They agree only when the data is sorted "
     "with no gaps."},
};

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

std::vector<std::string> python_preamble(const std::vector<std::string>& lines) {
    const std::string text = joined(lines);
    std::vector<std::string> imports;
    // Adds an import once, and not at all when the recorded lines already contain it. The second
    // check matters because the helper definitions below ask again for pandas and numpy.
    auto collect = [&](const std::string& import_line) {
        if (contains(text, import_line)) return;
        if (std::find(imports.begin(), imports.end(), import_line) != imports.end()) return;
        imports.push_back(import_line);
    };
    for (const auto& [marker, import_line] : PYTHON_IMPORTS)
        if (contains(text, marker)) collect(import_line);

    const bool uses_missing = contains(text, "stata_missing(");
    const bool uses_periods = contains(text, "at_period(");
    // The recorded lines may name neither library themselves, for instance when they only call a
    // helper.
    if (uses_missing || uses_periods) {
        // The definitions themselves need both.
        collect("import pandas as pd");
        collect("import numpy as np");
    }
    // Sorting is by the whole line, so "from scipy import stats" comes before the lines that start
    // with "import".
    std::sort(imports.begin(), imports.end());
    if (!uses_missing && !uses_periods && imports.empty()) return {};

    std::vector<std::string> preamble = std::move(imports);
    preamble.emplace_back();
    if (uses_missing) {
        preamble.insert(preamble.end(), STATA_MISSING_PYTHON.begin(), STATA_MISSING_PYTHON.end());
        preamble.emplace_back();
    }
    // Recorded lines may bring their own definition of at_period; it is then not printed a second
    // time, though its imports are still collected.
    if (uses_periods && !contains(text, "def at_period(")) {
        preamble.insert(preamble.end(), AT_PERIOD_PYTHON.begin(), AT_PERIOD_PYTHON.end());
        preamble.emplace_back();
    }
    return preamble;
}

std::vector<std::string> python_footnotes(const std::vector<std::string>& lines) {
    const std::string text = joined(lines);
    std::vector<std::string> notes;
    for (const auto& [marker, comment] : PYTHON_FOOTNOTES)
        if (contains(text, marker)) notes.push_back(comment);
    return notes;
}

}  // namespace quobel::equivalents
