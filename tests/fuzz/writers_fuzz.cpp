// libFuzzer target for the writers' checks: names, labels and texts made of any bytes must be
// written or refused with an Error, never crash or leave a temporary file. The first byte picks
// the writer (delimited text, Parquet, Excel, Stata); the rest, cut at each 0x00, gives column
// names and texts in turn, the first piece also a variable label and a value label.
//
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUOBEL_FUZZ=ON -DQUOBEL_STUDIO=OFF \
//       -DCMAKE_CXX_FLAGS=-fsanitize=address,undefined,fuzzer-no-link
//   cmake --build build-fuzz --target writers_fuzz
//   build-fuzz/writers_fuzz -rss_limit_mb=4096 -max_len=4096 corpus/

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "io/csv/csv_write.h"
#include "io/excel/xlsx_write.h"
#include "io/parquet/parquet.h"
#include "io/stata_spss/stata_spss.h"

namespace {

const std::filesystem::path& scratch() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "writers-fuzz-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quobel;
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= rest.size(); ++i)
        if (i == rest.size() || rest[i] == '\0') {
            pieces.emplace_back(rest.substr(start, i - start));
            start = i + 1;
        }
    Frame frame;
    for (size_t i = 0; i + 1 < pieces.size() && frame.ncols() < 4; i += 2)
        if (!frame.has(pieces[i]))
            frame.set(pieces[i], Column(std::vector<std::string>{pieces[i + 1], pieces[i]}));
    if (frame.ncols() == 0) frame.set(pieces[0], Column(std::vector<int64_t>{1, 2}));
    const std::string first = frame.name(0);
    const std::string path = (scratch() / "out").string();
    try {
        switch (data[0] % 4) {
            case 0:
                io::csv::write_csv(frame, path + ".csv");
                break;
            case 1:
                write_parquet(frame, path + ".parquet");
                break;
            case 2:
                io::excel::write_xlsx(frame, path + ".xlsx");
                break;
            default:
                io::stata_spss::write_dta(
                    frame, path + ".dta", {{first, pieces.back()}},
                    {{first, {{Cell::of_int(1), pieces.back()}, {Cell::of_text(first), first}}}},
                    {{first, pieces.back()}});
        }
    } catch (const Error&) {
    }
    // Nothing but the written file may remain.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch())) {
        ++files;
        std::filesystem::remove(entry.path());
    }
    if (files > 1) std::abort();
    return 0;
}
