#include "Base/Bytes.h"
#include "WimbraKit/Pairing/PairCode.h"
#include "WimbraKit/Pairing/PairingInvite.h"

#include <cstdlib>

// Links and requesters' names come from strangers. A link that is accepted must read back from the link it writes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using WimbraKit::PairingInvite;
    const std::string_view text = Base::asText({data, size});

    if (const auto invite = PairingInvite::parse(text); invite && PairingInvite::parse(invite->url()) != invite) {
        std::abort();
    }
    if (const auto name = WimbraKit::PairCode::promptName(text); name && name->find('\n') != std::string::npos) {
        std::abort();
    }
    return 0;
}
