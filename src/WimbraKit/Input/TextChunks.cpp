#include "WimbraKit/Input/TextChunks.h"

#include "Base/Text.h"
#include "Base/UTF16.h"

namespace WimbraKit::TextChunks {

std::vector<std::u16string> utf16(std::string_view text, std::size_t maxLength) {
    std::vector<std::u16string> chunks;
    const auto add = [&](const std::u16string& piece) {
        if (chunks.empty() || chunks.back().size() + piece.size() > maxLength) {
            chunks.emplace_back();
        }
        chunks.back() += piece;
    };
    for (const std::string_view character : Base::characters(text)) {
        if (Base::utf16Length(character) <= maxLength) {
            add(Base::toUTF16(character));
            continue;
        }
        for (const char32_t scalar : Base::scalars(character)) {
            add(Base::toUTF16(Base::toUTF8(scalar)));
        }
    }
    return chunks;
}

} // namespace WimbraKit::TextChunks
