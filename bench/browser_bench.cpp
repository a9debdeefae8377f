// Opening the data browser on the whole dataset (Ctrl+B) offscreen, on 10,000 and on 10 million
// rows: filling the view, sizing its columns and painting the visible rows. The view reads only
// what it shows, so the two times stay within 2x of each other.
// Usage: browser_bench [SMALL_ROWS] [LARGE_ROWS]
#include "session/session.h"
// clang-format off
#include "studio/window.h"
// clang-format on

#include <QApplication>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "studio/datamodel.h"

using namespace quobel;

namespace {

Frame dataset(size_t rows) {
    std::vector<double> price(rows), mpg(rows), weight(rows);
    std::vector<int64_t> rep(rows);
    for (size_t i = 0; i < rows; ++i) {
        price[i] = 3000.0 + static_cast<double>(i % 12000) * 1.25;
        mpg[i] = static_cast<double>(12 + i % 30);
        weight[i] = 1500.0 + static_cast<double>(i % 3000) / 7.0;
        rep[i] = static_cast<int64_t>(1 + i % 5);
    }
    Frame frame;
    frame.set("price", Column(std::move(price)));
    frame.set("mpg", Column(std::move(mpg)));
    frame.set("weight", Column(std::move(weight)));
    frame.set("rep78", Column(std::move(rep)));
    return frame;
}

// The median time of Ctrl+B on a window holding `rows` rows, painted once.
double open_browser(size_t rows) {
    studio::StudioWindow window;
    window.studio->session().df = dataset(rows);
    window.studio->session().value_labels["rep78"] = {{1.0, "Poor"}, {5.0, "Excellent"}};
    window.refresh_state();
    window.show();
    QApplication::processEvents();
    std::vector<double> seconds;
    for (int run = 0; run < 5; ++run) {
        // Each run opens the browser afresh, from an empty view.
        window.data_model->set_frame(nullptr);
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        window.browse_data();
        window.data_view->viewport()->repaint();
        QApplication::processEvents();
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const size_t small = argc > 1 ? std::stoul(argv[1]) : 10'000;
    const size_t large = argc > 2 ? std::stoul(argv[2]) : 10'000'000;
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    const double small_seconds = open_browser(small);
    const double large_seconds = open_browser(large);
    const double ratio = large_seconds / small_seconds;
    std::printf("browse %zu rows   %8.4f s\n", small, small_seconds);
    std::printf("browse %zu rows   %8.4f s\n", large, large_seconds);
    std::printf("ratio %.2f (target: at most 2) %s\n", ratio, ratio <= 2.0 ? "ok" : "TOO SLOW");
    return 0;
}
