/*
 * Records in a coefficient table which dataset the session holds when the call is made.
 */
#include "estimation/coef_table.h"

#include "session/session.h"

namespace quobel {

void keep_model_data(CoefTable& table, const Session& session) {
    table.data_rows = session.df ? static_cast<int64_t>(session.df->nrows()) : -1;
    table.data_file = session.filename.value_or("");
}

}  // namespace quobel
