#pragma once

#include "Base/Crypto.h"

#include <deque>
#include <set>
#include <string_view>

namespace Cavuno {

/// The last texts that the clipboard held concealed, known by a keyed digest and never in the clear. A clipboard
/// manager that takes the clipboard over when a password manager clears it offers the same text again, unmarked: that
/// text is still a secret. The host's clipboard sharing owns one. Main thread only.
///
/// The memory lasts as long as the program runs, since a clipboard manager can bring back an old entry at any time.
/// The key is made anew at every start and never leaves memory, so a digest tells nothing once the program has ended.
class ConcealedTexts {
public:
    /// Far more than a clipboard manager's history is commonly let keep, so that none it brings back is forgotten;
    /// the oldest give way beyond. A text costs its digest twice over, in the order and in the index: some 1 MB at
    /// most.
    static constexpr std::size_t capacity = 10'000;

    void remember(std::string_view text);
    [[nodiscard]] bool contains(std::string_view text) const;

private:
    [[nodiscard]] Base::SHA256Digest digest(std::string_view text) const;

    Base::Bytes key_ = Base::randomBytes(32);
    /// Oldest first.
    std::deque<Base::SHA256Digest> order_;
    std::set<Base::SHA256Digest> digests_;
};

} // namespace Cavuno
