// Every .dta and .sav fixture that another program wrote (pandas, GNU PSPP, R's haven), read by
// Quobel and by haven in a real R: the same columns in the same order, and in each the same
// cells. Dates are compared as the command language's numbers, days (or milliseconds for
// date-times and times of day) since 1960-01-01: Quobel's through its own reading of dates as
// numbers, R's Date, POSIXct and hms values converted in R. Dates Quobel reads as text (outside
// the range of its date-times) are compared as the texts Python's str gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "frame/date_numbers.h"
#include "io/stata_spss/stata_spss.h"
#include "r_harness.h"

namespace quobel::rtest {
namespace {

namespace fs = std::filesystem;

// The R helpers: the data frame with its date columns as numbers since 1960, or as Python's
// text of them for the columns named in `as_text`.
const char* const kPreamble = R"R(
.python_text <- function(x) {
  if (inherits(x, "Date")) return(ifelse(is.na(x), NA, format(x, "%Y-%m-%d")))
  seconds <- as.numeric(x)
  micros <- round((seconds - floor(seconds)) * 1e6)
  whole <- format(as.POSIXct(floor(seconds), origin = "1970-01-01", tz = "UTC"),
                  "%Y-%m-%d %H:%M:%S", tz = "UTC")
  ifelse(is.na(x), NA, ifelse(micros > 0, paste0(whole, sprintf(".%06d", micros)), whole))
}
quobel_cells <- function(df, as_text = character(0)) {
  for (name in names(df)) {
    x <- df[[name]]
    if (name %in% as_text && (inherits(x, "Date") || inherits(x, "POSIXct"))) {
      df[[name]] <- .python_text(x)
    } else if (inherits(x, "Date")) {
      df[[name]] <- as.numeric(x) + 3653
    } else if (inherits(x, "POSIXct")) {
      df[[name]] <- round(as.numeric(x) * 1000) + 3653 * 86400000
    } else if (inherits(x, "difftime")) {
      df[[name]] <- as.numeric(x, units = "secs") * 1000
    }
  }
  df
}
)R";

// What differs by design: texts that are not UTF-8 are read as Latin-1 one by one by Quobel
// (haven reads a whole file in one encoding); our own reader keeps the trailing blanks of str#
// texts that haven (ReadStat) strips, so blanks.dta is compared without them on both sides;
// and ReadStat 1.1.8, behind haven, misreads the strLs of release 119, so the strL column of
// people119.dta is left out.
const char* const kLatin1 = "latin1.dta";
const char* const kBlanks = "blanks.dta";
const char* const kRelease119Strls = "people119.dta";
const char* const kTrimmed =
    "df[] <- lapply(df, function(x) if (is.character(x)) sub(\" +$\", \"\", x) else x)";

std::vector<fs::path> fixtures() {
    std::vector<fs::path> paths;
    const fs::path tests(QUOBEL_TEST_DATA);
    for (const fs::path& folder : {tests / "io" / "fixtures", tests / "fixtures",
                                   tests / "equivalents" / "python" / "fixtures"})
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string ending = entry.path().extension().string();
            if ((ending == ".dta" || ending == ".sav") && entry.path().filename() != kLatin1)
                paths.push_back(entry.path());
        }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Our frame as R is to hold it: dates as their numbers, texts of blanks.dta without trailing
// blanks.
Frame as_compared(const fs::path& path, const Frame& frame) {
    Frame out = dates_as_numbers(frame);
    if (path.filename() != kBlanks) return out;
    for (size_t c = 0; c < out.ncols(); ++c) {
        if (out.column(c).kind() != Kind::Object) continue;
        ObjectData cells = out.column(c).objects();
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells.is_text(i)) {
                std::string text = cells.text(i);
                while (!text.empty() && text.back() == ' ') text.pop_back();
                cells.set_text(i, text);
            }
        out.set(out.name(c), Column(std::move(cells)));
    }
    return out;
}

TEST(FixtureCellsInR, EveryFixtureGivesTheCellsHavenReads) {
    const std::vector<fs::path> paths = fixtures();
    ASSERT_GE(paths.size(), 25u);
    const std::string any_dta = (fs::path(QUOBEL_TEST_DATA) / "io/fixtures/people118.dta").string();
    std::vector<RCase> cases;
    std::vector<Frame> ours;
    for (const fs::path& path : paths) {
        const bool sav = path.extension() == ".sav";
        const io::DataFile file =
            sav ? io::stata_spss::read_sav(path.string()) : io::stata_spss::read_dta(path.string());
        // Date columns Quobel holds as text stay text in R too.
        std::vector<std::string> as_text;
        for (size_t c = 0; c < file.frame.ncols(); ++c)
            if (file.frame.column(c).kind() == Kind::Object) as_text.push_back(file.frame.name(c));
        const std::string read =
            sav ? "haven::read_sav(" + equivalents::quoted(path.string()) + ")" : "df";
        RCase c{sav ? any_dta : path.string(),
                {kPreamble},
                {"df <- quobel_cells(" + read + ", " + r_vector(as_text) + ")"},
                Want::Frame};
        Frame frame = as_compared(path, file.frame);
        if (path.filename() == kBlanks) c.body.push_back(kTrimmed);
        if (path.filename() == kRelease119Strls) {
            c.body.push_back("df$notes <- NULL");
            frame.drop("notes");
        }
        cases.push_back(std::move(c));
        ours.push_back(std::move(frame));
    }
    const RBatch batch = run_in_r(cases);
    ASSERT_EQ(batch.outcomes.size(), cases.size()) << batch.messages;
    for (size_t i = 0; i < paths.size(); ++i) {
        const ROutcome& outcome = batch.outcomes[i];
        const std::string name = paths[i].filename().string();
        ASSERT_FALSE(outcome.error) << name << ": " << *outcome.error;
        EXPECT_EQ(frame_difference(outcome.value, ours[i]), "") << name;
    }
}

}  // namespace
}  // namespace quobel::rtest
