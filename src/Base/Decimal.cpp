/*
 * Formats numbers through ICU in the locale that the environment names for numbers. The locale is
 * looked up afresh on each call, and an ICU failure is thrown as an exception.
 */
#include "Base/Decimal.h"

#include <unicode/numberformatter.h>

#include <cstdlib>
#include <stdexcept>

namespace Base {
namespace {

// ICU's default locale is that of messages, and many users choose another for numbers.
icu::Locale numberLocale() {
    // The order is the POSIX precedence, and the first variable that is set and not empty decides
    // alone. With `LC_ALL` empty and `LC_NUMERIC` at `de_DE.UTF-8`, `LANG` is never read and
    // 1234.5 with two digits becomes "1234,50".
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* name = std::getenv(variable);
        if (name == nullptr || *name == '\0') {
            continue;
        }
        const icu::Locale locale = icu::Locale::createCanonical(name);
        // A view into `locale`'s own storage, so it must not outlive that object.
        const std::string_view language = locale.getLanguage();
        // The C and POSIX locales stand for no human language, so English takes their place.
        return language == "c" || language == "posix" ? icu::Locale::getEnglish() : locale;
    }
    return icu::Locale::getEnglish();
}

} // namespace

std::string formatDecimal(double value, int fractionDigits) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString formatted = icu::number::NumberFormatter::withLocale(numberLocale())
                                             .precision(icu::number::Precision::fixedFraction(fractionDigits))
                                             .grouping(UNUM_GROUPING_OFF)
                                             .formatDouble(value, status)
                                             .toString(status);
    // One check is enough for both calls: ICU functions do nothing once the status they are given
    // holds a failure.
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("ICU failed: ") + u_errorName(status));
    }
    std::string text;
    return formatted.toUTF8String(text);
}

} // namespace Base
