/*
 * Writes a display's resolution and name for the screen and for a screen reader. The spoken name
 * is made in steps: inch marks become words, surplus spaces go, and "display" is added if the name
 * lacks it.
 */
#include "WimbraKit/Presentation/DisplayTexts.h"

#include "Base/Strings.h"
#include "Base/Text.h"

namespace WimbraKit {
namespace {

constexpr std::string_view inchSpellings[] = {"″", "\"", "”", "-inch", " inch"};

void replaceAll(std::string& text, std::string_view part, std::string_view replacement) {
    // The search resumes behind the replacement, so replacing " inch" with itself still ends.
    // `part` must not be empty.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + replacement.size())) {
        text.replace(at, part.size(), replacement);
    }
}

std::string singleSpaced(std::string_view text) {
    std::vector<std::string> words;
    for (const std::string_view piece : Base::split(text, ' ')) {
        // Neighbouring, leading and trailing spaces yield empty pieces, which are dropped.
        if (!piece.empty()) {
            words.emplace_back(piece);
        }
    }
    return Base::joined(words, " ");
}

} // namespace

std::string resolutionText(const DisplayInfo& display) {
    return fmt::format("{}×{}", display.pixelWidth, display.pixelHeight);
}

std::string spokenResolution(const DisplayInfo& display) {
    return Base::localized("{} by {}", display.pixelWidth, display.pixelHeight);
}

std::string spokenName(const DisplayInfo& display) {
    std::string name = display.name;
    for (const std::string_view spelling : inchSpellings) {
        // `27 ″` becomes "27  inch" with two spaces, which the next step reduces to one.
        replaceAll(name, spelling, Base::wording(" inch"));
    }
    name = singleSpaced(name);
    return Base::containsIgnoringCase(name, Base::wording("display")) ? name : Base::localized("{} display", name);
}

} // namespace WimbraKit
