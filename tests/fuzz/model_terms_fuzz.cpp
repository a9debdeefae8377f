// libFuzzer target for the regressor terms of the model commands: any text after a model
// command's dependent variable must fit or be refused with an Error, never crash, hang or
// allocate without bound. The first byte picks the command; the rest is its list of terms, run
// against a small dataset of numbers, a factor, a text column, a true/false column, an
// infinite value and missing values.
//
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUOBEL_FUZZ=ON -DQUOBEL_STUDIO=OFF \
//       -DCMAKE_CXX_FLAGS=-fsanitize=address,undefined,fuzzer-no-link
//   cmake --build build-fuzz --target model_terms_fuzz
//   build-fuzz/model_terms_fuzz -rss_limit_mb=4096 -max_len=512 -timeout=10 corpus/

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/errors.h"
#include "frame/frame.h"
#include "session/session.h"

namespace {

quobel::Frame sample() {
    using quobel::Column;
    quobel::Frame frame(8);
    frame.set("y", Column(std::vector<double>{1, 3, 2, 5, 4, 6, 8, 7}));
    frame.set("b", Column(std::vector<int64_t>{0, 1, 0, 1, 1, 0, 1, 0}));
    frame.set("x", Column(std::vector<double>{1, 2, 3, 4, 5, 6, 7, NAN}));
    frame.set("g", Column(std::vector<int64_t>{1, 2, 3, 1, 2, 3, 1, 2}));
    frame.set("s", Column(std::vector<std::string>{"a", "b", "a", "b", "c", "a", "b", "c"}));
    frame.set("f", Column::bools({1, 0, 1, 1, 0, 0, 1, 0}));
    frame.set("h", Column(std::vector<double>{1, 2, INFINITY, 4, 5, 6, 7, 8}));
    frame.set("t", Column(std::vector<double>{3, 5, 2, 8, 4, 9, 6, 7}));
    return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::array<const char*, 10> commands = {
        "regress y", "logit b",   "probit b",  "poisson b", "nbreg b",
        "ologit g",  "oprobit g", "mlogit g",  "stcox",     "svy: regress y"};
    std::string terms(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (char& c : terms)
        if (c == '\n' || c == '\r' || c == ',' || c == '[' || c == '`' || c == '\'' || c == '"')
            c = ' ';  // one command line, no options, weights or macros
    quobel::Session session;
    session.df = sample();
    try {
        session.run("svyset");
        session.run("stset t, failure(b)");
        session.run(std::string(commands[data[0] % commands.size()]) + " " + terms);
    } catch (const quobel::Error&) {
    }
    return 0;
}
