// Sorting a frame in place: every kind of column ends as the sorted copy would have it, whether
// the frame holds it alone or shares it with another frame (which keeps its values), and a
// failed allocation, met at any point of the sort, leaves the frame as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "frame/gather.h"
#include "frame/sort.h"
#include "frame_builders.h"

namespace quobel {
namespace {

using namespace quobel::testing;

// Every stored value of a frame, folded into one number, without allocating (so it can be
// taken where memory has run out): names, kinds, texts and the bits of every value.
uint64_t fingerprint(const Frame& frame) {
    uint64_t h = 1469598103934665603ULL;
    const auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 1099511628211ULL;
    };
    const auto bytes = [&mix](const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) mix(p[i]);
    };
    for (size_t c = 0; c < frame.ncols(); ++c) {
        bytes(frame.name(c).data(), frame.name(c).size());
        const Column& column = frame.column(c);
        mix(uint64_t(column.kind()));
        column.visit([&](const auto& d) {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, ObjectData>) {
                for (size_t i = 0; i < d.size(); ++i) {
                    mix(uint64_t(d.tag(i)));
                    bytes(d.text(i).data(), d.text(i).size());
                    mix(uint64_t(d.int_value(i)));
                }
            } else if constexpr (std::is_same_v<D, Bools> || std::is_same_v<D, Datetimes>) {
                bytes(d.values.data(), d.values.size() * sizeof(d.values[0]));
            } else if constexpr (std::is_same_v<D, CategoryData>) {
                bytes(d.codes.data(), d.codes.size() * sizeof(int32_t));
            } else {
                bytes(d.data(), d.size() * sizeof(typename D::value_type));
            }
        });
    }
    for (const auto& [key, value] : frame.attrs) {
        bytes(key.data(), key.size());
        bytes(value.data(), value.size());
    }
    return h;
}

// n rows of every kind: two keys with few values (read off their codes when they lead a
// sort), floats with missing values and -0.0, texts, mixed object cells, dates, categories.
Frame every_kind(size_t n) {
    std::vector<int32_t> group(n);
    std::vector<double> amount(n), noisy(n);
    std::vector<int8_t> small(n);
    std::vector<float> ratio(n);
    std::vector<uint8_t> flag(n);
    std::vector<int64_t> when(n);
    std::vector<int32_t> level(n);
    std::vector<std::string> name(n);
    ObjectData mixed;
    uint64_t state = 7;
    for (size_t i = 0; i < n; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const uint64_t r = state >> 20;
        group[i] = int32_t(r % 97);
        amount[i] = double(r % 1013) / 8;
        noisy[i] = r % 31 == 0 ? NA : r % 37 == 0 ? -0.0 : double(int64_t(r % 2001) - 1000) / 3;
        small[i] = int8_t(r % 200 - 100);
        ratio[i] = float(r % 77) / 7.0f;
        flag[i] = r % 3 == 0;
        when[i] = r % 41 == 0 ? kNaT : int64_t(r % 100000) * 86'400'000'000'000LL;
        level[i] = r % 19 == 0 ? -1 : int32_t(r % 3);
        name[i] = "n" + std::to_string(r % 5003);
        if (r % 5 == 0)
            mixed.push_missing();
        else if (r % 5 == 1)
            mixed.push_int(int64_t(r % 9));
        else
            mixed.push_text("m" + std::to_string(r % 11));
    }
    Frame frame;
    frame.set("group", Column(std::move(group)));
    frame.set("amount", Column(std::move(amount)));
    frame.set("noisy", Column(std::move(noisy)));
    frame.set("small", Column(std::move(small)));
    frame.set("ratio", Column(std::move(ratio)));
    frame.set("flag", Column::bools(std::move(flag)));
    frame.set("when", Column::datetimes(std::move(when), "%td"));
    frame.set("level", Column::category(std::move(level), texts({"lo", "mid", "hi"})));
    frame.set("name", Column(std::move(name)));
    frame.set("mixed", Column(std::move(mixed)));
    frame.attrs["tsset"] = "time=when";
    return frame;
}

const std::vector<std::vector<SortKey>> kSorts = {
    {{"group"}, {"amount"}},        // codes side by side: both keys read off them
    {{"group", false}, {"noisy"}},  // a float key with missing values is gathered
    {{"amount"}},                   // one key
    {{"name"}, {"group"}},          // a text key
    {{"flag"}, {"when", false}, {"level"}},
    {{"mixed"}, {"small"}},
    {{"group"}, {"group", false}, {"ratio"}},
};

TEST(SortFrame, EqualsTheSortedCopyForEveryKindOfColumn) {
    for (size_t n : {size_t{1}, size_t{7}, size_t{5001}, size_t{1'200'001}}) {
        for (const auto& keys : kSorts) {
            Frame frame = every_kind(n);
            const uint64_t expected = fingerprint(sort_rows(frame, keys));
            sort_frame(frame, keys);
            EXPECT_EQ(fingerprint(frame), expected) << n << " rows, first key " << keys[0].name;
        }
    }
}

// Columns another frame shares are replaced by sorted copies; the other frame keeps its rows.
TEST(SortFrame, ASharedColumnIsCopiedAndItsSharerKeepsIt) {
    for (const auto& keys : kSorts) {
        Frame frame = every_kind(3001);
        Frame snapshot = frame.select({"group", "name", "noisy", "mixed"});
        const uint64_t kept = fingerprint(snapshot);
        const uint64_t expected = fingerprint(sort_rows(frame, keys));
        sort_frame(frame, keys);
        EXPECT_EQ(fingerprint(frame), expected) << keys[0].name;
        EXPECT_EQ(fingerprint(snapshot), kept) << keys[0].name;
    }
}

// A date-time key read off the sorted codes keeps its resolution and display format, whether
// the frame holds the column alone (sorted in place) or shares it (sorted into a new column).
TEST(SortFrame, ADateTimeKeyKeepsItsResolutionAndFormat) {
    const auto resolution_and_format = [](const Column& column) {
        return column.visit([](const auto& d) -> std::pair<int, std::string> {
            if constexpr (std::is_same_v<std::decay_t<decltype(d)>, Datetimes>)
                return {int(d.resolution), d.format};
            return {-1, ""};
        });
    };
    const std::pair<int, std::string> expected{int(TimeResolution::Microseconds), "%tc"};
    for (bool shared : {false, true}) {
        Frame frame = every_kind(5001);
        std::vector<int64_t> moments(5001);
        for (size_t i = 0; i < moments.size(); ++i)
            moments[i] = int64_t(i % 37) * 86'400'000'000LL - 400'000LL * 86'400'000'000LL;
        frame.set("moment",
                  Column::datetimes(std::move(moments), "%tc", TimeResolution::Microseconds));
        Frame snapshot = shared ? frame.select({"moment"}) : Frame();
        const std::vector<SortKey> keys = {{"flag"}, {"moment", false}};
        EXPECT_EQ(resolution_and_format(sort_rows(frame, keys).column("moment")), expected);
        sort_frame(frame, keys);
        EXPECT_EQ(resolution_and_format(frame.column("moment")), expected) << shared;
    }
}

TEST(SortFrame, AnUnknownColumnChangesNothing) {
    Frame frame = every_kind(100);
    const uint64_t before = fingerprint(frame);
    EXPECT_THROW(sort_frame(frame, {{"group"}, {"nosuch"}}), std::out_of_range);
    EXPECT_EQ(fingerprint(frame), before);
}

// The data segment's size in bytes (VmData).
size_t data_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmData:", 0) == 0) return size_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

// Each sort runs in a child process whose data segment may grow by a few megabytes only, from
// none up to more than the sort needs: the allocation that fails is a different one each time.
// A sort that fails leaves the frame as it was; one that succeeds sorts it.
TEST(SortFrame, AFailedAllocationLeavesTheFrameAsItWas) {
    const std::vector<SortKey> keys = {{"group"}, {"amount"}};
    Frame frame = every_kind(600'001);  // below the rows that start threads
    const uint64_t before = fingerprint(frame);
    ASSERT_GT(data_bytes(), 0u);
    std::vector<uint64_t> results;
    int failed = 0, sorted = 0;
    for (size_t extra = 0; extra <= (size_t{96} << 20); extra += size_t{3} << 20) {
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            const rlimit limit{data_bytes() + extra, RLIM_INFINITY};
            setrlimit(RLIMIT_DATA, &limit);
            uint64_t outcome[2] = {0, 0};
            try {
                sort_frame(frame, keys);
                outcome[0] = 1;
            } catch (const std::bad_alloc&) {
                outcome[0] = 2;
            }
            outcome[1] = fingerprint(frame);
            const ssize_t written = write(channel[1], outcome, sizeof outcome);
            _exit(written == sizeof outcome ? 0 : 3);
        }
        close(channel[1]);
        uint64_t outcome[2] = {0, 0};
        const ssize_t got = read(channel[0], outcome, sizeof outcome);
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == sizeof outcome)
            << "the sort's child ended otherwise, " << (extra >> 20) << " MB to spare";
        if (outcome[0] == 2) {
            ++failed;
            EXPECT_EQ(outcome[1], before) << "changed by a failed sort, " << (extra >> 20) << " MB";
        } else {
            ++sorted;
            results.push_back(outcome[1]);
        }
    }
    EXPECT_GT(failed, 0);
    ASSERT_GT(sorted, 0);
    const uint64_t expected = fingerprint(sort_rows(frame, keys));
    for (uint64_t result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace quobel
