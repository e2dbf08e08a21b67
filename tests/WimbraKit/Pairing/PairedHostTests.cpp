/*
 * Covers how a paired host is recognised, merged into the list and stored. A pin taken from a host
 * record checks the node ID and the host ID separately, and a mismatch throws a violation whose
 * kind tells which one failed. The list functions work on a plain vector, so the tests compare
 * whole lists before and after. Stored records are compared as exact JSON, and a damaged one makes
 * the entire load fail.
 */
#include "WimbraKit/Pairing/PairedHost.h"

#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

// The number becomes the first byte of the UUID and the other bytes are zero, so hosts with equal
// numbers count as the same host.
PairedHost host(std::uint8_t id, std::string name, std::string nodeID = "ab") {
    return {Base::UUID{{id}}, std::move(name), std::move(nodeID), "ticket", true};
}

std::optional<HostPin::Violation::Kind> violation(const auto& check) {
    try {
        check();
        return std::nullopt;
    } catch (const HostPin::Violation& thrown) {
        return thrown.kind();
    }
}

TEST(HostPin, DemandsExactlyThePinnedIdentity) {
    const HostPin pin = host(1, "").pin();
    EXPECT_EQ(violation([&] { pin.verifyNodeID("ab"); }), std::nullopt);
    // The comparison is exact, so the same hex digits in capitals are refused.
    EXPECT_EQ(violation([&] { pin.verifyNodeID("AB"); }), HostPin::Violation::otherNode);
    EXPECT_EQ(violation([&] { pin.verifyHelloID(pin.hostID); }), std::nullopt);
    EXPECT_EQ(violation([&] { pin.verifyHelloID({{2}}); }), HostPin::Violation::otherHostID);

    // A known node ID decides alone, even against the host ID. The host ID is consulted only when
    // there is no node ID.
    EXPECT_TRUE(pin.isSameComputer("ab", {{2}}));
    EXPECT_FALSE(pin.isSameComputer("cd", pin.hostID));
    EXPECT_TRUE(pin.isSameComputer(std::nullopt, pin.hostID));
}

TEST(HostPin, AFingerprintIsSixGroupsOfFour) {
    // Just the first 24 characters are shown. Shorter input leaves the last group incomplete
    // instead of being padded.
    EXPECT_EQ(nodeFingerprint("0123456789abcdef0123456789abcdef"), "0123-4567-89AB-CDEF-0123-4567");
    EXPECT_EQ(nodeFingerprint("abcdefghij"), "ABCD-EFGH-IJ");
    EXPECT_EQ(nodeFingerprint(""), "");
}

TEST(PairedHosts, AKnownHostUnderAnotherKeyIsRefusedAndChangesNothing) {
    const std::vector before{host(2, "z"), host(1, "a")};
    std::vector hosts = before;
    // The same host ID with another node must throw before the list is touched, or the impostor's
    // name would remain in it.
    EXPECT_EQ(violation([&] { upsertPairedHost(hosts, host(1, "impostor", "cd")); }),
              HostPin::Violation::storedWithAnotherNode);
    EXPECT_EQ(hosts, before);
}

TEST(PairedHosts, PairingAgainKeepsTheUsersChoicesAndSortsNaturally) {
    PairedHost known = host(1, "old");
    known.remoteAccess = false;
    known.alias = "Mine";
    // The entry with the user's choices stands ahead of its duplicate. The merge keeps these
    // choices and leaves a single entry for the host.
    std::vector hosts{host(2, "PC 10"), known, host(3, "pc 2"), host(1, "duplicate"), host(4, "Alpha")};

    PairedHost again = host(1, "pc 2");
    again.ticket = "renewed";
    upsertPairedHost(hosts, again);

    known.name = "pc 2";
    known.ticket = "renewed";
    // Sorting goes by name, not by alias: as Mine the host would come right after Alpha. The name
    // and ticket come from the new pairing, while remote access stays off although the new record
    // has it on.
    EXPECT_EQ(hosts, (std::vector{host(4, "Alpha"), host(3, "pc 2"), known, host(2, "PC 10")}));
}

const std::string required =
    R"("id":"01000000-0000-0000-0000-000000000000","name":"n","nodeID":"ab","ticket":"ticket")";

std::vector<PairedHost> decoded(const std::string& json) {
    return decodePairedHosts(Base::asBytes(json));
}

TEST(PairedHosts, KeepTheirStoredForm) {
    PairedHost full = host(1, "n");
    full.modelIdentifier = "i";
    full.modelName = "Linux PC";
    full.osVersion = "12.1";
    full.os = HostOS::windows;
    full.displays = {{7, "left", 800, 600, std::nullopt}, {8, "right", 1920, 1080, true}};
    full.lastConnected = Base::dateFromSecondsSince2001(1.5);
    full.alias = "a";
    const std::vector hosts{full, host(1, "n")};
    // The order of the keys is fixed, and fields without a value are left out. The second host
    // shows the shortest form.
    const std::string json = "[{" + required +
                             R"(,"remoteAccess":true,"modelIdentifier":"i","modelName":"Linux PC","osVersion":"12.1",)"
                             R"("os":1,"displays":[{"id":7,"name":"left","pixelWidth":800,"pixelHeight":600},)"
                             R"({"id":8,"name":"right","pixelWidth":1920,"pixelHeight":1080,"isMain":true}],)"
                             R"("lastConnected":1.5,"alias":"a"},{)" +
                             required + R"(,"remoteAccess":true}])";

    EXPECT_EQ(Base::asText(encodePairedHosts(hosts)), json);
    EXPECT_EQ(decoded(json), hosts);
    EXPECT_EQ(Base::asText(encodePairedHosts({})), "[]");
    // A null reads like a missing field, and an unknown key is ignored.
    EXPECT_EQ(decoded("[{" + required + R"(,"remoteAccess":true,"os":null,"displays":null,"new":1}])"),
              std::vector{host(1, "n")});
    // The main display is found by its flag and not by its position, as it is the second in the
    // list.
    EXPECT_EQ(full.mainDisplay()->id, 8U);
}

TEST(PairedHosts, ADamagedRecordIsNotGuessedAt) {
    // Remote access is required and must be a real boolean. The system number 256 would become 0
    // if it were cut to one byte, so the range has to be checked first. The negative display ID
    // likewise must not wrap to a large number.
    for (const char* rest : {
             "",
             R"(,"remoteAccess":1)",
             R"(,"remoteAccess":true,"os":2)",
             R"(,"remoteAccess":true,"os":256)",
             R"(,"remoteAccess":true,"displays":{})",
             R"(,"remoteAccess":true,"displays":[{"id":-1,"name":"","pixelWidth":1,"pixelHeight":1}])",
         }) {
        EXPECT_THROW(decoded("[{" + required + rest + "}]"), std::exception) << rest;
    }
    for (const char* json : {"", "{}", "null", "[1]"}) {
        EXPECT_THROW(decoded(json), std::exception) << json;
    }
}

} // namespace
} // namespace WimbraKit
