/*
 * The first row with the key decides; an empty singular falls back to the text, and an empty text
 * to the key.
 */
#include "Base/Strings.h"

namespace Base {

std::string_view wording(std::string_view key, bool isSingular) {
    for (const StringEntry& entry : englishStrings()) {
        if (entry.key != key) {
            continue;
        }
        if (isSingular && !entry.singular.empty()) {
            return entry.singular;
        }
        return entry.text.empty() ? key : entry.text;
    }
    return key;
}

} // namespace Base
