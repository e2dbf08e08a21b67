#pragma once

#include "Quon/Engine/Attempt.h"
#include "Quon/Links/Network.h"

namespace Quon {

/// Keeps the bounded list of attempts that the application has yet to answer, and sends the answers that need no
/// connection. Owned by the `Engine`, on the network thread.
///
/// A dialler repeats its opening packet and sends it over several links, so one dial can be several attempts.
class Reception {
public:
    explicit Reception(Network& network) : network_(network) {}

    /// The attempt to put before the application, if the packet is one, is new, and there is room for it.
    std::shared_ptr<const Attempt> admit(const Link& link, Base::ByteView packet);

    void retry(const Attempt& attempt);
    void refuse(const Attempt& attempt);
    /// Answers false when the same dial has been accepted over another link.
    bool accept(const Attempt& attempt);

private:
    struct Entry {
        std::shared_ptr<const Attempt> attempt;
        Base::Bytes sender;
        bool isAcceptedElsewhere = false;
    };

    [[nodiscard]] bool hasRoomFor(const Link& link, bool isValidated) const;
    void sendRetry(const Link& link, const OpeningPacket& opening);
    /// Answers whether the dial still waits for an answer.
    bool remove(const Attempt& attempt);

    Network& network_;
    RetryTokens tokens_;
    std::vector<Entry> waiting_;
};

} // namespace Quon
