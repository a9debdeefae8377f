// The memory the data browser adds over the dataset, offscreen, on three float64 columns of 10
// million rows (240 MB): Ctrl+B, `browse`, `browse x`, a subset of half the rows, and an edit
// of one cell in `edit`. The view holds the dataset's own columns and, for a subset, the
// positions of its rows, so each costs at most what Ctrl+B's row header costs, plus 8 bytes a
// row for a subset's positions. Each case runs in a process of its own, forked from one that
// holds the data, so that memory freed by one case cannot hide what the next one takes; what
// the session itself keeps from the same selection or change is measured before the case.
// Usage: browse_memory_bench [ROWS]
#include "session/session.h"
// clang-format off
#include "studio/window.h"
// clang-format on

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTableView>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "studio/datamodel.h"

using namespace quobel;

namespace {

Frame dataset(size_t rows) {
    std::vector<double> x(rows), y(rows), z(rows);
    for (size_t i = 0; i < rows; ++i) {
        x[i] = static_cast<double>(i % 1000) / 1000.0;
        y[i] = static_cast<double>(i) * 0.5;
        z[i] = static_cast<double>(i % 7);
    }
    Frame frame;
    frame.set("x", Column(std::move(x)));
    frame.set("y", Column(std::move(y)));
    frame.set("z", Column(std::move(z)));
    return frame;
}

// The process's resident memory, in MB.
double resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        std::getline(status, key);
    }
    return 0;
}

struct Case {
    const char* name;
    // Rows whose positions the view holds (0 for none).
    double position_rows;
    // Run before the measure starts: what the same selection or change costs the session
    // itself (the buffers it keeps for the next command) is not the browser's.
    const char* warm;
    std::function<void(studio::StudioWindow&)> act;
};

// The dataset, made once; each child takes it over, so that its session is the columns' only
// owner, as in a real session.
std::optional<Frame> source;

// The MB the case adds, measured in a child process; negative when the child failed.
double added_mb(const Case& c) {
    int result[2];
    if (::pipe(result) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        int argc = 1;
        char name[] = "browse_memory_bench";
        char* argv[] = {name, nullptr};
        QApplication application(argc, argv);
        studio::StudioWindow window;
        window.studio->session().df = std::move(*source);
        source.reset();
        window.refresh_state();
        if (*c.warm) window.studio->run_command(c.warm);
        window.show();
        QApplication::processEvents();
        const double before = resident_mb();
        c.act(window);
        window.data_view->viewport()->repaint();
        QApplication::processEvents();
        const double added = resident_mb() - before;
        (void)!::write(result[1], &added, sizeof added);
        ::_exit(0);
    }
    ::close(result[1]);
    double added = -1;
    if (::read(result[0], &added, sizeof added) != sizeof added) added = -1;
    ::close(result[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return added;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const size_t rows = argc > 1 ? std::stoul(argv[1]) : 10'000'000;
    source = dataset(rows);
    const double data_mb = static_cast<double>(rows) * 3 * sizeof(double) / (1024.0 * 1024.0);
    const double half = static_cast<double>(rows) / 2;
    const std::vector<Case> cases = {
        {"Ctrl+B", 0, "", [](studio::StudioWindow& w) { w.browse_data(); }},
        {"browse", 0, "", [](studio::StudioWindow& w) { w.run_command("browse"); }},
        {"browse x", 0, "", [](studio::StudioWindow& w) { w.run_command("browse x"); }},
        {"browse if x < 0.5", half, "count if x < 0.5",
         [](studio::StudioWindow& w) { w.run_command("browse if x < 0.5"); }},
        {"edit, one cell typed", 0, "replace y = 41 in 4",
         [](studio::StudioWindow& w) {
             w.run_command("edit");
             w.data_model->setData(w.data_model->index(3, 1), "42");
         }},
    };
    std::printf("data: %zu rows, 3 float64 columns, %.0f MB\n", rows, data_mb);
    std::printf("%-24s %10s %10s\n", "case", "added MB", "limit MB");
    double header = -1;
    int status = 0;
    for (const Case& c : cases) {
        const double added = added_mb(c);
        if (header < 0) header = added;
        // Ctrl+B's cost is the row header's; a subset may add its row positions, and 5% slack.
        const double limit = header * 1.05 + 2 + c.position_rows * 8 / (1024.0 * 1024.0);
        const bool ok = added >= 0 && added <= limit;
        std::printf("%-24s %10.1f %10.1f %s\n", c.name, added, limit, ok ? "ok" : "TOO MUCH");
        if (!ok) status = 1;
    }
    return status;
}
