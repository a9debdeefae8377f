/*
 * Checks the lines put around printed Python: the imports and helper definition that go before it,
 * and the footnotes that go with it. The preamble is worked out from the text of the lines alone,
 * so each case pairs a list of lines with the exact list expected back. Cases that use
 * stata_missing build their expected list from the same constant that holds the definition, and a
 * separate test pins some of that constant's own text.
 */
#include <gtest/gtest.h>

#include "equivalents/pandas_block.h"

namespace quobel::equivalents {
namespace {

using Lines = std::vector<std::string>;

// Sets the definition between two empty lines, after the given imports. With no imports the result
// still starts with an empty line.
Lines with_definition(Lines imports) {
    imports.emplace_back();
    imports.insert(imports.end(), STATA_MISSING_PYTHON.begin(), STATA_MISSING_PYTHON.end());
    imports.emplace_back();
    return imports;
}

TEST(PythonPreamble, ImportsWhatTheLinesUseSortedThenAnEmptyLine) {
    struct Case {
        Lines lines;
        Lines expected;
    };
    // Imports sort by their whole text, so from scipy comes before import statsmodels. A line that
    // calls stata_missing needs numpy and pandas even when it names neither, because the
    // definition is added with it.
    const Case cases[] = {
        {{"df = df[df['age'] > 3]", "df.describe()"}, {}},
        {{"x = pd.Series(np.log(df['a']))"}, {"import numpy as np", "import pandas as pd", ""}},
        {{"m = smf.ols('y ~ x', df).fit()"}, {"import statsmodels.formula.api as smf", ""}},
        {{"p = stats.ttest_ind(a, b)", "r = sm.OLS(y, X)"},
         {"from scipy import stats", "import statsmodels.api as sm", ""}},
        // The JSON reader's call needs its module.
        {{"df = pd.json_normalize(json.load(open(\"a.json\")), sep=\"_\")"},
         {"import json", "import pandas as pd", ""}},
        // The markers may be on different lines.
        {{"a = np.nan", "b = pd.NA"}, {"import numpy as np", "import pandas as pd", ""}},
        // An import already written is not repeated.
        {{"import numpy as np", "x = np.log(y)"}, {}},
        {{"mask = stata_missing(df['age']) > 60"},
         with_definition({"import numpy as np", "import pandas as pd"})},
        {{"import pandas as pd", "import numpy as np", "mask = stata_missing(df['age']) > 60"},
         with_definition({})},
        {{"m = smf.ols('y ~ x', df[stata_missing(df['a']) > 1]).fit()"},
         with_definition({"import numpy as np", "import pandas as pd",
                          "import statsmodels.formula.api as smf"})},
    };
    for (const Case& c : cases) EXPECT_EQ(python_preamble(c.lines), c.expected) << c.lines[0];
}

// The size is asserted first because the checks after it index into the lines.
TEST(PythonPreamble, DefinitionReadsAsPandas) {
    ASSERT_EQ(STATA_MISSING_PYTHON.size(), 9u);
    EXPECT_EQ(STATA_MISSING_PYTHON[1],
              "    \"\"\"Stata counts a missing value as larger than any number.\"\"\"");
    EXPECT_EQ(STATA_MISSING_PYTHON[4],
              "            return value.astype(\"float64\").fillna(np.inf)");
}

TEST(PythonFootnotes, WarnAboutShiftOnly) {
    EXPECT_EQ(python_footnotes({"df['lag'] = df['x'].shift(1)"}),
              Lines{"# .shift() counts ROWS; Stata's L. counts TIME. They agree only when the "
                    "data is sorted with no gaps."});
    EXPECT_EQ(python_footnotes({"df = df.sort_values(['x'])"}), Lines{});
    EXPECT_EQ(python_footnotes({}), Lines{});
}

}  // namespace
}  // namespace quobel::equivalents
