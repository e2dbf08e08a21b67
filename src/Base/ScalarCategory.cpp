#include "Base/ScalarCategory.h"

#include <unicode/uchar.h>

namespace Base {

bool isSpaceSeparator(char32_t scalar) {
    return u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

bool isStandardCharacter(char32_t scalar) {
    const auto category = u_charType(static_cast<UChar32>(scalar));
    return category != U_SURROGATE && category != U_PRIVATE_USE_CHAR && category != U_UNASSIGNED;
}

} // namespace Base
