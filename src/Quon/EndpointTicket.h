#pragma once

#include "Quon/EndpointAddress.h"

#include <string>
#include <string_view>

namespace Quon {

/// An endpoint address as one word of letters, digits, "-" and "_", for links and stored lists. A plain value.
///
/// Tickets are kept for months: a later format gets a new version byte, and this one stays readable.
class EndpointTicket {
public:
    /// Throws `Error` (`invalidTicket`) for more than 255 direct addresses or a relay URL above 255 bytes.
    explicit EndpointTicket(EndpointAddress address);
    /// Throws `Error` (`invalidTicket`) for any text that `text` cannot have written.
    static EndpointTicket fromText(std::string_view text);

    [[nodiscard]] const EndpointAddress& address() const { return address_; }
    [[nodiscard]] std::string text() const;

private:
    EndpointAddress address_;
};

} // namespace Quon
