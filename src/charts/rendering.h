#pragma once
// The chart catalogue's road from a `graph` command to a page: the builder of each kind, the
// payload of a kind for the command's rows, the user's titles over it, the catalogue page that
// draws it, and the coefplot command.

#include <cstdint>
#include <string>
#include <string_view>

#include "charts/catalogue.h"

namespace quobel {
class Registry;
}

namespace quobel::charts {

// The builder of a kind of KINDS; none for any other word.
const Builder* builder_of(std::string_view kind);

// CommandError "option NAME not allowed; graph KIND takes ..." for a graph option the chart
// kind (bar, hbar or a kind of KINDS) has no use for: nothing typed is ignored silently.
void refuse_unread_options(const Command& command, std::string_view kind);

// title(), xtitle() and ytitle() given as non-empty text (one pair of quotes removed) replace
// the payload's title, xTitle and yTitle.
ChartPayload& apply_overrides(const Command& command, ChartPayload& payload);

// The payload of the kind for the rows the command's if and in select and their weights, with
// the title options applied. A builder's errors pass through.
ChartPayload build_payload(Session& session, const Command& command, const std::string& kind,
                           const std::string& rest);

// The rows that feed a chart of the kind (bar, hbar or one of KINDS): the selected rows with a
// value of every variable the text after the kind names and a usable weight, leaving out rows
// without a group where the kind draws no group for them.
int64_t rows_fed(std::string_view kind, const Command& command, const std::string& rest,
                 const Frame& frame, const Weights& weights);

// A payload with the number of rows that fed it (rows_fed).
struct BuiltChart {
    ChartPayload payload;
    int64_t rows_fed = 0;
};
BuiltChart build_chart(Session& session, const Command& command, const std::string& kind,
                       const std::string& rest);

// The complete catalogue page of a payload: the shared chart style and the catalogue's own, the
// escaped title, the payload as script-safe JSON and D3, each filled once.
std::string render_chart(const ChartPayload& payload);

// The style the catalogue page shares with the bar page (its first <style> element's text), and
// the catalogue's own style that follows it.
std::string _shared_style();
std::string_view _extra_style();

// coefplot: the last model's coefficients on a catalogue page.
std::string do_coefplot(Session& session, const Command& command);

// coefplot, whole word only.
void register_commands(Registry& registry);

}  // namespace quobel::charts
