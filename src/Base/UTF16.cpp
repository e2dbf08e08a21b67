#include "Base/UTF16.h"

#include <unicode/unistr.h>

namespace Base {

std::u16string toUTF16(std::string_view text) {
    const auto converted = icu::UnicodeString::fromUTF8({text.data(), static_cast<std::int32_t>(text.size())});
    return {converted.getBuffer(), static_cast<std::size_t>(converted.length())};
}

std::string fromUTF16(std::u16string_view units) {
    std::string text;
    icu::UnicodeString(units.data(), static_cast<std::int32_t>(units.size())).toUTF8String(text);
    return text;
}

} // namespace Base
