/*
 * Detects dataset changes by comparing column addresses instead of values; the held frame keeps
 * the old columns alive, so a new column cannot turn up at an old address.
 */
#include "controller/data_mark.h"

#include "session/session.h"

namespace quobel::controller {

DataMark::DataMark(const Session& session)
    : frame_(session.df), value_labels_(session.value_labels) {}

bool DataMark::changed(const Session& session) const {
    if (frame_.has_value() != session.df.has_value()) return true;
    if (session.value_labels != value_labels_) return true;
    // The first test showed that both sides agree, so below this line both frames exist.
    if (!frame_) return false;
    const Frame& before = *frame_;
    const Frame& now = *session.df;
    if (before.nrows() != now.nrows() || before.names() != now.names()) return true;
    for (size_t index = 0; index < now.ncols(); ++index)
        if (&before.column(index) != &now.column(index)) return true;
    return false;
}

}  // namespace quobel::controller
