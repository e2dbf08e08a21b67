#include "WimbraKit/Input/DeadKeyComposer.h"

#include "Base/ScalarCategory.h"
#include "Base/Text.h"

#include <algorithm>
#include <utility>

namespace WimbraKit {
namespace {

/// One character that carries no accent yet.
bool isBareCharacter(std::string_view text) {
    const std::u32string scalars = Base::scalars(text);
    return scalars.size() == 1 && !Base::isComposite(scalars.front());
}

} // namespace

const DeadKeyComposer::Accent DeadKeyComposer::accents[] = {
    {"´", "\u0301"}, {"`", "\u0300"}, {"¨", "\u0308"}, {"^", "\u0302"},
    {"ˆ", "\u0302"}, {"~", "\u0303"}, {"˜", "\u0303"},
};

std::string DeadKeyComposer::compose(std::string_view characters, std::string_view baseCharacters) {
    const std::optional<Accent> accent = std::exchange(accent_, std::nullopt);
    std::string typed(characters);
    if (typed.empty()) {
        const Accent* found = std::ranges::find(accents, baseCharacters, &Accent::deadCharacter);
        if (found != std::end(accents)) {
            accent_ = *found;
        }
        return typed;
    }
    if (!accent || typed == accent->deadCharacter || !isBareCharacter(typed)) {
        return typed;
    }
    const std::string alone(accent->deadCharacter);
    if (typed == " ") {
        return alone;
    }
    const std::string composed = Base::precomposed(typed + std::string(accent->combiningMark));
    return Base::scalars(composed).size() == 1 ? composed : alone + typed;
}

} // namespace WimbraKit
