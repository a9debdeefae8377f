// libFuzzer target for command lines and expressions: any text must be read or refused with
// an Error, never crash or exhaust the stack. The first byte picks the road: the command-line
// parser; an expression parsed, rendered as pandas and R and worked out on a small dataset; or
// a display line, whose expressions follow one another. Chains of thousands of operators are
// fair input: they render in a loop.
//
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUOBEL_FUZZ=ON -DQUOBEL_STUDIO=OFF \
//       -DCMAKE_CXX_FLAGS=-fsanitize=address,undefined,fuzzer-no-link
//   cmake --build build-fuzz --target expression_fuzz
//   build-fuzz/expression_fuzz -rss_limit_mb=4096 -max_len=65536 corpus/

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "expr/environment.h"
#include "expr/lexer.h"
#include "expr/node.h"
#include "expr/parser.h"
#include "frame/frame.h"
#include "lang/command.h"

namespace {

const quobel::Frame& small_frame() {
    static const quobel::Frame frame = [] {
        quobel::Frame f;
        f.set("x", quobel::Column(std::vector<double>{1.5, -2.0, 0.0}));
        f.set("n", quobel::Column(std::vector<int64_t>{1, 2, 3}));
        quobel::ObjectData texts;
        texts.push_text("a");
        texts.push_missing();
        texts.push_text("ccc");
        f.set("s", quobel::Column(std::move(texts)));
        return f;
    }();
    return frame;
}

void expression(std::string_view text) {
    const quobel::expr::NodePtr tree = quobel::expr::parse_expression(text);
    (void)tree->to_python();
    try {
        (void)tree->to_r();
    } catch (const quobel::Error&) {
    }
    const quobel::expr::Environment env(small_frame(), {}, nullptr);
    (void)tree->evaluate(env);
}

void display_line(std::string_view text) {
    const std::vector<quobel::expr::NodePtr> items =
        quobel::expr::Parser(quobel::expr::tokenize(text)).parse_sequence();
    const quobel::expr::Environment env(small_frame(), {}, nullptr);
    for (const quobel::expr::NodePtr& item : items) (void)item->evaluate(env);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 3) {
            case 0:
                (void)quobel::parse_command(text);
                break;
            case 1:
                expression(text);
                break;
            default:
                display_line(text);
                break;
        }
    } catch (const quobel::Error&) {
    }
    return 0;
}
