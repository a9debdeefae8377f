// A .dta of byte, int, long, float and double variables (and a %td and a %tc date), written
// by pandas (tests/io/fixtures/make_dta_widths.py), read and saved again by Quobel: pandas'
// read_stata gives the saved file the dtypes and the values it gives the original.
#include <gtest/gtest.h>

#include "pandas_harness.h"

namespace quobel::testing::pandas {
namespace {

TEST(DtaWidthsInPandas, ASavedFileHasTheOriginalsDtypes) {
    if (const auto why = python_unavailable()) GTEST_SKIP() << *why;
    const fs::path original = fs::path(QUOBEL_TEST_DATA) / "io" / "fixtures" / "widths118.dta";
    const fs::path folder =
        fs::temp_directory_path() / ("quobel-widths-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path saved = folder / "saved.dta";
    Session session;
    session.run("use \"" + original.string() + "\"");
    session.run("save \"" + saved.string() + "\", replace");

    const std::string script =
        "import sys, pandas as pd\n"
        "a = pd.read_stata(sys.argv[1]); b = pd.read_stata(sys.argv[2])\n"
        "print(' '.join(f'{c}:{t}' for c, t in b.dtypes.astype(str).items()))\n"
        "print(a.dtypes.equals(b.dtypes), a.equals(b))\n";
    const Ran ran = run_shell(std::string(kPython) + " -c " + quoted(script) + " " +
                              quoted(original.string()) + " " + quoted(saved.string()));
    fs::remove_all(folder);
    ASSERT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(ran.output,
              "b:int8 i:int16 l:int32 f:float32 d:float64 day:datetime64[ns] at:datetime64[ns]\n"
              "True True\n");
}

}  // namespace
}  // namespace quobel::testing::pandas
