/*
 * Trims and splits text by Unicode scalars rather than bytes, converting from UTF-8 and back, with
 * line breaks told apart from other white space.
 */
#include "Cavuno/Updates/TextLines.h"

#include "Base/Text.h"

#include <algorithm>

namespace Cavuno {
namespace {

bool isLineBreak(char32_t scalar) {
    return std::u32string_view(U"\n\v\f\r\x85\u2028\u2029").find(scalar) != std::u32string_view::npos;
}

bool isHorizontalSpace(char32_t scalar) {
    return Base::isWhitespace(scalar) && !isLineBreak(scalar);
}

} // namespace

std::string trimmedHorizontally(std::string_view text) {
    std::u32string scalars = Base::scalars(text);
    // The end goes first, so text of nothing but spaces is already empty at the next step. Spaces
    // beside an inner line break stay, as only the two ends are trimmed.
    scalars.erase(std::find_if_not(scalars.rbegin(), scalars.rend(), isHorizontalSpace).base(), scalars.end());
    scalars.erase(scalars.begin(), std::find_if_not(scalars.begin(), scalars.end(), isHorizontalSpace));
    return Base::toUTF8(scalars);
}

std::vector<std::string> trimmedLines(std::string_view text) {
    std::u32string scalars = Base::scalars(text);
    // A carriage return with a line feed becomes two breaks. The empty line between them is
    // dropped below with the other blank ones.
    std::replace_if(scalars.begin(), scalars.end(), isLineBreak, U'\n');
    const std::string normalized = Base::toUTF8(scalars);

    std::vector<std::string> lines;
    for (const std::string_view line : Base::split(normalized, '\n')) {
        if (const std::string_view content = Base::trimmed(line); !content.empty()) {
            lines.emplace_back(content);
        }
    }
    return lines;
}

} // namespace Cavuno
