/*
 * Looks up one text in the settings store, with a given default.
 */
#include "studio/maker.h"

#include "studio/feedback.h"

namespace quobel::studio {

QString maker_value(const char* key, const char* fallback) {
    return settings()->value(key, QString::fromUtf8(fallback)).toString();
}

}  // namespace quobel::studio
