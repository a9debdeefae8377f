// Python mode: pandas lines against the dataset in the embedded interpreter. Expected texts of
// Python's own messages and of pandas' reprs were produced with Debian's /usr/bin/python3
// (3.11.2, pandas 1.5.3, numpy 1.24.2) running the same lines on the same frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "../data/data_session.h"
#include "core/break_check.h"
#include "core/errors.h"
#include "frame/date_numbers.h"
#include "session/python_interpreter.h"
#include "session/python_interrupt.h"
#include "session/python_mode.h"
#include "session/registry.h"
#include "session/session.h"

namespace quobel {
namespace {

using namespace std::chrono_literals;

const double NA = std::numeric_limits<double>::quiet_NaN();

Column texts(const std::vector<const char*>& values) {
    ObjectData cells;
    for (const char* value : values) {
        if (value)
            cells.push_text(value);
        else
            cells.push_missing();
    }
    return Column(std::move(cells));
}

// age, mpce and name over six people, with labels on age.
Frame people() {
    Frame frame;
    frame.set("age", Column(std::vector<int64_t>{10, 15, 20, 35, 12, 60}));
    frame.set("mpce", Column(std::vector<double>{1.0, 2.0, 3.0, 4.0, NA, 5.0}));
    frame.set("name", texts({"ann", "bob", nullptr, "dee", "eve", "fay"}));
    return frame;
}

struct PythonModeTest : ::testing::Test {
    Registry registry;
    Session session{registry};

    void SetUp() override {
        session.df = people();
        session.variable_labels["age"] = "age in years";
        session.value_labels["age"] = {{60.0, "sixty"}};
        session.label_uses["age"] = "agelbl";
        session.label_sets["agelbl"] = {{60.0, "sixty"}};
        session.variable_labels["mpce"] = "spending";
    }

    std::string py(const std::string& source) { return session.python->run(session, source); }

    // The message of the PythonError the source raises, or a note that it raised none.
    std::string failure(const std::string& source) {
        try {
            py(source);
        } catch (const PythonError& error) {
            return error.what();
        }
        return "(no PythonError)";
    }

    std::vector<std::string> columns() const {
        return session.df ? session.df->names() : std::vector<std::string>{};
    }
};

// ----- messages

struct MessageCase {
    const char* source;
    const char* message;
};

TEST_F(PythonModeTest, MessagesWithADataset) {
    const MessageCase cases[] = {
        // Syntax: a one-line input never names a line; a block names the faulty line.
        {"df[\"mpce\"].mean(", "syntax error: '(' was never closed\n    df[\"mpce\"].mean("},
        {"x = = 1", "syntax error: invalid syntax\n    x = = 1"},
        {"a = 1\nb = 2\nif a\n    pass", "syntax error (line 3): expected ':'\n    if a"},
        {"def f():\nreturn 1",
         "syntax error (line 2): expected an indented block after function definition on line "
         "1\n    return 1"},
        {"  x = 1", "syntax error: unexpected indent\n    x = 1"},
        // The switch line in capitals is not a switch: it reaches Python.
        {"set LANGUAGE stata", "syntax error: invalid syntax\n    set LANGUAGE stata"},
        // Run-time errors: the report's last line, and the hints.
        {"df[\"nosuch\"]", "KeyError: 'nosuch'\nthere is no column called nosuch"},
        {"df[[\"nosuch\"]]",
         "KeyError: \"None of [Index(['nosuch'], dtype='object')] are in the [columns]\"\n"
         "there is no column called None of [Index(['nosuch'], dtype='object')] are in the "
         "[columns]"},
        {"raise KeyError('age')", "KeyError: 'age'"},
        {"raise KeyError(3)", "KeyError: 3"},
        {"undefined_name",
         "NameError: name 'undefined_name' is not defined\n"
         "(names last for the session; `df` is the dataset)"},
        {"def f():\n    return missing\nf()",
         "NameError: name 'missing' is not defined\n"
         "(names last for the session; `df` is the dataset)"},
        {"1/0", "ZeroDivisionError: division by zero"},
        {"raise ValueError('two\\nlines')", "ValueError: two\nlines"},
        // A df that is not a DataFrame after the run.
        {"df = df[\"age\"]",
         "df is now a Series, and the dataset has to be a DataFrame.\n"
         "The data Stata commands see has been left as it was."},
        {"df = 3",
         "df is now a int, and the dataset has to be a DataFrame.\n"
         "The data Stata commands see has been left as it was."},
        // Leaving the interpreter is not something a line can do.
        {"exit()", "exit() is not available in Python mode; use `set language stata`"},
        {"quit()", "exit() is not available in Python mode; use `set language stata`"},
        {"raise SystemExit(3)", "exit() is not available in Python mode; use `set language stata`"},
        {"import sys\nsys.exit('bye')",
         "exit() is not available in Python mode; use `set language stata`"},
    };
    for (const MessageCase& row : cases) {
        EXPECT_EQ(failure(row.source), row.message) << row.source;
        // Every failure leaves the dataset, its labels and the namespace's df as they were.
        EXPECT_EQ(columns(), (std::vector<std::string>{"age", "mpce", "name"})) << row.source;
        EXPECT_EQ(py("df.shape"), "(6, 3)") << row.source;
    }
    EXPECT_EQ(session.label_of("age"), "age in years");
    EXPECT_EQ(py("1 + 1"), "2");  // the session goes on after exit()
}

TEST_F(PythonModeTest, MessagesWithoutADataset) {
    session.df.reset();
    EXPECT_EQ(failure("df[\"nosuch\"]"), "TypeError: 'NoneType' object is not subscriptable");
    // With no dataset the missing-column hint is never added.
    EXPECT_EQ(failure("raise KeyError('nosuch')"), "KeyError: 'nosuch'");
    EXPECT_EQ(py("df is None"), "True");
}

// KeyboardInterrupt is the user's stop, as a Break in any other command; the other
// interrupts are unexpected failures. Either way the data stay as they were.
TEST_F(PythonModeTest, KeyboardInterruptIsABreakAndOtherInterruptsAreUnexpected) {
    EXPECT_THROW(py("df['gone'] = 1\nraise KeyboardInterrupt"), Break);
    try {
        py("raise GeneratorExit");
        FAIL() << "no error";
    } catch (const PythonError&) {
        FAIL() << "an interrupt is not a Python-mode error";
    } catch (const UnexpectedError& error) {
        EXPECT_STREQ(error.type_name(), "GeneratorExit");
    }
    EXPECT_EQ(py("len(df)"), "6");
    EXPECT_EQ(columns(), (std::vector<std::string>{"age", "mpce", "name"}));
}

// A line that never ends is stopped by an interrupt, which raises KeyboardInterrupt in it, from
// another thread (as a signal handler does) or from the poll the studio runs while it waits.
TEST_F(PythonModeTest, ALineThatRunsOnIsStoppedByAnInterrupt) {
    EXPECT_FALSE(python::interrupt_running_line());  // no line runs
    const auto stopped = [this](const std::string& source) {
        try {
            py(source);
        } catch (const Break&) {
            return std::string("Break");
        }
        return std::string("(not stopped)");
    };
    std::atomic<bool> asked{false};
    std::thread stopper([&asked] {
        while (!python::interrupt_running_line()) std::this_thread::sleep_for(10ms);
        asked = true;
    });
    EXPECT_EQ(stopped("df['x'] = 1\nwhile True: pass"), "Break");
    stopper.join();
    EXPECT_TRUE(asked);
    EXPECT_EQ(columns(), (std::vector<std::string>{"age", "mpce", "name"}));

    int polls = 0;
    python::set_poll_while_running([&polls] {
        if (++polls == 3) python::interrupt_running_line();
    });
    EXPECT_EQ(stopped("while True: pass"), "Break");
    python::set_poll_while_running({});
    EXPECT_EQ(polls, 3);

    // A line asleep in a call runs no Python: the poll still runs, and the interrupt wakes it.
    polls = 0;
    python::set_poll_while_running([&polls] {
        if (++polls == 2) python::interrupt_running_line();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(stopped("import time\ntime.sleep(120)"), "Break");
    python::set_poll_while_running({});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    EXPECT_EQ(polls, 2);
    // An interrupt belongs to the line it stopped: the next one runs to its end.
    EXPECT_EQ(py("sum(range(10**6))"), "499999500000");
}

// Nothing can type an answer: input(), breakpoint() and reads of stdin meet its end at once.
TEST_F(PythonModeTest, StdinIsAtItsEnd) {
    EXPECT_EQ(failure("input('name? ')"), "EOFError: EOF when reading a line");
    EXPECT_EQ(failure("breakpoint()\nx = 1"), "bdb.BdbQuit");
    EXPECT_EQ(py("import sys\nprint(repr(sys.stdin.read()))"), "''");
}

// Failures outside the code's own run reach the caller as unexpected failures: a source that
// cannot even be handed to the compiler, and a value whose repr fails.
TEST_F(PythonModeTest, FailuresBesideTheRunAreUnexpected) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("1\0", 2), "ValueError: source code string cannot contain null bytes"},
        {"class Shy:\n    def __repr__(self):\n        raise RuntimeError('no')\n"
         "df['shy'] = 1",
         ""},
        {"Shy()", "RuntimeError: no"},
    };
    for (const auto& [source, expected] : cases) {
        std::string seen;
        try {
            py(source);
        } catch (const UnexpectedError& error) {
            seen = std::string(error.type_name()) + ": " + error.what();
        }
        EXPECT_EQ(seen, expected) << source;
    }
    EXPECT_TRUE(session.df->has("shy"));
}

TEST(PythonModeHost, AMissingLibraryIsNamed) {
    python::python_host();
    pybind11::gil_scoped_acquire gil;
    try {
        python::import_required("quobel_no_such_library", "pandas");
        FAIL() << "no error";
    } catch (const PythonError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Python mode needs pandas, which could not be loaded: No module named "
                  "'quobel_no_such_library'");
    }
}

// ----- output

struct OutputCase {
    const char* source;
    const char* shown;
};

TEST_F(PythonModeTest, WhatALineShows) {
    const OutputCase cases[] = {
        {"df[\"mpce\"].mean()", "3.0"},
        {"print('hello')", "hello"},   // printed, and no line for the absent value
        {"print('a\\n\\n\\n')", "a"},  // every trailing line break goes
        {"print('a  ')", "a  "},       // other trailing white space stays
        {"print('a', end='  \\n \\n')", "a  \n "},
        {"None", ""},
        {"x = 5", ""},     // an assignment shows nothing
        {"x = 7\nx", ""},  // a block shows only what it prints
        {"x", "7"},        // and its names last
        {"print(1)\nprint(2)", "1\n2"},
        {"'text'", "'text'"},
        {"print('é ü')", "é ü"},
        {"df[[\"age\", \"name\"]].head(3)",
         "   age  name\n0   10   ann\n1   15   bob\n2   20  None"},
        {"[1, 2]\n", "[1, 2]"},
    };
    for (const OutputCase& row : cases) EXPECT_EQ(py(row.source), row.shown) << row.source;
}

TEST_F(PythonModeTest, PrintedOutputOfAFailingLineIsDropped) {
    EXPECT_EQ(failure("print('partial')\n1/0"), "ZeroDivisionError: division by zero");
    EXPECT_EQ(py("print('next')"), "next");
}

TEST_F(PythonModeTest, BlankInputDoesNothing) {
    session.variable_labels["gone"] = "a label of no column";
    for (const char* source : {"", "   ", " \n\t \n"}) {
        EXPECT_EQ(py(source), "");
        EXPECT_EQ(session.label_of("gone"), "a label of no column");
    }
    // A line with something to run tidies the labels.
    EXPECT_EQ(py("pass"), "");
    EXPECT_EQ(session.label_of("gone"), "");
}

// ----- the namespace

TEST_F(PythonModeTest, TheNamespaceStartsWithNamePandasAndNumpy) {
    EXPECT_EQ(py("[k for k in globals() if k != '__builtins__']"),
              "['__name__', 'pd', 'np', 'df']");
    EXPECT_EQ(py("__name__"), "'__quobel__'");
    EXPECT_EQ(py("pd.__name__, np.__name__"), "('pandas', 'numpy')");
    // The user may rebind them; the binding stays.
    EXPECT_EQ(py("pd = 5"), "");
    EXPECT_EQ(py("pd"), "5");
    EXPECT_EQ(py("df = df.head(2)"), "");  // and the mode still works without them
    EXPECT_EQ(session.df->nrows(), 2u);
}

TEST_F(PythonModeTest, EachSessionHasItsOwnNamespace) {
    Session other(registry);
    EXPECT_EQ(py("shared = 1"), "");
    EXPECT_EQ(other.python->run(other, "'shared' in globals()"), "False");
    EXPECT_EQ(other.python->run(other, "df is None"), "True");
    EXPECT_EQ(py("shared"), "1");
}

TEST_F(PythonModeTest, TheSessionRunsPythonLinesInPythonMode) {
    EXPECT_EQ(session.run("set language python"), "language is now python");
    EXPECT_EQ(session.prompt(), ">>> ");
    EXPECT_EQ(session.run("kept = df['age'].max()"), "");
    EXPECT_EQ(session.run("print(kept)"), "60");
    // Python lines get no prefixes and no macro expansion.
    EXPECT_THROW(session.run("quietly print(1)"), PythonError);
    EXPECT_EQ(session.run("'`x\\''"), "\"`x'\"");
    EXPECT_EQ(session.run("set language stata"), "language is now stata");
    EXPECT_EQ(session.run("set language python"), "language is now python");
    EXPECT_EQ(session.run("kept"), "60");  // the names outlive the switch
}

// ----- write-back

// A column the line leaves alone comes back exactly as it was, whatever pandas would make of
// its values: objects that read as true/false with missing values, narrow integers and their
// categories, dates with their format, dates beyond the nanoseconds' range, times of day.
TEST_F(PythonModeTest, AColumnTheLineLeavesAloneComesBackExactlyAsItWas) {
    Frame frame;
    ObjectData truth;
    for (int i = 0; i < 6; ++i) i % 3 == 2 ? truth.push_missing() : truth.push_bool(i % 2 == 0);
    frame.set("truth", Column(std::move(truth)));
    ObjectData mixed;
    for (int i = 0; i < 6; ++i) i % 2 ? mixed.push_int(i) : mixed.push_text("t" + std::to_string(i));
    frame.set("mixed", Column(std::move(mixed)));
    frame.set("small", Column(std::vector<int8_t>{1, 2, 3, 4, 5, 6}));
    frame.set("single", Column(std::vector<float>{0.5f, NA, 1.5f, 2, 3, 4}));
    frame.set("day", *dates_from_numbers({0, 1, NA, 3, 4, 5}, DateUnit::Days, "%tdCCYY-NN-DD"));
    frame.set("far", *dates_from_numbers({-137696, 2936549, NA, 0, 1, 2}, DateUnit::Days, "%td"));
    frame.set("clock", *dates_from_numbers({0, 1000, NA, 5e6, 6e6, 7e6}, DateUnit::Milliseconds,
                                           "%tcHH:MM:SS"));
    frame.set("grade", Column::category({0, 1, -1, 0, 1, 0},
                                        Column(std::vector<int8_t>{10, 20}), true));
    session.df = frame;
    const Frame before = frame;
    auto same = [&](const std::string& name) {
        const Column& now = session.df->column(name);
        const Column& was = before.column(name);
        if (now.kind() != was.kind()) return std::string(kind_name(now.kind()));
        if (now.kind() == Kind::Datetime) {
            const Datetimes& a = now.datetime_values();
            const Datetimes& b = was.datetime_values();
            if (a.format != b.format || a.resolution != b.resolution || a.values != b.values)
                return "dates " + a.format;
            return std::string("same");
        }
        if (now.kind() == Kind::Category)
            return now.category_data().categories->kind() == Kind::Int8 &&
                           now.category_data().codes == was.category_data().codes
                       ? std::string("same")
                       : std::string("categories");
        return testing::shown(now) == testing::shown(was) ? "same" : testing::shown(now);
    };
    for (const char* line : {"x = 1", "df['new'] = 1", "df = df.copy()",
                             "df = df[['new', 'truth', 'mixed', 'small', 'single', 'day', 'far', "
                             "'clock', 'grade']]"}) {
        ASSERT_EQ(py(line), "") << line;
        for (const std::string& name : before.names())
            EXPECT_EQ(same(name), "same") << line << " " << name;
    }
    // A column the line changes comes back by the rules below: here the truth values, with a
    // missing one, as the numbers 1 and 0.
    py("df.loc[0, 'truth'] = False");
    EXPECT_EQ(testing::shown(session.df->column("truth")), "float64 0.0 0.0 NA 0.0 1.0 NA");
    EXPECT_EQ(same("small"), "same");
}

// What everyday pandas returns comes back in the kind that holds each value: unsigned
// integers one size up, float16 as float32, the nullable kinds as their plain kind (or, with a
// missing value, as float64 where a double holds every number, else as objects), true/false
// with missing values (nullable or objects) as the numbers 1 and 0 with missing values, dates
// as date-times at midnight (beyond the nanosecond range, in microseconds).
TEST_F(PythonModeTest, EverydayPandasKindsComeBackLosslessly) {
    const struct {
        const char* source;
        const char* shown;
    } cases[] = {
        {"pd.get_dummies(df['name']).iloc[:, 0]", "int16 1 0 0 0 0 0"},
        {"np.array([0, 1, 2, 3, 4, 65535], dtype='uint16')", "int32 0 1 2 3 4 65535"},
        {"np.arange(6, dtype='uint64')", "int64 0 1 2 3 4 5"},
        {"np.arange(6, dtype='float16') / 2", "float32 0.0 0.5 1.0 1.5 2.0 2.5"},
        {"pd.array([1, 2, 3, 4, 5, 6], dtype='Int64')", "int64 1 2 3 4 5 6"},
        {"pd.array([1, None, 3, 4, 5, 6], dtype='Int32')", "float64 1.0 NA 3.0 4.0 5.0 6.0"},
        {"pd.array([2**60, None, 3, 4, 5, 6], dtype='Int64')",
         "object 1152921504606846976 NA 3 4 5 6"},
        {"pd.array([True, False] * 3, dtype='boolean')", "bool true false true false true false"},
        {"pd.array([True, None] * 3, dtype='boolean')", "float64 1.0 NA 1.0 NA 1.0 NA"},
        {"[True, False, None] * 2", "float64 1.0 0.0 NA 1.0 0.0 NA"},
        {"[True, False, True] * 2", "bool true false true true false true"},
        {"pd.array(['a', None, 'c', 'd', 'e', 'f'], dtype='string')",
         "object 'a' NA 'c' 'd' 'e' 'f'"},
        {"[datetime.date(2020, 1, 2), None] * 3",
         "datetime64[ns] 1577923200000000000 NA 1577923200000000000 NA 1577923200000000000 "
         "NA"},  // 2020-01-02
        {"[datetime.date(1583, 1, 1), None] * 3",
         "datetime64[ns] '1583-01-01' NA '1583-01-01' NA '1583-01-01' NA"},  // microseconds
        {"[datetime.datetime(9999, 12, 31, 23, 59, 59), None] * 3",
         "datetime64[ns] '9999-12-31 23:59:59' NA '9999-12-31 23:59:59' NA '9999-12-31 "
         "23:59:59' NA"},
        {"pd.array([1, None, 3, 4, 5, 6], dtype='Int64').astype(object)", "object 1 NA 3 4 5 6"},
        {"[datetime.date(1583, 1, 1), 'x'] * 3",
         "object '1583-01-01' 'x' '1583-01-01' 'x' '1583-01-01' 'x'"},
    };
    py("import datetime");
    for (const auto& c : cases) {
        ASSERT_EQ(py(std::string("df['k'] = ") + c.source), "") << c.source;
        EXPECT_EQ(testing::shown(session.df->column("k")), c.shown) << c.source;
    }
    EXPECT_EQ(failure("df['k'] = np.array([1, 2, 3, 4, 5, 2**63], dtype='uint64')"),
              "column k holds the whole number 9223372036854775808, which the dataset cannot "
              "hold.\nThe data Stata commands see has been left as it was.");
    EXPECT_EQ(failure("df['k'] = pd.to_timedelta(range(6), unit='s')"),
              "column k is of type timedelta64[ns], which the dataset cannot hold.\nThe data "
              "Stata commands see has been left as it was.");
    EXPECT_EQ(failure("df['k'] = pd.Timestamp('2020-01-01', tz='UTC')"),
              "column k is of type datetime64[ns, UTC], which the dataset cannot hold.\nThe data "
              "Stata commands see has been left as it was.");
}

TEST_F(PythonModeTest, AFilterWithGapsBringsItsRowLabelsBackAsAColumn) {
    EXPECT_EQ(py("df = df[df[\"age\"] >= 15]"), "");
    EXPECT_EQ(columns(), (std::vector<std::string>{"index", "age", "mpce", "name"}));
    EXPECT_EQ(session.df->column("index").values<int64_t>(), (std::vector<int64_t>{1, 2, 3, 5}));
    EXPECT_EQ(py("type(df.index).__name__, df.index.tolist()"), "('RangeIndex', [0, 1, 2, 3])");
}

TEST_F(PythonModeTest, RowLabelsAreDroppedWhenTheyCannotBecomeAColumn) {
    EXPECT_EQ(py("df['index'] = 0\ndf['level_0'] = 0\ndf = df[df['age'] >= 15]"), "");
    EXPECT_EQ(columns(), (std::vector<std::string>{"age", "mpce", "name", "index", "level_0"}));
    EXPECT_EQ(session.df->nrows(), 4u);
}

TEST_F(PythonModeTest, AShiftedRangeIndexLeavesNoColumn) {
    EXPECT_EQ(py("df = df.iloc[2:]"), "");
    EXPECT_EQ(columns(), (std::vector<std::string>{"age", "mpce", "name"}));
    EXPECT_EQ(session.df->column("age").values<int64_t>(), (std::vector<int64_t>{20, 35, 12, 60}));
}

TEST_F(PythonModeTest, AnIndexOfThePositionsInOrderLeavesNoColumn) {
    // pandas hands back 0..n-1 as an integer index that is not a RangeIndex after a merge, and
    // after a filter that keeps every row; neither is worth a column.
    const char* const sources[] = {
        "df = df.merge(pd.DataFrame({'age': [20, 35], 'band': ['a', 'b']}), on='age', how='left')",
        "df = df[df['age'] >= 0]",
        "df = df.set_index(pd.Index(list(range(len(df)))))",
    };
    for (const char* source : sources) {
        SetUp();
        EXPECT_EQ(py(source), "") << source;
        EXPECT_NE(columns().front(), "index") << source;
        EXPECT_EQ(session.df->nrows(), 6u) << source;
    }
    // A named index of the same numbers is kept, as any meaningful index is.
    SetUp();
    EXPECT_EQ(py("df = df.set_index(pd.Index(list(range(len(df))), name='row'))"), "");
    EXPECT_EQ(columns().front(), "row");
}

TEST_F(PythonModeTest, AGroupKeyBecomesALeadingColumn) {
    EXPECT_EQ(py("df = df.groupby(df['age'] > 18)[['mpce']].sum()"), "");
    EXPECT_EQ(columns(), (std::vector<std::string>{"age", "mpce"}));
    EXPECT_EQ(session.df->column("age").kind(), Kind::Bool);
    EXPECT_EQ(session.df->column("mpce").values<double>(), (std::vector<double>{3.0, 12.0}));
}

TEST_F(PythonModeTest, DeletingDfLeavesNoDatasetAndNoLabels) {
    EXPECT_EQ(py("del df"), "");
    EXPECT_FALSE(session.df);
    EXPECT_TRUE(session.variable_labels.empty());
    EXPECT_TRUE(session.value_labels.empty());
    EXPECT_TRUE(session.label_uses.empty());
    EXPECT_EQ(session.label_sets.size(), 1u);  // the sets are never touched
    EXPECT_EQ(py("df is None"), "True");
    EXPECT_EQ(py("x = 1"), "");  // with no dataset, df stays None
    EXPECT_FALSE(session.df);
}

// A method called with inplace=True returns None: binding its result to df would lose the
// dataset without a word. None is refused like any other value that is not a DataFrame.
TEST_F(PythonModeTest, DfBoundToNoneIsRefusedAndTheDataKept) {
    const std::string refused =
        "df is now a NoneType, and the dataset has to be a DataFrame.\n"
        "(a method called with inplace=True changes df itself and returns None: leave out the "
        "`df = `; `del df` clears the data)\n"
        "The data Stata commands see has been left as it was.";
    for (const char* source : {"df = df.dropna(inplace=True)", "df = None",
                               "df = df.sort_values('age', inplace=True)"}) {
        SetUp();
        EXPECT_EQ(failure(source), refused) << source;
        EXPECT_EQ(columns(), (std::vector<std::string>{"age", "mpce", "name"})) << source;
        EXPECT_EQ(session.df->nrows(), 6u) << source;
        EXPECT_EQ(session.label_of("age"), "age in years") << source;
        EXPECT_EQ(session.label_uses.at("age"), "agelbl") << source;
        EXPECT_EQ(py("type(df).__name__, len(df)"), "('DataFrame', 6)") << source;
    }
}

TEST_F(PythonModeTest, ADroppedColumnLosesItsLabels) {
    EXPECT_EQ(py("del df['age']"), "");
    EXPECT_EQ(columns(), (std::vector<std::string>{"mpce", "name"}));
    EXPECT_EQ(session.label_of("age"), "");
    EXPECT_FALSE(session.value_labels.count("age"));
    EXPECT_FALSE(session.label_uses.count("age"));
    EXPECT_TRUE(session.label_sets.count("agelbl"));
    EXPECT_EQ(session.label_of("mpce"), "spending");

    // A rename drops the labels of the old name too.
    EXPECT_EQ(py("df = df.rename(columns={'mpce': 'spend'})"), "");
    EXPECT_EQ(session.label_of("mpce"), "");
}

TEST_F(PythonModeTest, ANonFrameKeepsTheDatasetAndTheNextLineSeesIt) {
    EXPECT_EQ(failure("df = df['age']"),
              "df is now a Series, and the dataset has to be a DataFrame.\n"
              "The data Stata commands see has been left as it was.");
    EXPECT_EQ(columns(), (std::vector<std::string>{"age", "mpce", "name"}));
    EXPECT_EQ(session.label_of("age"), "age in years");
    EXPECT_EQ(py("type(df).__name__, df.shape"), "('DataFrame', (6, 3))");
}

// A line that fails leaves the data Stata commands see as they were before it, changes the code
// made in place included, and `df` is that dataset again on the next line.
TEST_F(PythonModeTest, AFailureUndoesChangesMadeInPlace) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"df['double'] = df['age'] * 2\nraise ValueError('stop')", "ValueError: stop"},
        {"df.drop(index=[0, 2], inplace=True)\nundefined",
         "NameError: name 'undefined' is not defined\n"
         "(names last for the session; `df` is the dataset)"},
        {"df.drop(columns=['mpce'], inplace=True)\ndf = 5",
         "df is now a int, and the dataset has to be a DataFrame.\n"
         "The data Stata commands see has been left as it was."},
        {"df.rename(columns={'age': 'years'}, inplace=True)\ndf['x'] = [[1]] * 6",
         "column x holds a value of type list, which"},
        {"df.loc[0, 'age'] = 99\nraise KeyboardInterrupt", "(stopped)"},
        {"df.sort_values('age', inplace=True)\nimport sys\nsys.exit(1)",
         "exit() is not available in Python mode; use `set language stata`"},
    };
    for (const Case& c : cases) {
        SetUp();
        std::string message;
        try {
            py(c.source);
        } catch (const Error& error) {
            message = error.what();
        } catch (const Break&) {
            message = "(stopped)";
        }
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << c.source;
        EXPECT_EQ(columns(), (std::vector<std::string>{"age", "mpce", "name"})) << c.source;
        EXPECT_EQ(session.df->column("age").values<int64_t>(),
                  (std::vector<int64_t>{10, 15, 20, 35, 12, 60}))
            << c.source;
        EXPECT_EQ(session.label_of("mpce"), "spending") << c.source;
        EXPECT_EQ(session.label_of("age"), "age in years") << c.source;
        EXPECT_EQ(py("list(df.columns), df.index.tolist(), int(df['age'][0])"),
                  "(['age', 'mpce', 'name'], [0, 1, 2, 3, 4, 5], 10)")
            << c.source;
    }
}

// A failing line that left the DataFrame it was given as it was keeps it as `df`.
TEST_F(PythonModeTest, AFailureThatChangedNothingKeepsDf) {
    EXPECT_EQ(py("first = df"), "");
    EXPECT_EQ(failure("undefined"),
              "NameError: name 'undefined' is not defined\n"
              "(names last for the session; `df` is the dataset)");
    EXPECT_EQ(py("first is df"), "True");
    EXPECT_EQ(failure("df['z'] = 1\n1/0"), "ZeroDivisionError: division by zero");
    EXPECT_EQ(py("first is df, 'z' in df.columns"), "(False, False)");
}

TEST_F(PythonModeTest, AFailureUndoesARebindingOfDf) {
    EXPECT_EQ(failure("df = df.head(1)\nnot_bound_yet = 1\n1/0"),
              "ZeroDivisionError: division by zero");
    EXPECT_EQ(session.df->nrows(), 6u);
    EXPECT_EQ(py("len(df), not_bound_yet"), "(6, 1)");  // names bound before the failure stay
}

TEST_F(PythonModeTest, TheKeyErrorHintReadsTheDatasetFromBeforeTheLine) {
    // A column the failing code added in place is gone with the failure.
    EXPECT_EQ(failure("df['fresh'] = 1\nraise KeyError('fresh')"),
              "KeyError: 'fresh'\nthere is no column called fresh");
    EXPECT_EQ(failure("raise KeyError('age')"), "KeyError: 'age'");
}

TEST_F(PythonModeTest, TimeSeriesSettingsCrossAsAnAttribute) {
    session.df->attrs["tsset"] = "year";
    EXPECT_EQ(py("df.attrs"), "{'tsset': 'year'}");
    EXPECT_EQ(py("df.attrs['tsset'] = 'month'\ndf.attrs['other'] = 3"), "");
    EXPECT_EQ(session.df->attrs, (Attributes{{"tsset", "month"}}));
}

// ----- identity

TEST_F(PythonModeTest, DfIsTheSameObjectFromLineToLine) {
    EXPECT_EQ(py("first = df"), "");
    EXPECT_EQ(py("first is df"), "True");
    EXPECT_EQ(py("df['z'] = 1"), "");  // a change in place keeps the object
    EXPECT_EQ(py("first is df"), "True");
    EXPECT_EQ(failure("1/0"), "ZeroDivisionError: division by zero");
    EXPECT_EQ(py("first is df"), "True");
    EXPECT_EQ(py("df = df.head(3)\nsecond = df"), "");
    EXPECT_EQ(py("second is df"), "True");

    // After the dataset changed outside Python, df is a new DataFrame with the change; an
    // alias kept from before is not updated.
    session.df->set("w", Column(std::vector<double>{1, 2, 3}));
    EXPECT_EQ(py("second is df, list(df.columns), list(second.columns)"),
              "(False, ['age', 'mpce', 'name', 'z', 'w'], ['age', 'mpce', 'name', 'z'])");
    session.df->column("age").values<int64_t>()[0] = 99;
    EXPECT_EQ(py("int(df['age'][0])"), "99");
}

// An unchanged text column crosses again as the array it crossed as before; changes in place on
// either side never reach that array, and a changed column crosses anew.
TEST_F(PythonModeTest, TextColumnsCrossAgainWithTheirContent) {
    const Frame original = *session.df;
    EXPECT_EQ(py("df.loc[0, 'name'] = 'zed'"), "");
    EXPECT_EQ(session.df->column("name").cell(0).text, "zed");
    session.df = original;  // back to the texts that crossed first
    EXPECT_EQ(py("list(df['name'])"), "['ann', 'bob', None, 'dee', 'eve', 'fay']");
    session.df->set("mpce", Column(std::vector<double>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(py("list(df['name'])"), "['ann', 'bob', None, 'dee', 'eve', 'fay']");
    session.df->column("name").objects().set_text(1, "rob");
    EXPECT_EQ(py("list(df['name'])"), "['ann', 'rob', None, 'dee', 'eve', 'fay']");
    // Two columns of the same texts, one of them then changed.
    session.df->set("copy", session.df->column("name"));
    session.df->column("copy").objects().set_missing(0);
    EXPECT_EQ(py("list(df['name']), list(df['copy'])"),
              "(['ann', 'rob', None, 'dee', 'eve', 'fay'], [None, 'rob', None, 'dee', 'eve', "
              "'fay'])");
}

// ----- the dtype round trip

// Every cell of a column, bit for bit, as text.
std::string column_text(const Column& column) {
    std::string out(kind_name(column.kind()));
    char buffer[64];
    if (column.kind() == Kind::Category) {
        const CategoryData& data = column.category_data();
        out += data.ordered ? " ordered" : "";
        for (int32_t code : data.codes) out += " " + std::to_string(code);
        return out + " of [" + column_text(*data.categories) + "]";
    }
    for (size_t i = 0; i < column.size(); ++i) {
        if (column.kind() == Kind::Object) {
            const ObjectData& cells = column.objects();
            switch (cells.tag(i)) {
                case CellTag::Text:
                    out += " '" + cells.text(i) + "'";
                    continue;
                case CellTag::Missing:
                    out += " None";
                    continue;
                case CellTag::Int:
                    out += " int:" + std::to_string(cells.int_value(i));
                    continue;
                case CellTag::Bool:
                    out += cells.bool_value(i) ? " true" : " false";
                    continue;
                case CellTag::Float:
                    std::snprintf(buffer, sizeof buffer, " float:%a", cells.float_value(i));
                    out += buffer;
                    continue;
            }
        }
        if (column.kind() == Kind::Datetime) {
            out += " " + std::to_string(column.datetime_values().values[i]);
            continue;
        }
        std::snprintf(buffer, sizeof buffer, " %a", column.number(i));
        out += buffer;
    }
    return out;
}

std::vector<std::string> frame_text(const Frame& frame) {
    std::vector<std::string> out;
    for (size_t i = 0; i < frame.ncols(); ++i)
        out.push_back(frame.name(i) + ": " + column_text(frame.column(i)));
    for (const auto& [key, value] : frame.attrs) out.push_back("attr " + key + "=" + value);
    return out;
}

Frame every_kind() {
    Frame frame;
    frame.set("b", Column::bools({1, 0, 1, 0}));
    frame.set("i8", Column(std::vector<int8_t>{-128, 0, 127, 5}));
    frame.set("i16", Column(std::vector<int16_t>{-32768, 1, 32767, 5}));
    frame.set("i32", Column(std::vector<int32_t>{std::numeric_limits<int32_t>::min(), 2,
                                                 std::numeric_limits<int32_t>::max(), 5}));
    frame.set("i64", Column(std::vector<int64_t>{std::numeric_limits<int64_t>::min(), 3,
                                                 std::numeric_limits<int64_t>::max(), 5}));
    frame.set("f32", Column(std::vector<float>{1.5f, std::nanf(""), -2.25f, 0.0f}));
    frame.set("f64", Column(std::vector<double>{0.1, NA, 1e300, -0.0}));
    frame.set("text", texts({"é", nullptr, "", "x y"}));
    ObjectData mixed;
    mixed.push_float(NA);
    mixed.push_int(7);
    mixed.push_float(2.5);
    mixed.push_bool(true);
    frame.set("mixed", Column(std::move(mixed)));
    frame.set("when", Column::datetimes({1577836800000000000LL, kNaT, 1, 0}));
    frame.set("cat", Column::category({0, -1, 1, 0}, texts({"lo", "mid", "hi"}), true));
    frame.set("icat", Column::category({1, 0, 1, -1}, Column(std::vector<int64_t>{10, 20})));
    frame.attrs["tsset"] = "i64";
    return frame;
}

TEST_F(PythonModeTest, EveryColumnKindCrossesAsPandasWouldHoldIt) {
    session.df = every_kind();
    EXPECT_EQ(py("{c: str(t) for c, t in df.dtypes.items()}"),
              "{'b': 'bool', 'i8': 'int8', 'i16': 'int16', 'i32': 'int32', 'i64': 'int64', "
              "'f32': 'float32', 'f64': 'float64', 'text': 'object', 'mixed': 'object', "
              "'when': 'datetime64[ns]', 'cat': 'category', 'icat': 'category'}");
    EXPECT_EQ(py("df.to_dict('list')"),
              "{'b': [True, False, True, False], 'i8': [-128, 0, 127, 5], "
              "'i16': [-32768, 1, 32767, 5], 'i32': [-2147483648, 2, 2147483647, 5], "
              "'i64': [-9223372036854775808, 3, 9223372036854775807, 5], "
              "'f32': [1.5, nan, -2.25, 0.0], 'f64': [0.1, nan, 1e+300, -0.0], "
              "'text': ['é', None, '', 'x y'], 'mixed': [nan, 7, 2.5, True], "
              "'when': [Timestamp('2020-01-01 00:00:00'), NaT, "
              "Timestamp('1970-01-01 00:00:00.000000001'), Timestamp('1970-01-01 00:00:00')], "
              "'cat': ['lo', nan, 'mid', 'lo'], 'icat': [20, 10, 20, nan]}");
    EXPECT_EQ(py("df['cat'].cat.categories.tolist(), df['cat'].cat.ordered, "
                 "str(df['icat'].cat.categories.dtype)"),
              "(['lo', 'mid', 'hi'], True, 'int64')");
    EXPECT_EQ(py("[repr(v) for v in df['text']] + [type(v).__name__ for v in df['mixed']]"),
              "[\"'é'\", 'None', \"''\", \"'x y'\", 'float', 'int', 'float', 'bool']");
    EXPECT_EQ(py("df[['i8', 'f32', 'text', 'cat']]"),
              "    i8   f32  text  cat\n"
              "0 -128  1.50     é   lo\n"
              "1    0   NaN  None  NaN\n"
              "2  127 -2.25        mid\n"
              "3    5  0.00   x y   lo");
}

TEST_F(PythonModeTest, EveryColumnKindComesBackUnchanged) {
    const std::vector<std::string> expected = frame_text(every_kind());
    for (const char* source : {"pass", "df = df.copy()", "df = df.iloc[:, :]",
                               "df = pd.DataFrame(df.to_dict('series'))\ndf.attrs = {'tsset': "
                               "'i64'}"}) {
        session.df = every_kind();
        EXPECT_EQ(py(source), "") << source;
        EXPECT_EQ(frame_text(*session.df), expected) << source;
    }
}

// A column handed back in place of one of the dataset's keeps its kind where its values allow:
// whole floating-point numbers in an integer column's kind (as replace keeps it), date-times
// with the display format they had. Integers of another kind, fractions and missing values come
// back as pandas has them.
TEST_F(PythonModeTest, ReplacedColumnsKeepTheirKindWhereTheValuesAllow) {
    const struct {
        const char* source;
        const char* column;
        const char* shown;
    } cases[] = {
        {"df['age'] = df['age'] * 1.0", "age", "int64 10 15 20 35 12 60"},
        {"df['age'] = df['age'].astype('float32') + 1", "age", "int64 11 16 21 36 13 61"},
        {"df['age'] = df['age'] / 10", "age", "float64 1.0 1.5 2.0 3.5 1.2 6.0"},
        {"df.loc[0, 'age'] = np.nan", "age", "float64 NA 15.0 20.0 35.0 12.0 60.0"},
        {"df['age'] = df['age'].astype('int16')", "age", "int16 10 15 20 35 12 60"},
        {"df['age'] = df['age'] > 18", "age", "bool false false true true false true"},
    };
    for (const auto& c : cases) {
        session.df = people();
        ASSERT_EQ(py(c.source), "") << c.source;
        EXPECT_EQ(testing::shown(session.df->column(c.column)), c.shown) << c.source;
    }
    constexpr int64_t kDay = 86'400'000'000'000;
    session.df->set("when", Column::datetimes(std::vector<int64_t>(6, 0), "%tc"));
    ASSERT_EQ(py("df['when'] = df['when'] + pd.Timedelta(days=1)"), "");
    EXPECT_EQ(session.df->column("when").datetime_values().format, "%tc");
    EXPECT_EQ(session.df->column("when").datetime_values().values[0], kDay);
}

TEST_F(PythonModeTest, PythonValuesOfAnObjectColumnAreKept) {
    EXPECT_EQ(py("df['o'] = pd.Series(['a', None, float('nan'), 3, 2.5, True], dtype=object)\n"
                 "df['n'] = pd.Series([np.int16(4), np.float32(0.5), np.bool_(False), "
                 "np.uint64(2**63 - 1), 'b', None], dtype=object)"),
              "");
    EXPECT_EQ(column_text(session.df->column("o")),
              "object 'a' None float:nan int:3 float:0x1.4p+1 true");
    EXPECT_EQ(column_text(session.df->column("n")),
              "object int:4 float:0x1p-1 false int:9223372036854775807 'b' None");
}

// ----- text columns coming back

// Each column as "name: cell cell ...": texts as they are, a missing cell as "-", numbers as
// %g.
std::string shown_columns(const Frame& frame) {
    std::string out;
    char buffer[32];
    for (size_t c = 0; c < frame.ncols(); ++c) {
        const Column& column = frame.column(c);
        out += (c ? "; " : "") + frame.name(c) + ":";
        for (size_t i = 0; i < column.size(); ++i) {
            if (column.kind() == Kind::Object && column.objects().is_text(i)) {
                out += " " + column.objects().text(i);
            } else if (column.is_missing(i)) {
                out += " -";
            } else {
                std::snprintf(buffer, sizeof buffer, " %g", column.number(i));
                out += buffer;
            }
        }
    }
    return out;
}

// Text columns that come back holding the cells they crossed with are not read again; every
// other change reaches the dataset, whether pandas made a new array or changed one in place,
// on the line itself or on a later one.
TEST_F(PythonModeTest, ChangedTextColumnsComeBackChanged) {
    struct Case {
        std::vector<const char*> lines;
        const char* expected;
    };
    const Case cases[] = {
        {{"pass"}, "age: 10 15 20 35 12 60; name: ann bob - dee eve fay; town: x y z x y z"},
        // one cell, in place
        {{"df.loc[2, 'name'] = 'cy'"},
         "age: 10 15 20 35 12 60; name: ann bob cy dee eve fay; town: x y z x y z"},
        {{"df['name'].values[0] = 'al'"},
         "age: 10 15 20 35 12 60; name: al bob - dee eve fay; town: x y z x y z"},
        {{"pass", "df.iat[5, 1] = None"},
         "age: 10 15 20 35 12 60; name: ann bob - dee eve -; town: x y z x y z"},
        // a line that fails leaves the data as they were
        {{"df.loc[0, 'name'] = 'al'\n1/0"},
         "age: 10 15 20 35 12 60; name: ann bob - dee eve fay; town: x y z x y z"},
        // a column replaced, by another's cells or by new ones
        {{"df['name'] = df['town']"},
         "age: 10 15 20 35 12 60; name: x y z x y z; town: x y z x y z"},
        {{"df['name'], df['town'] = df['town'], df['name']"},
         "age: 10 15 20 35 12 60; name: x y z x y z; town: ann bob - dee eve fay"},
        {{"df = df.rename(columns={'name': 'town', 'town': 'name'})"},
         "age: 10 15 20 35 12 60; town: ann bob - dee eve fay; name: x y z x y z"},
        {{"df['name'] = df['name'].str.upper()"},
         "age: 10 15 20 35 12 60; name: ANN BOB - DEE EVE FAY; town: x y z x y z"},
        // a changed column, then changed again in place on a later line
        {{"df['name'] = df['name'].str.upper()", "pass", "df.loc[0, 'name'] = 'al'"},
         "age: 10 15 20 35 12 60; name: al BOB - DEE EVE FAY; town: x y z x y z"},
        {{"df['name'] = df['name'].str.upper()", "df['name'].values[1] = 'b'"},
         "age: 10 15 20 35 12 60; name: ANN b - DEE EVE FAY; town: x y z x y z"},
        // rows reordered or fewer
        {{"df = df.iloc[::-1].reset_index(drop=True)"},
         "age: 60 12 35 20 15 10; name: fay eve dee - bob ann; town: z y x z y x"},
        {{"df = df.sort_values('name', ignore_index=True)"},
         "age: 10 15 35 12 60 20; name: ann bob dee eve fay -; town: x y x y z z"},
        {{"df = df.head(2)"}, "age: 10 15; name: ann bob; town: x y"},
        {{"df = df[df.age > 12]"},
         "index: 1 2 3 5; age: 15 20 35 60; name: bob - dee fay; town: y z x z"},
        // columns added, dropped or in another order
        {{"df['upper'] = df['name'].str.upper()"},
         "age: 10 15 20 35 12 60; name: ann bob - dee eve fay; town: x y z x y z; upper: ANN "
         "BOB - DEE EVE FAY"},
        {{"df.insert(0, 'first', df['town'])"},
         "first: x y z x y z; age: 10 15 20 35 12 60; name: ann bob - dee eve fay; town: x y z "
         "x y z"},
        {{"df = df.drop(columns=['name'])"}, "age: 10 15 20 35 12 60; town: x y z x y z"},
        {{"del df['town']", "df['town'] = df['name']"},
         "age: 10 15 20 35 12 60; name: ann bob - dee eve fay; town: ann bob - dee eve fay"},
        {{"df = df[['town', 'name', 'age']]"},
         "town: x y z x y z; name: ann bob - dee eve fay; age: 10 15 20 35 12 60"},
    };
    for (const Case& row : cases) {
        Frame frame;
        frame.set("age", Column(std::vector<int64_t>{10, 15, 20, 35, 12, 60}));
        frame.set("name", texts({"ann", "bob", nullptr, "dee", "eve", "fay"}));
        frame.set("town", texts({"x", "y", "z", "x", "y", "z"}));
        session.df = std::move(frame);
        std::string lines;
        for (const char* line : row.lines) {
            lines += std::string(line) + " | ";
            try {
                py(line);
            } catch (const PythonError&) {
            }
        }
        EXPECT_EQ(shown_columns(*session.df), row.expected) << lines;
        py("pass");  // and so it stays
        EXPECT_EQ(shown_columns(*session.df), row.expected) << lines << "pass";
    }
}

TEST_F(PythonModeTest, WhatTheDatasetCannotHoldIsRefused) {
    const MessageCase cases[] = {
        {"df['t'] = pd.to_timedelta(df['age'], unit='D')",
         "column t is of type timedelta64[ns], which"},
        {"df['z'] = pd.to_datetime(df['age'], unit='D', utc=True)",
         "column z is of type datetime64[ns, UTC], which"},
        {"df['c'] = df['mpce'] * 1j", "column c is of type complex128, which"},
        {"df['k'] = pd.cut(df['age'], [0, 18, 99])",
         "column k is of type category of interval[int64, right], which"},
        {"df['l'] = [[1]] * 6", "column l holds a value of type list, which"},
        {"df['d'] = pd.Series([pd.Timestamp('2020-01-01')] * 6, dtype=object)",
         "column d holds a value of type Timestamp, which"},
        {"df['big'] = [2**70] * 6",
         "column big holds the whole number 1180591620717411303424, which"},
        {"df['bad'] = ['\\ud800'] * 6", "column bad holds a text with a lone surrogate character"},
        {"df[0] = 1", "the column name 0 is of type int, and column names have to be texts."},
        {"df = pd.concat([df, df['age']], axis=1)",
         "the column name age is used twice, and column names have to be unique."},
        {"df = df.groupby('name').agg(['min', 'max'])",
         "the column name ('name', '') is of type tuple, and column names have to be texts."},
    };
    const std::string left = "\nThe data Stata commands see has been left as it was.";
    for (const MessageCase& row : cases) {
        const std::string message = failure(row.source);
        EXPECT_EQ(message.substr(0, std::string(row.message).size()), row.message) << row.source;
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), left.size())), left)
            << row.source;
        EXPECT_EQ(columns(), (std::vector<std::string>{"age", "mpce", "name"})) << row.source;
        EXPECT_EQ(py("list(df.columns)"), "['age', 'mpce', 'name']") << row.source;
    }
    EXPECT_EQ(session.label_of("age"), "age in years");
}

TEST_F(PythonModeTest, ARefusedRebindingUndoesChangesInPlace) {
    const std::string message = failure("df['gone'] = 1\ndf = df.astype({'age': 'complex128'})");
    EXPECT_EQ(message.substr(0, 33), "column age is of type complex128,");
    EXPECT_EQ(columns(), (std::vector<std::string>{"age", "mpce", "name"}));
    EXPECT_EQ(session.df->column("age").kind(), Kind::Int64);
}

// ----- the interpreter's import path

TEST_F(PythonModeTest, AModuleInTheCurrentFolderIsNeverImported) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quobel_hijack_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path marker = folder / "hijacked";
    for (const char* module : {"pandas.py", "numpy.py", "quobel_probe.py"})
        std::ofstream(folder / module) << "open(" << marker << ", 'w').write('yes')\n";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    // The first Python line of the process may start the interpreter right here.
    EXPECT_EQ(py("pd.__file__.startswith('/usr/lib/python3/dist-packages/pandas/')"), "True");
    EXPECT_EQ(failure("import quobel_probe"),
              "ModuleNotFoundError: No module named 'quobel_probe'");
    EXPECT_EQ(py("import sys, os\n'' in sys.path or os.getcwd() in sys.path or '.' in sys.path"),
              "");
    EXPECT_EQ(py("'' in sys.path or os.getcwd() in sys.path or '.' in sys.path"), "False");
    EXPECT_FALSE(std::filesystem::exists(marker));

    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quobel
