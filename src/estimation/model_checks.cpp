/*
 * Turns each repeated model term into one note line, in the order given; an empty list yields no
 * notes.
 */
#include "estimation/model_checks.h"

namespace quobel::estimation {

std::vector<std::string> repeated_term_notes(const std::vector<std::string>& repeated) {
    std::vector<std::string> notes;
    for (const std::string& word : repeated)
        notes.push_back("note: " + word + " is already in the model; the repeat is ignored");
    return notes;
}

}  // namespace quobel::estimation
