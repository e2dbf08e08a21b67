/*
 * Reads the input as a ticket, as the bytes inside one, as a socket address and as a relay URL.
 * Tickets and addresses that parse must survive being written.
 */
#include "Check.h"
#include "Quon/EndpointTicket.h"
#include "Quon/Error.h"
#include "Quon/RelayUrl.h"

namespace {

void readTicket(std::string_view text) {
    try {
        const Quon::EndpointAddress address = Quon::EndpointTicket::fromText(text).address();
        Fuzz::check(Quon::EndpointTicket(address).text() == text, "a ticket has one spelling");
        (void)Quon::RelayUrl::parse(address.relayUrl.value_or(""));
        for (const Quon::SocketAddress& direct : address.directAddresses) {
            Fuzz::check(Quon::SocketAddress::parse(direct.text()).has_value(), "its addresses can be read back");
        }
    } catch (const Quon::Error& error) {
        // Exceptions of other types are not caught and end the process, which libFuzzer reports as
        // well.
        Fuzz::check(error.kind() == Quon::Error::Kind::invalidTicket, "a bad ticket is called one");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Base::ByteView input(data, size);
    readTicket(Base::asText(input));
    // Random bytes are seldom valid base64 behind the right prefix, so encoding them here lets the
    // input reach the decoding of the ticket's contents.
    readTicket("quon" + Base::toBase64(input, Base::Base64::url));

    if (const auto address = Quon::SocketAddress::parse(Base::asText(input))) {
        Fuzz::check(Quon::SocketAddress::parse(address->text()) == address, "an address survives being written");
    }
    (void)Quon::RelayUrl::parse(Base::asText(input));
    return 0;
}
