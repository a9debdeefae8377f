// Writes catalogue pages the browser tests open, with the real renderer, into the folder named
// by the first argument: frames of a kind that has no drawer, which show everything but a chart.
// Usage: write-catalogue-pages FOLDER
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "charts/rendering.h"
#include "io/file_access.h"

using namespace quobel::charts;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-catalogue-pages FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    ChartPayload payload;
    set(payload, "kind", text_value("nodrawer"));
    set(payload, "title", text_value("Spend <b>by</b> year & more"));
    set(payload, "xTitle", text_value("year"));
    set(payload, "yTitle", text_value("mpce"));
    set(payload, "note", text_value("A note with <i>markup</i>"));
    set(payload, "table",
        _table({"year", "value", "label"}, {{2004.0, 0.0, std::string("<b>x</b>")},
                                            {3000.0, 0.004, std::string("")},
                                            {999.5, 0.00001234, std::monostate{}},
                                            {int64_t{2010}, 1234.567, std::string("plain")},
                                            {1500.0, 3000.0, std::string("t")}}));
    set(payload, "xColumn", integer_value(0));
    set(payload, "madeBy", text_value("graph nodrawer <script>alert(1)</script>"));
    set(payload, "madeFrom", text_value("5 observations  \u00b7  survey.dta"));
    quobel::io::write_file_atomically((folder / "frame.html").string(), render_chart(payload));
    return 0;
}
