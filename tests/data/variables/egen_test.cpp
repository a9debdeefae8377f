// egen through Session::run: every function's values and kind over one small dataset, with
// and without `if`/`in` and by-groups, the pandas line each records, and the refusals that leave
// the data as they were.
#include <gtest/gtest.h>

#include "../data_session.h"

namespace quobel::testing {
namespace {

// h groups rows 0-1 (1), 2, 3 and 5 (2) and row 4 (missing); k is int8; s holds texts, one of
// them empty, one not a number, one missing; z is missing everywhere.
Frame fixture() {
    Frame df;
    // Group 2 is split by the missing row, so by-group results must follow the keys and not runs
    // of equal neighbours: seq() by h gives 1 2 1 2 1 3. The missing h forms a group of its own.
    df.set("h", doubles({1, 1, 2, 2, NA, 2}));
    // The sample `g == 1` is rows 0, 2, 3 and 4. There the mean of x is (1 + 4 + 5) / 3 = 3.33333,
    // and rows 1 and 5 get a missing value.
    df.set("g", ints({1, 0, 1, 1, 1, 0}));
    // Statistics skip the missing cell, so the mean is 18 / 5 = 3.6, yet row 2 still receives it,
    // because the result is given to the whole sample.
    df.set("x", doubles({1, 2, NA, 4, 5, 6}));
    // The narrow kind shows which functions keep it: max(k) by h stays int8, while total(k), which
    // is 26, becomes int64. The distinct values 1, 2 and 10 are numbered 1, 2 and 3 by group(k),
    // in sorted order and not in order of appearance.
    df.set("k", Column(std::vector<int8_t>{1, 2, 10, 2, 1, 10}));
    // Row functions read these texts as numbers where they can: rowtotal(x s) is 1 + 3 = 4 in row
    // 0, and in row 3 the x counts as missing, which leaves 4. count(s) gives 5, since an empty
    // text is still a value there, whereas rowmiss counts it as missing.
    df.set("s", texts({"3", "2", "", "x", "1", std::nullopt}));
    // With nothing to add up, sum and rowtotal give 0, count gives 0, and mean and rowmean give
    // missing.
    df.set("z", doubles({NA, NA, NA, NA, NA, NA}));
    return df;
}

// The kind stands in the same string as the cells, so a right value in a wrong kind fails as well.
struct EgenCase {
    const char* line;
    const char* column;  // the new column's kind and cells
};

// The values come from pandas 1.5.3 (/usr/bin/python3): the pandas line each case records, run
// on the same data, with groupby(..., dropna=False) for the by-groups, to_numeric(errors=
// "coerce") before the row statistics, and for rows outside the sample the line's df[mask]
// form (missing there). The kinds are egen's own: sums of whole numbers are int64, the largest
// and smallest keep the integer kind, rows outside the sample make any column float64.
TEST(Egen, ValuesAndKindsOfEveryFunction) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    // When both a by prefix and a by() option are given, the prefix decides: "by h: egen m =
    // mean(x), by(g)" gives 1.5 for h = 1 and (4 + 6) / 2 = 5 for h = 2, which are the groups of h
    // alone. A sample is applied before grouping, so tag(h) if g == 0 marks rows 1 and 5, the
    // first of their groups within the sample, and the rest are missing, not 0. The sd of the
    // single row with missing h is missing.
    const std::vector<EgenCase> cases = {
        {"egen m = mean(x)", "float64 3.6 3.6 3.6 3.6 3.6 3.6"},
        {"egen m = mean(x) if g == 1", "float64 3.33333 NA 3.33333 3.33333 3.33333 NA"},
        {"egen m = mean(x) if g == 1, by(h)", "float64 1.0 NA 4.0 4.0 5.0 NA"},
        {"by h: egen m = mean(x), by(g)", "float64 1.5 1.5 5.0 5.0 5.0 5.0"},
        {"egen sk = sum(k), by(h)", "int64 3 3 22 22 1 22"},
        {"egen t = total(k)", "int64 26 26 26 26 26 26"},
        {"egen sz = sum(z)", "float64 0.0 0.0 0.0 0.0 0.0 0.0"},
        {"egen n = count(z)", "int64 0 0 0 0 0 0"},
        {"egen m = mean(z)", "float64 NA NA NA NA NA NA"},
        {"egen n = count(x), by(h)", "int64 2 2 2 2 1 2"},
        {"egen n = count(s)", "int64 5 5 5 5 5 5"},
        {"egen d = sd(x), by(h)", "float64 0.707107 0.707107 1.41421 1.41421 NA 1.41421"},
        {"egen d = median(x)", "float64 4.0 4.0 4.0 4.0 4.0 4.0"},
        {"egen d = median(x), by(h)", "float64 1.5 1.5 5.0 5.0 5.0 5.0"},
        {"egen mx = max(k), by(h)", "int8 2 2 10 10 1 10"},
        {"egen mn = min(k) in 2/4", "float64 NA 2.0 2.0 2.0 NA NA"},
        {"egen double m = mean(5)", "float64 5.0 5.0 5.0 5.0 5.0 5.0"},
        {"egen m = MEAN(x)", "float64 3.6 3.6 3.6 3.6 3.6 3.6"},
        {"egen r = rowtotal(x s)", "float64 4.0 4.0 0.0 4.0 6.0 6.0"},
        {"egen r = rowtotal(g k)", "int64 2 2 11 3 2 10"},
        {"egen r = rowmean(x s)", "float64 2.0 2.0 NA 4.0 3.0 6.0"},
        {"egen r = rowmax(g k)", "int64 1 2 10 2 1 10"},
        {"egen r = rowmin(x s)", "float64 1.0 2.0 NA 4.0 1.0 6.0"},
        {"egen r = rowmiss(x s)", "int64 0 0 2 1 0 1"},
        {"egen r = rownonmiss(x s z)", "int64 2 2 0 1 2 1"},
        {"egen r = rowtotal(x s) if g == 1", "float64 4.0 NA 0.0 4.0 6.0 NA"},
        {"egen r = rowtotal(z)", "float64 0.0 0.0 0.0 0.0 0.0 0.0"},
        {"egen r = rowmean(z)", "float64 NA NA NA NA NA NA"},
        {"egen n = group(k)", "int64 1 2 3 2 1 3"},
        {"egen n = group(h g)", "int64 2 1 4 4 5 3"},
        {"egen n = group(k) if g == 1", "float64 1.0 NA 3.0 2.0 1.0 NA"},
        {"egen t = tag(h)", "int64 1 0 1 0 1 0"},
        {"egen t = tag(h) if g == 0", "float64 NA 1.0 NA NA NA 1.0"},
        {"egen q = seq()", "int64 1 2 3 4 5 6"},
        {"egen q = seq(), by(h)", "int64 1 2 1 2 1 3"},
        {"egen q = seq() if g == 1", "float64 1.0 NA 2.0 3.0 4.0 NA"},
        {"egen q = seq() if g == 1, by(h)", "float64 1.0 NA 1.0 2.0 1.0 NA"},
    };
    for (const EgenCase& c : cases) {
        Session session;
        session.df = fixture();
        const Outcome outcome = run_line(session, c.line);
        ASSERT_EQ(outcome.error, "") << c.line;
        // A successful egen prints nothing.
        EXPECT_EQ(outcome.text, "") << c.line;
        const Frame& df = *session.df;
        // The fixture has six columns, so the new one must be the seventh, at index 6. This check
        // stops the test before that index is read from a frame without it.
        ASSERT_EQ(df.ncols(), 7u) << c.line;
        EXPECT_EQ(shown(df.column(6)), c.column) << c.line;
    }
}

TEST(Egen, NewColumnGoesLastWithoutLabels) {
    Session session;
    session.df = fixture();
    // The labels are put straight into the session, on the source variable, to show that the
    // result of a function does not inherit them.
    session.variable_labels["x"] = "Wage";
    session.value_labels["x"] = {{1.0, "one"}};
    ASSERT_EQ(run_line(session, "egen m = mean(x)").error, "");
    EXPECT_EQ(names_of(*session.df), "h g x k s z m");
    EXPECT_EQ(session.label_of("m"), "");
    EXPECT_EQ(session.value_labels.count("m"), 0u);
}

// Sorting by h moves the missing row from place 4 to the end, and the stable sort keeps rows 2, 3
// and 5 in order. The numbers thus read 1 2, then 1 2 3, then 1.
TEST(Egen, BysortSortsFirstAndNumbersWithinGroups) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    Session session;
    session.df = fixture();
    const Outcome outcome = run_line(session, "bysort h: egen q = seq()");
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(shown(session.df->column("h")), "float64 1.0 1.0 2.0 2.0 2.0 NA");
    EXPECT_EQ(shown(session.df->column("q")), "int64 1 2 1 2 3 1");
    // The sort is recorded first, because cumcount numbers the rows in the order it finds them. It
    // counts from 0, hence the + 1.
    EXPECT_EQ(outcome.notes,
              (std::vector<std::string>{
                  "df = df.sort_values(['h'], kind=\"stable\").reset_index(drop=True)",
                  "df[\"q\"] = df.groupby(['h'], dropna=False).cumcount() + 1"}));
}

// The recorded lines are compared whole and in order, so a stray or absent line fails the case.
struct NoteCase {
    const char* line;
    std::vector<std::string> notes;
};

TEST(Egen, RecordsOnePandasLine) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    // The sampled cases share this line, which must come before the assignment that reads the
    // mask.
    const std::string mask = "mask = " + python_of("g == 1");
    // Without groups a statistic is one number that pandas spreads over the rows; with groups,
    // transform gives one value per row. Under a sample the grouped form uses where(mask), which
    // keeps the full length so that the cells still line up with the group keys, while the
    // ungrouped form can simply select with [mask]. An expression such as x*2 is wrapped in a
    // Series before it is grouped. The range x-k records the same list as x k, and seq() ignores
    // whatever stands in its brackets.
    const std::vector<NoteCase> cases = {
        {"egen m = mean(x), by(h g)",
         {"df[\"m\"] = df[\"x\"].groupby([df[\"h\"], df[\"g\"]], "
          "dropna=False).transform(\"mean\")"}},
        {"egen m = sd(x)", {"df[\"m\"] = df[\"x\"].std()"}},
        {"egen m = total(x*2), by(h)",
         {"df[\"m\"] = pd.Series((df[\"x\"] * 2), index=df.index).groupby([df[\"h\"]], "
          "dropna=False).transform(\"sum\")"}},
        {"egen m = mean(x) if g == 1, by(h)",
         {mask,
          "df.loc[mask, \"m\"] = df[\"x\"].where(mask).groupby([df[\"h\"]], "
          "dropna=False).transform(\"mean\")"}},
        {"egen m = median(x) if g == 1", {mask, "df.loc[mask, \"m\"] = df[\"x\"][mask].median()"}},
        {"egen r = rowtotal(x-k)",
         {"df[\"r\"] = df[['x', 'k']].apply(pd.to_numeric, errors=\"coerce\").sum(axis=1)"}},
        {"egen r = rowmean(x k)",
         {"df[\"r\"] = df[['x', 'k']].apply(pd.to_numeric, errors=\"coerce\").mean(axis=1)"}},
        {"egen r = rowmax(x k)",
         {"df[\"r\"] = df[['x', 'k']].apply(pd.to_numeric, errors=\"coerce\").max(axis=1)"}},
        {"egen r = rowmin(x k)",
         {"df[\"r\"] = df[['x', 'k']].apply(pd.to_numeric, errors=\"coerce\").min(axis=1)"}},
        {"egen r = rowmiss(x k)",
         {"df[\"r\"] = df[['x', 'k']].apply(pd.to_numeric, errors=\"coerce\").isna().sum(axis=1)"}},
        {"egen r = rownonmiss(x k)",
         {"df[\"r\"] = df[['x', 'k']].apply(pd.to_numeric, "
          "errors=\"coerce\").notna().sum(axis=1)"}},
        {"egen r = rowmiss(x k) if g == 1",
         {mask,
          "df.loc[mask, \"r\"] = df[['x', 'k']].apply(pd.to_numeric, "
          "errors=\"coerce\").isna().sum(axis=1)"}},
        {"egen n = group(h g)", {"df[\"n\"] = df.groupby(['h', 'g'], dropna=False).ngroup() + 1"}},
        {"egen n = group(h) if g == 1",
         {mask, "df.loc[mask, \"n\"] = df.groupby(['h'], dropna=False).ngroup() + 1"}},
        {"egen t = tag(h g)", {"df[\"t\"] = (~df.duplicated(['h', 'g'])).astype(int)"}},
        {"egen t = tag(h) if g == 1",
         {mask, "df.loc[mask, \"t\"] = (~df[mask].duplicated(['h'])).astype(int)"}},
        {"egen q = seq(), by(h)", {"df[\"q\"] = df.groupby(['h'], dropna=False).cumcount() + 1"}},
        {"egen q = seq()", {"df[\"q\"] = np.arange(1, len(df) + 1)"}},
        {"egen q = seq(anything at all)", {"df[\"q\"] = np.arange(1, len(df) + 1)"}},
        {"egen q = seq() if g == 1", {mask, "df.loc[mask, \"q\"] = np.arange(1, mask.sum() + 1)"}},
        {"egen q = seq() in 2/3",
         {"mask = (np.arange(1, len(df) + 1) >= 2) & (np.arange(1, len(df) + 1) <= 3)",
          "df.loc[mask, \"q\"] = np.arange(1, mask.sum() + 1)"}},
    };
    for (const NoteCase& c : cases) {
        Session session;
        session.df = fixture();
        const Outcome outcome = run_line(session, c.line);
        ASSERT_EQ(outcome.error, "") << c.line;
        // Only the recorded lines are checked here; the cells are the business of the values test
        // above.
        EXPECT_EQ(outcome.notes, c.notes) << c.line;
    }
}

// The message is compared word for word, so a change of wording in the command must be made here
// too.
struct RefusalCase {
    const char* line;
    const char* message;
};

TEST(Egen, RefusalsLeaveTheDataAlone) {
    SKIP_UNLESS_ENGINE_HANDLES("x > 1");
    // The function call must be the whole right-hand side, so mean(x) + 1 is refused just like a
    // bare 5. An unknown function is named in lower case even when typed as Mode. A missing equals
    // sign gets the message that speaks of generate, and an empty by() is an error, not a request
    // for no groups.
    const std::vector<RefusalCase> cases = {
        {"egen m = median x", "egen needs a function, e.g. egen m = mean(wage)"},
        {"egen m = 5", "egen needs a function, e.g. egen m = mean(wage)"},
        {"egen m = mean(x) + 1", "egen needs a function, e.g. egen m = mean(wage)"},
        {"egen m = mode(x)", "egen function mode() is not implemented yet"},
        {"egen m = Mode(x)", "egen function mode() is not implemented yet"},
        {"egen x = mean(k)", "variable x already defined"},
        {"egen m mean(x)", "expected something like: generate newvar = expression"},
        {"egen a b = mean(x)", "cannot read the new variable name from 'a b'"},
        // Statistics of text are refused, never added up as texts; counting them is fine.
        {"egen m = mean(s)", "egen mean() needs a numeric expression"},
        {"egen m = sum(s), by(h)", "egen sum() needs a numeric expression"},
        {"egen m = max(s)", "egen max() needs a numeric expression"},
        {"egen m = mean(x), by(nosuch)", "variable nosuch not found"},
        {"by nosuch: egen m = mean(x)", "variable nosuch not found"},
        {"egen m = mean(x), by()", "by() needs variable names"},
        {"egen m = rowtotal(x nosuch)", "variable nosuch not found"},
        {"egen m = group()", "egen group() needs a varlist"},
        {"egen m = tag()", "egen tag() needs a varlist"},
        {"egen m = mean(nosuch)", "variable nosuch not found"},
        // The sample is worked out before the function word is looked at.
        {"egen m = mode(x) if nosuch == 1", "variable nosuch not found"},
        {"egen m = mean(x) [fw=g]", "egen does not take weights"},
        {"egen m = mean(x), over(h)", "option over not allowed; egen takes by"},
    };
    for (const RefusalCase& c : cases) {
        // A fresh fixture for each line means that a column wrongly added by one case cannot hide
        // or cause a failure in the next.
        Session session;
        session.df = fixture();
        const Outcome outcome = run_line(session, c.line);
        EXPECT_EQ(outcome.error, c.message) << c.line;
        // No half-made m may remain after a refusal. Only the names are compared, so this does not
        // notice a changed cell.
        EXPECT_EQ(names_of(*session.df), "h g x k s z") << c.line;
    }
}

// Without a frame the lack of data is reported first, and not that x is unknown.
TEST(Egen, NeedsData) {
    Session session;
    EXPECT_EQ(run_line(session, "egen m = mean(x)").error, "no variables defined");
}

}  // namespace
}  // namespace quobel::testing
