/*
 * Classifies single code points by ICU's Unicode data; the functions keep no state.
 */
#include "Base/ScalarCategory.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

namespace Base {

bool isSpaceSeparator(char32_t scalar) {
    return u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

bool isPrivateUse(char32_t scalar) {
    return u_charType(static_cast<UChar32>(scalar)) == U_PRIVATE_USE_CHAR;
}

bool isComposite(char32_t scalar) {
    // ICU functions do nothing when handed a failed status, so it must start as success.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString parts;
    // "é" gives two scalars and counts; the ohm sign U+2126 decomposes to omega alone and does
    // not.
    return U_SUCCESS(status) && normalizer->getDecomposition(static_cast<UChar32>(scalar), parts) &&
           parts.countChar32() > 1;
}

bool isStandardCharacter(char32_t scalar) {
    const auto category = u_charType(static_cast<UChar32>(scalar));
    return category != U_SURROGATE && category != U_PRIVATE_USE_CHAR && category != U_UNASSIGNED;
}

bool isInvisible(char32_t scalar) {
    constexpr char32_t blankBraillePattern = U'\u2800';
    const auto codePoint = static_cast<UChar32>(scalar);
    // The blank Braille pattern is neither white space nor default-ignorable, so it needs its own
    // test.
    return u_isUWhiteSpace(codePoint) || u_hasBinaryProperty(codePoint, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           scalar == blankBraillePattern;
}

} // namespace Base
