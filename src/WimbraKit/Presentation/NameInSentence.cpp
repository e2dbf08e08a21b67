/*
 * Runs a foreign name through the cleaning used for pairing prompts, falls back to an empty text,
 * and marks with an ellipsis a name that exceeds `PairCode::maxNameLength` characters.
 */
#include "WimbraKit/Presentation/NameInSentence.h"

#include "Base/Text.h"
#include "WimbraKit/Pairing/PairCode.h"

namespace WimbraKit {

std::string nameInSentence(std::string_view name) {
    const std::string cleaned = PairCode::promptName(name).value_or("");
    const bool isCut = Base::firstCharacters(name, PairCode::maxNameLength).size() < name.size();
    return isCut ? cleaned + "…" : cleaned;
}

} // namespace WimbraKit
