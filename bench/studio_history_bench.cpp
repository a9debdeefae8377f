// One typed command in the studio window, offscreen, on a fresh window and after a loop of
// 100,000 passes has filled History: the window adds History's new entries only, so the two
// times stay close.
// Usage: studio_history_bench [PASSES]
#include "session/session.h"
// clang-format off
#include "studio/window.h"
// clang-format on

#include <QApplication>
#include <cstdio>
#include <string>

#include "bench_support.h"

using namespace quobel;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const long passes = argc > 1 ? std::stol(argv[1]) : 100'000;
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    studio::StudioWindow window;
    window.show();
    QApplication::processEvents();
    const double fresh = bench::median_seconds([&] { window.run_command("display 1"); });
    window.run_text(QString::fromStdString("forvalues i = 1/" + std::to_string(passes) +
                                           " {\nlocal a = `i'\n}\n"));
    const double after = bench::median_seconds([&] { window.run_command("display 1"); });
    std::printf("display 1 on a fresh window         %8.4f s\n", fresh);
    std::printf("display 1 after a %ld-pass loop   %8.4f s\n", passes, after);
    std::printf("ratio %.2f (target: at most 2) %s\n", after / fresh,
                after <= 2 * fresh + 0.005 ? "ok" : "TOO SLOW");
    return 0;
}
