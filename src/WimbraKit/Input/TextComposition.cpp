#include "WimbraKit/Input/TextComposition.h"

#include "Base/Text.h"
#include "Base/UTF16.h"

#include <algorithm>
#include <utility>

namespace WimbraKit {
namespace {

using Kind = TextComposition::Effect::Kind;

/// `text` without as many characters as `prefix` has.
std::string_view after(std::string_view prefix, std::string_view text) {
    return text.substr(Base::firstCharacters(text, Base::characters(prefix).size()).size());
}

/// By characters, so that "é" does not begin with "e" however it is spelt.
bool beginsWith(std::string_view text, std::string_view prefix) {
    const std::string_view start = Base::firstCharacters(text, Base::characters(prefix).size());
    return Base::precomposed(start) == Base::precomposed(prefix);
}

TextComposition::Effects unlessEmpty(TextComposition::Effects effects) {
    std::erase_if(effects, [](const TextComposition::Effect& effect) { return effect.text.empty(); });
    return effects;
}

/// What remains to be typed of `text` once `typed` is on the host.
std::string remainder(std::string_view text, std::string_view typed) {
    return std::string(beginsWith(text, typed) ? after(typed, text) : text);
}

} // namespace

TextComposition::Effects TextComposition::setMarked(std::string text, Range selection, bool latched) {
    Effects effects;
    if (latched) {
        if (beginsWith(text, marked_)) {
            effects.push_back({Kind::commit, pending()});
            onHost_ = marked_;
        }
        effects.push_back({Kind::type, remainder(text, onHost_)});
        onHost_ = text;
    }
    mark(std::move(text), selection);
    return unlessEmpty(std::move(effects));
}

TextComposition::Effects TextComposition::unmark() {
    const TextComposition former = std::exchange(*this, {});
    return unlessEmpty({{Kind::commit, former.pending()}});
}

TextComposition::Effects TextComposition::insert(std::string_view text) {
    const TextComposition former = std::exchange(*this, {});
    return unlessEmpty({{Kind::type, remainder(text, former.onHost_)}});
}

TextComposition::Effects TextComposition::deleteBackward() {
    if (!hasMarked()) {
        return {{Kind::deleteBackward}};
    }
    const bool wasOnHost = !isComposing();
    marked_.resize(marked_.size() - Base::characters(marked_).back().size());
    selection_ = {length(), length()};
    if (!wasOnHost) {
        return {};
    }
    onHost_ = marked_;
    return {{Kind::deleteBackward}};
}

TextComposition::Effects TextComposition::replace(Range range, std::string_view text) {
    if (!hasMarked()) {
        return insert(text);
    }
    const Range replaced = clamped(range);
    const std::u16string replacement = Base::toUTF16(text);
    std::u16string units = Base::toUTF16(marked_);
    units.replace(units.begin() + replaced.start, units.begin() + replaced.end, replacement);
    const std::int64_t cursor = replaced.start + std::ssize(replacement);
    mark(Base::fromUTF16(units), {cursor, cursor});
    return {};
}

std::string TextComposition::pending() const {
    return std::string(after(onHost_, marked_));
}

std::int64_t TextComposition::length() const {
    return static_cast<std::int64_t>(Base::utf16Length(marked_));
}

void TextComposition::mark(std::string text, Range selection) {
    if (!beginsWith(text, onHost_)) {
        onHost_.clear();
    }
    marked_ = std::move(text);
    selection_ = clamped(selection);
}

TextComposition::Range TextComposition::clamped(Range range) const {
    const std::int64_t start = std::clamp<std::int64_t>(range.start, 0, length());
    return {start, std::clamp(range.end, start, length())};
}

} // namespace WimbraKit
