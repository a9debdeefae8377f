#include "data/inspect/count.h"
#include "data/qualifiers.h"

#include "data/selection.h"
#include "lang/command.h"
#include "output/number_format.h"
#include "session/session.h"

namespace quobel::data {

std::string do_count(Session& session, const Command& command) {
    refuse_unused(command, "count", {.if_in = true});
    refuse_varlist("count", command.body);
    session.require_data();
    const size_t count = marked_count(session.row_mask(command));
    session.store("r", {{"N", ResultValue(static_cast<double>(count))}});
    session.note(command.if_exp ? "int(mask.sum())" : "len(df)");
    return "  " + output::counted(static_cast<long long>(count));
}

}  // namespace quobel::data
