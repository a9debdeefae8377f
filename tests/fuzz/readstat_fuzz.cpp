// libFuzzer target for the files ReadStat reads for us: .dta of the releases before 114 and
// .sav. Any bytes must be read or refused with an Error, never crash, hang or touch memory
// outside the input; each input is tried as both formats. Seed it with the older .dta and the
// .sav files of tests/io/fixtures and its damaged/ folder (label113_unended.dta there is a
// release-113 file whose value-label name fills its field with no end).
//
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUOBEL_FUZZ=ON -DQUOBEL_STUDIO=OFF \
//       -DCMAKE_CXX_FLAGS=-fsanitize=address,undefined,fuzzer-no-link
//   cmake --build build-fuzz --target readstat_fuzz
//   mkdir -p corpus && cp tests/io/fixtures/*113*.dta tests/io/fixtures/damaged/*.dta \
//       tests/io/fixtures/*.sav corpus/
//   build-fuzz/readstat_fuzz -rss_limit_mb=4096 -max_len=65536 corpus/

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "io/stata_spss/dta_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        quobel::io::stata_spss::read_dta_with_readstat_bytes(bytes);
    } catch (const quobel::Error&) {
    }
    try {
        quobel::io::stata_spss::read_sav_bytes(bytes);
    } catch (const quobel::Error&) {
    }
    return 0;
}
