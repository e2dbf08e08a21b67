#include "Platform/Linux/Network/MulticastQuestion.h"
#include "support/HexBytes.h"

#include <fmt/core.h>
#include <gmock/gmock.h>

namespace Platform {
namespace {

using Testing::hex;

const std::string type = "_glissark._udp";
// The type and domain as every case below has them, and the root.
const std::string tail = "09 5f676c69737361726b 04 5f756470 05 6c6f63616c 00";

/// The query that asks for one name's SRV and TXT records, the name being given as its encoded labels.
Base::Bytes question(const std::string& name) {
    return hex("0000 0000 0002 0000 0000 0000" + name + "0021 0001" + name + "0010 0001");
}

TEST(MulticastQuestion, AsksForTheSRVAndTXTOfTheInstanceAsOneLabel) {
    struct Case {
        ServiceEndpoint endpoint;
        std::string name;
    };
    const std::vector<Case> cases{
        {{"studio", type}, "06 73747564696f" + tail},
        // Spaces and dots are part of the instance's label, and its UTF-8 is kept as it is.
        {{"Anna’s Mac. mini", type}, "12 416e6e61e2809973204d61632e206d696e69" + tail},
        // Avahi escapes the dots that a domain's label holds.
        {{"studio", type, "my\\.home"}, "06 73747564696f 09 5f676c69737361726b 04 5f756470 07 6d792e686f6d65 00"},
        {{std::string(63, 'a'), type}, "3f" + Base::toHex(Base::asBytes(std::string(63, 'a'))) + tail},
    };
    for (const auto& [endpoint, name] : cases) {
        EXPECT_EQ(serviceQuestion(endpoint), question(name)) << endpoint.name;
    }
}

TEST(MulticastQuestion, RefusesANameThatDoesNotFitInLabels) {
    for (const ServiceEndpoint& endpoint : std::vector<ServiceEndpoint>{
             {std::string(64, 'a'), type},
             {"", type},
             {"studio", "_glissark.._udp"},
             {"studio", type, std::string(64, 'b') + ".local"},
             // Each label fits, but not the whole name in 255 bytes.
             {"studio", type, fmt::format("{0}.{0}.{0}.{0}", std::string(63, 'c'))},
         }) {
        EXPECT_EQ(serviceQuestion(endpoint), std::nullopt)
            << endpoint.name << "." << endpoint.type << "." << endpoint.domain;
    }
}

} // namespace
} // namespace Platform
