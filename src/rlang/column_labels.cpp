/*
 * Stores each column's labels as one encoded string among the frame's attributes, under a fixed
 * prefix plus the column name, and moves them between there and the session's three label maps.
 * encoded and decoded must stay in step, since one reads back what the other writes.
 * labelled_dataset copies the session's dataset and adds entries on the way out; adopt_dataset
 * does the reverse, rebuilding the maps and stripping the entries. The prefix is also how label
 * entries are told from other attributes, which pass through untouched.
 */
#include "rlang/column_labels.h"

#include <cstdio>
#include <cstdlib>

#include "session/session.h"

namespace quobel::rlang {

namespace {

// The attribute that holds a column's labels.
constexpr std::string_view kPrefix = "r-mode labels of ";

std::string key_of(std::string_view column) {
    return std::string(kPrefix) + std::string(column);
}

// The entry is a run of fields, each a tag letter, the length of its text, ":" and the text:
// v the variable label, s the label set, e (empty) the presence of value labels, then per
// value label n (a number key, as %.17g) or t (a text key) followed by l (its label).
void put(std::string& out, char tag, std::string_view text) {
    out += tag;
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

// A variable label "Sex", a set "yn" and the value label 1 = "Yes" give
// "v3:Sexs2:yne0:n1:1l3:Yes". Parts that are not set write nothing.
std::string encoded(const ColumnLabels& labels) {
    std::string out;
    if (labels.variable) put(out, 'v', *labels.variable);
    if (labels.set) put(out, 's', *labels.set);
    if (labels.values) {
        // Written even when there are no pairs, so that an empty set of value labels differs from
        // none. It must come before the pairs, because decoded drops a label when no value labels
        // have been started.
        put(out, 'e', "");
        for (const auto& [value, label] : *labels.values) {
            if (const double* number = std::get_if<double>(&value)) {
                char buffer[40];
                // Seventeen significant digits let strtod restore exactly the same double, so a
                // key such as 0.1 still matches its value after the round trip.
                std::snprintf(buffer, sizeof buffer, "%.17g", *number);
                put(out, 'n', buffer);
            } else {
                put(out, 't', std::get<std::string>(value));
            }
            put(out, 'l', label);
        }
    }
    return out;
}

// Expects text written by encoded. Each turn reads a tag, the length up to the colon and that many
// bytes, then moves past them, so a field with an unknown tag is skipped whole.
ColumnLabels decoded(std::string_view text) {
    ColumnLabels labels;
    // Holds the value from an n or t field until the l field that follows supplies its label; it
    // is then reset, so a label without a key of its own is ignored.
    std::optional<LabelValue> key;
    size_t at = 0;
    while (at < text.size()) {
        const char tag = text[at++];
        const size_t colon = text.find(':', at);
        const size_t length =
            std::strtoull(std::string(text.substr(at, colon - at)).c_str(), nullptr, 10);
        const std::string field(text.substr(colon + 1, length));
        at = colon + 1 + length;
        switch (tag) {
            case 'v':
                labels.variable = field;
                break;
            case 's':
                labels.set = field;
                break;
            case 'e':
                labels.values.emplace();
                break;
            case 'n':
                key = std::strtod(field.c_str(), nullptr);
                break;
            case 't':
                key = field;
                break;
            case 'l':
                if (key && labels.values) labels.values->insert_or_assign(*key, field);
                key.reset();
                break;
            default:
                break;
        }
    }
    return labels;
}

bool is_label_entry(const std::string& key) {
    return key.starts_with(kPrefix);
}

}  // namespace

std::optional<ColumnLabels> labels_of(const Frame& frame, std::string_view column) {
    const auto found = frame.attrs.find(key_of(column));
    if (found == frame.attrs.end()) return std::nullopt;
    return decoded(found->second);
}

void set_labels(Frame& frame, const std::string& column,
                const std::optional<ColumnLabels>& labels) {
    if (labels)
        frame.attrs.insert_or_assign(key_of(column), encoded(*labels));
    else
        frame.attrs.erase(key_of(column));
}

void keep_labels_of_columns(Frame& frame) {
    for (auto it = frame.attrs.begin(); it != frame.attrs.end();) {
        // The column name is the part of the key after the prefix. The test runs before the erase,
        // which would destroy the key it looks into, and erase itself supplies the next valid
        // iterator.
        const bool gone = is_label_entry(it->first) &&
                          !frame.has(std::string_view(it->first).substr(kPrefix.size()));
        it = gone ? frame.attrs.erase(it) : std::next(it);
    }
}

Attributes without_labels(const Attributes& attrs) {
    Attributes out;
    for (const auto& entry : attrs) {
        if (!is_label_entry(entry.first)) out.insert(entry);
    }
    return out;
}

Frame labelled_dataset(const Session& session) {
    Frame frame = session.df ? *session.df : Frame();
    for (const std::string& name : frame.names()) {
        // Gathers what the three session maps know of this column. If they know nothing, no entry
        // is written, so labels_of gives none rather than an empty set of labels.
        ColumnLabels labels;
        if (const auto it = session.variable_labels.find(name); it != session.variable_labels.end())
            labels.variable = it->second;
        if (const auto it = session.value_labels.find(name); it != session.value_labels.end())
            labels.values = it->second;
        if (const auto it = session.label_uses.find(name); it != session.label_uses.end())
            labels.set = it->second;
        if (labels != ColumnLabels{}) set_labels(frame, name, labels);
    }
    return frame;
}

// The order matters: the maps are cleared first so that labels of former columns do not linger,
// the entries are read before they are erased, and the frame is moved into the session last.
void adopt_dataset(Session& session, Frame frame) {
    session.variable_labels.clear();
    session.value_labels.clear();
    session.label_uses.clear();
    for (const std::string& name : frame.names()) {
        const std::optional<ColumnLabels> labels = labels_of(frame, name);
        if (!labels) continue;
        if (labels->variable) session.variable_labels[name] = *labels->variable;
        if (labels->values) session.value_labels[name] = *labels->values;
        if (labels->set) session.label_uses[name] = *labels->set;
    }
    std::erase_if(frame.attrs, [](const auto& entry) { return is_label_entry(entry.first); });
    session.df = std::move(frame);
}

}  // namespace quobel::rlang
