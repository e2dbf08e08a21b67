#include "Cavuno/Input/ConcealedTexts.h"

#include <algorithm>

namespace Cavuno {

void ConcealedTexts::remember(std::string_view text) {
    Base::SHA256Digest known = digest(text);
    if (const auto found = std::ranges::find(digests_, known); found != digests_.end()) {
        digests_.erase(found);
    } else if (digests_.size() == capacity) {
        digests_.pop_front();
    }
    digests_.push_back(known);
}

bool ConcealedTexts::contains(std::string_view text) const {
    return std::ranges::find(digests_, digest(text)) != digests_.end();
}

Base::SHA256Digest ConcealedTexts::digest(std::string_view text) const {
    return Base::hmacSHA256(key_, Base::asBytes(text));
}

} // namespace Cavuno
