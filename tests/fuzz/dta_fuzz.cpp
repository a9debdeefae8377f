// libFuzzer target for our own .dta reader (releases 117 to 119): any bytes must be read or
// refused with an Error, never crash, hang or touch memory outside the input. Seed it with
// the .dta files of tests/io/fixtures (among them map117*.dta, whose map misplaces a section).
//
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUOBEL_FUZZ=ON -DQUOBEL_STUDIO=OFF \
//       -DCMAKE_CXX_FLAGS=-fsanitize=address,undefined,fuzzer-no-link
//   cmake --build build-fuzz --target dta_fuzz
//   mkdir -p corpus && cp tests/io/fixtures/*.dta corpus/
//   build-fuzz/dta_fuzz -rss_limit_mb=4096 -max_len=65536 corpus/

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "io/stata_spss/dta_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        quobel::io::stata_spss::read_dta_bytes(
            std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const quobel::Error&) {
    }
    return 0;
}
