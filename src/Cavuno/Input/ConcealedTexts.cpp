/*
 * Keeps a set for lookup and a queue for age in step, so that both hold the same digests.
 */
#include "Cavuno/Input/ConcealedTexts.h"

#include <algorithm>

namespace Cavuno {

void ConcealedTexts::remember(std::string_view text) {
    const Base::SHA256Digest known = digest(text);
    if (digests_.contains(known)) {
        order_.erase(std::ranges::find(order_, known)); // Known again: it is the newest now.
    } else if (digests_.size() == capacity) {
        // The set's entry goes first, since the digest is read from the queue's front before the
        // pop.
        digests_.erase(order_.front());
        order_.pop_front();
    }
    digests_.insert(known);
    order_.push_back(known);
}

bool ConcealedTexts::contains(std::string_view text) const {
    return digests_.contains(digest(text));
}

Base::SHA256Digest ConcealedTexts::digest(std::string_view text) const {
    return Base::hmacSHA256(key_, Base::asBytes(text));
}

} // namespace Cavuno
