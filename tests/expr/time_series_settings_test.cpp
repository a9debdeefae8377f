// The text of the time-series settings on the dataset's "tsset" attribute.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "expr/time_series_settings.h"

namespace quobel::timeseries {
namespace {

// Each pair is checked in both directions. A delta of 1 and an absent panel are left out of the
// text, so parsing has to restore them: "time=month" must read back as no panel and delta 1.
TEST(TimeSeriesSettings, TextReadsBackAsTheSameSettings) {
    const std::pair<TimeSeriesSettings, const char*> cases[] = {
        {{"month", std::nullopt, 1}, "time=month"},
        {{"year", "country", 1}, "time=year panel=country"},
        {{"t", std::nullopt, 2}, "time=t delta=2"},
        {{"t", "id", 12}, "time=t panel=id delta=12"},
    };
    for (const auto& [settings, text] : cases) {
        EXPECT_EQ(settings_text(settings), text);
        EXPECT_EQ(parse_settings(text), settings) << text;
    }
}

// Only parsing is checked, since settings_text() would write these differently. Entries may come
// in any order with extra spaces, "none" counts as absent, a delta of 0 reads as 1, and unknown
// keys or bare words are skipped.
TEST(TimeSeriesSettings, AbsentEntriesTakeTheirDefaults) {
    const std::pair<const char*, TimeSeriesSettings> cases[] = {
        {"time=seq", {"seq", std::nullopt, 1}},
        {"  delta=3   time=t  ", {"t", std::nullopt, 3}},
        {"time=t panel= delta=0", {"t", std::nullopt, 1}},
        {"time=t panel=none delta=none", {"t", std::nullopt, 1}},
        {"time=t other=1 word", {"t", std::nullopt, 1}},
    };
    for (const auto& [text, settings] : cases) EXPECT_EQ(parse_settings(text), settings) << text;
}

// The message quotes the whole text, not just the bad entry. A delta of 1.5 is refused rather than
// cut to 1.
TEST(TimeSeriesSettings, UnreadableTextIsRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"panel=id", "the time-series settings 'panel=id' name no time variable"},
        {"time=", "the time-series settings 'time=' name no time variable"},
        {"time=t delta=1.5",
         "the time-series settings 'time=t delta=1.5' have an unreadable delta"},
        {"time=t delta=x", "the time-series settings 'time=t delta=x' have an unreadable delta"},
    };
    for (const auto& [text, message] : cases) {
        try {
            parse_settings(text);
            ADD_FAILURE() << text;
        } catch (const ExprError& e) {
            EXPECT_EQ(e.what(), std::string(message));
        }
    }
}

// A frame without the attribute has no settings; once the text names a time, the unwritten delta
// comes back as 1.
TEST(TimeSeriesSettings, FoundOnTheDataset) {
    Frame df;
    EXPECT_FALSE(settings_of(df));
    df.attrs["tsset"] = "";
    EXPECT_FALSE(settings_of(df));
    df.attrs["tsset"] = "time=t panel=p";
    EXPECT_EQ(settings_of(df), (TimeSeriesSettings{"t", "p", 1}));
}

}  // namespace
}  // namespace quobel::timeseries
