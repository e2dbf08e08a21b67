#include "Base/Text.h"

#include "Base/Bytes.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/listformatter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <memory>
#include <stdexcept>

namespace Base {
namespace {

constexpr char32_t replacementCharacter = 0xfffd;

void check(UErrorCode status) {
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("ICU failed: ") + u_errorName(status));
    }
}

icu::StringPiece piece(std::string_view text) {
    return {text.data(), static_cast<std::int32_t>(text.size())};
}

icu::UnicodeString toICU(std::string_view text) {
    return icu::UnicodeString::fromUTF8(piece(text));
}

std::string fromICU(const icu::UnicodeString& text) {
    std::string result;
    return text.toUTF8String(result);
}

/// Reads the scalar at `offset` and moves past it. Negative for an ill-formed sequence.
UChar32 readScalar(std::string_view text, std::size_t& offset) {
    const ByteView bytes = asBytes(text);
    UChar32 scalar = 0;
    U8_NEXT(bytes.data(), offset, bytes.size(), scalar);
    return scalar;
}

std::unique_ptr<icu::Collator> makeNaturalCollator() {
    // The C locale collates by code point, which would put every capital before "a".
    const icu::Locale& user = icu::Locale::getDefault();
    const std::string_view language = user.getLanguage();
    const bool isPlain = std::string_view(user.getVariant()) == "POSIX" || language == "c" || language.empty();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(isPlain ? icu::Locale::getEnglish() : user, status));
    check(status);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return collator;
}

std::vector<std::string_view> leadingCharacters(std::string_view text, std::size_t limit) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::LocalUTextPointer source(utext_openUTF8(nullptr, text.data(), std::ssize(text), &status));
    const std::unique_ptr<icu::BreakIterator> boundaries(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    check(status);
    boundaries->setText(source.getAlias(), status);

    std::vector<std::string_view> result;
    for (std::size_t start = 0; start < text.size() && result.size() < limit;) {
        const auto end = static_cast<std::size_t>(boundaries->next());
        result.push_back(text.substr(start, end - start));
        start = end;
    }
    return result;
}

} // namespace

bool isValidUTF8(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        if (readScalar(text, offset) < 0) {
            return false;
        }
    }
    return true;
}

std::u32string scalars(std::string_view text) {
    // At once for all, since every regrowth would give back a copy of what was read so far, and the text may be a
    // secret that the caller wipes.
    std::u32string result;
    result.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        const UChar32 scalar = readScalar(text, offset);
        result += scalar < 0 ? replacementCharacter : static_cast<char32_t>(scalar);
    }
    return result;
}

std::string toUTF8(std::u32string_view scalars) {
    return fromICU(icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(scalars.data()),
                                                 static_cast<std::int32_t>(scalars.size())));
}

std::string toUTF8(char32_t scalar) {
    return toUTF8(std::u32string_view(&scalar, 1));
}

std::size_t utf16Length(std::string_view text) {
    return toICU(text).length();
}

std::vector<std::string_view> characters(std::string_view text) {
    return leadingCharacters(text, text.size());
}

std::string_view firstCharacters(std::string_view text, std::size_t count) {
    const std::vector<std::string_view> leading = leadingCharacters(text, count);
    return leading.empty() ? std::string_view() : std::string_view(text.begin(), leading.back().end());
}

bool isWhitespace(char32_t scalar) {
    return u_isUWhiteSpace(static_cast<UChar32>(scalar));
}

bool isControl(char32_t scalar) {
    return u_charType(static_cast<UChar32>(scalar)) == U_CONTROL_CHAR;
}

bool isFormat(char32_t scalar) {
    return u_charType(static_cast<UChar32>(scalar)) == U_FORMAT_CHAR;
}

std::string_view trimmed(std::string_view text) {
    const std::vector<std::string_view> runs = words(text);
    return runs.empty() ? std::string_view() : std::string_view(runs.front().begin(), runs.back().end());
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    const auto endWord = [&](std::size_t end) {
        if (end > start) {
            result.push_back(text.substr(start, end - start));
        }
    };
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t position = offset;
        if (isWhitespace(readScalar(text, offset))) {
            endWord(position);
            start = offset;
        }
    }
    endWord(text.size());
    return result;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t end = text.find(separator); end != std::string_view::npos; end = text.find(separator)) {
        pieces.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    pieces.push_back(text);
    return pieces;
}

std::string joined(std::span<const std::string> pieces, std::string_view separator) {
    std::string text;
    for (const std::string& next : pieces) {
        text.append(&next == pieces.data() ? "" : separator).append(next);
    }
    return text;
}

std::string joinedAsList(std::span<const std::string> items) {
    std::vector<icu::UnicodeString> converted;
    for (const std::string& item : items) {
        converted.push_back(toICU(item));
    }
    // The items come from the English string table, so the "and" between them is English too.
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::ListFormatter> formatter(
        icu::ListFormatter::createInstance(icu::Locale::getEnglish(), status));
    check(status);
    icu::UnicodeString list;
    return fromICU(formatter->format(converted.data(), static_cast<std::int32_t>(converted.size()), list, status));
}

std::string lowercased(std::string_view text) {
    return fromICU(toICU(text).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text) {
    return fromICU(toICU(text).toUpper(icu::Locale::getRoot()));
}

std::string precomposed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    check(status);
    return fromICU(normalizer->normalize(toICU(text), status));
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    return part.empty() || toICU(text).foldCase().indexOf(toICU(part).foldCase()) >= 0;
}

std::weak_ordering compareNaturally(std::string_view left, std::string_view right) {
    static const std::unique_ptr<icu::Collator> collator = makeNaturalCollator();
    UErrorCode status = U_ZERO_ERROR;
    return collator->compareUTF8(piece(left), piece(right), status) <=> UCOL_EQUAL;
}

} // namespace Base
