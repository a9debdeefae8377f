#include "charts/rendering.h"

#include <map>

#include "catalogue_page_template.h"
#include "catalogue_style.h"
#include "charts/builders.h"
#include "core/errors.h"
#include "data/qualifiers.h"
#include "frame/gather.h"
#include "graph/bar_page.h"
#include "graph/page_files.h"
#include "lang/command.h"
#include "lang/scanning.h"
#include "session/registry.h"
#include "session/session.h"

namespace quobel::charts {

namespace {

ChartPayload grouped_bars(Session& s, const Command& c, const std::string& r, const Frame& f,
                          const Weights& w) {
    return build_bars(s, c, r, f, w, false);
}
ChartPayload stacked_bars(Session& s, const Command& c, const std::string& r, const Frame& f,
                          const Weights& w) {
    return build_bars(s, c, r, f, w, true);
}
ChartPayload stacked_areas(Session& s, const Command& c, const std::string& r, const Frame& f,
                           const Weights& w) {
    return build_stacked_areas(s, c, r, f, w, false);
}
ChartPayload streams(Session& s, const Command& c, const std::string& r, const Frame& f,
                     const Weights& w) {
    return build_stacked_areas(s, c, r, f, w, true);
}
ChartPayload dots(Session& s, const Command& c, const std::string& r, const Frame& f,
                  const Weights& w) {
    return build_dot(s, c, r, f, w);
}
ChartPayload lollipops(Session& s, const Command& c, const std::string& r, const Frame& f,
                       const Weights& w) {
    return build_dot(s, c, r, f, w, true);
}

// The builder of every kind of KINDS.
const std::map<std::string, Builder, std::less<>>& builders() {
    static const std::map<std::string, Builder, std::less<>> table = {
        {"histogram", build_histogram},
        {"scatter", build_scatter},
        {"line", build_line},
        {"box", build_box},
        {"kdensity", build_kdensity},
        {"violin", build_violin},
        {"groupbar", grouped_bars},
        {"stackbar", stacked_bars},
        {"heatmap", build_heatmap},
        {"pie", build_pie},
        {"area", build_area},
        {"stackarea", stacked_areas},
        {"stream", streams},
        {"dot", dots},
        {"lollipop", lollipops},
        {"dumbbell", build_dumbbell},
        {"slope", build_slope},
        {"bump", build_bump},
        {"pyramid", build_pyramid},
    };
    return table;
}

}  // namespace

const Builder* builder_of(std::string_view kind) {
    const auto found = builders().find(kind);
    return found == builders().end() ? nullptr : &found->second;
}

ChartPayload& apply_overrides(const Command& command, ChartPayload& payload) {
    const std::pair<const char*, const char*> overrides[] = {
        {"title", "title"}, {"xtitle", "xTitle"}, {"ytitle", "yTitle"}};
    for (const auto& [option, key] : overrides) {
        const std::optional<OptionValue> value = command.option(option);
        if (!value || value->is_bare() || value->text().empty()) continue;
        std::string text = strip_quotes(value->text());
        if (text.empty()) continue;
        set(payload, key, text_value(std::move(text)));
    }
    return payload;
}

ChartPayload build_payload(Session& session, const Command& command, const std::string& kind,
                           const std::string& rest) {
    const Builder* builder = builder_of(kind);
    const Frame& data = session.require_data();
    if (!builder) throw std::invalid_argument("no chart kind " + kind);
    const std::vector<uint8_t> mask = session.row_mask(command);
    std::vector<int64_t> rows;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) rows.push_back(static_cast<int64_t>(i));
    const Frame frame = take_rows(data, rows);
    Weights weights;
    if (std::optional<std::vector<double>> all = session.weight_series(command)) {
        std::vector<double> kept;
        kept.reserve(rows.size());
        for (int64_t row : rows) kept.push_back((*all)[static_cast<size_t>(row)]);
        weights = std::move(kept);
    }
    ChartPayload payload = (*builder)(session, command, rest, frame, weights);
    apply_overrides(command, payload);
    return payload;
}

std::string _shared_style() {
    return std::string(graph::shared_style());
}

std::string_view _extra_style() {
    return kCatalogueExtraStyle;
}

std::string render_chart(const ChartPayload& payload) {
    const io::json::Value record(payload);
    const std::string data = graph::safe_json(record);
    const std::string d3 = graph::_read_vendored_d3();
    const std::string title = graph::_escape_html(get(payload, "title").string());
    return graph::fill_template(kCataloguePageTemplate,
                                {{"STYLE", _shared_style() + std::string(_extra_style())},
                                 {"D3_SOURCE", d3},
                                 {"DATA", data},
                                 {"TITLE", title}});
}

std::string do_coefplot(Session& session, const Command& command) {
    // It reads no rows: a selection would only make its provenance line claim one.
    data::refuse_unused(command, "coefplot");
    ChartPayload payload = build_coefplot(session, command);
    apply_overrides(command, payload);
    return graph::write_payload(session, command, std::move(payload), "coefplot");
}

void register_commands(Registry& registry) {
    registry.register_command("coefplot", do_coefplot, 8);
}

}  // namespace quobel::charts
