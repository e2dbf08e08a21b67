/*
 * Runs the list of paired hosts against a real secret service on a test bus, from the list through
 * the key store and keychain to the keyring and back. The rule throughout is that a list whose
 * reading failed shows no hosts and refuses to save, since saving would put its emptiness in place
 * of records that are still stored.
 */
#include "Cavuno/Viewer/PairedHostList.h"
#include "GlissarkNet/SecretKeyStore.h"
#include "Platform/Linux/Secrets/SecretServiceKeychain.h"
#include "support/TestKeyring.h"

#include <gtest/gtest.h>

namespace Cavuno {
namespace {

using WimbraKit::PairedHost;

TEST(PairedHostsInTheKeyring, KeepTheirFormAndOrderAndOutlastALockedKeyring) {
    const Testing::TestBus bus;
    bus.useInThisProcess();
    Testing::TestKeyring keyring(bus);
    Platform::SecretServiceKeychain keychain;
    GlissarkNet::SecretKeyStore secrets(keychain);
    GlissarkNet::SecretKeyStore::Item item(secrets, "llc.hollbet.wimbra.client", "pairedHosts");

    // Sorted neither by id (2 before 1) nor by name, so that any sorting on the way would show.
    const std::vector<PairedHost> unsorted{{{{2}}, "Zoë’s 💻", "cd", "t2", true}, {{{1}}, "Attic", "ab", "t1", false}};
    PairedHostList list(item);
    list.hosts = unsorted;
    list.save();

    keyring.lock();
    // The emptied list must not reach the keyring: the read after the restart still finds both
    // hosts.
    list.hosts.set({});
    EXPECT_THROW(list.save(), std::runtime_error);
    PairedHostList unread(item);
    EXPECT_TRUE(unread.hosts->empty());

    keyring.restart();
    // The keyring can be read again by now, but this list was made while it was locked and never
    // saw the two records, so it still refuses.
    EXPECT_THROW(unread.save(), std::runtime_error);
    EXPECT_EQ(*PairedHostList(item).hosts, unsorted);
    EXPECT_EQ(Base::asText(item.read().value()),
              R"([{"id":"02000000-0000-0000-0000-000000000000","name":"Zoë’s 💻","nodeID":"cd","ticket":"t2",)"
              R"("remoteAccess":true},{"id":"01000000-0000-0000-0000-000000000000","name":"Attic","nodeID":"ab",)"
              R"("ticket":"t1","remoteAccess":false}])");
}

TEST(PairedHostsInTheKeyring, OneUnreadableRecordIsNeitherDroppedNorOverwritten) {
    const Testing::TestBus bus;
    bus.useInThisProcess();
    const Testing::TestKeyring keyring(bus);
    Platform::SecretServiceKeychain keychain;
    GlissarkNet::SecretKeyStore secrets(keychain);
    GlissarkNet::SecretKeyStore::Item item(secrets, "llc.hollbet.wimbra.client", "pairedHosts");

    const std::string good = R"({"id":"01000000-0000-0000-0000-000000000000","name":"a","nodeID":"ab","ticket":"t",)"
                             R"("remoteAccess":true})";
    // The first bad record lacks `remoteAccess`. The second is the good one with its closing brace
    // cut off and an `os` added that is a number.
    for (const std::string& bad : {std::string(R"({"id":"02000000-0000-0000-0000-000000000000","name":"b",)"
                                               R"("nodeID":"cd","ticket":"t"})"),
                                   good.substr(0, good.size() - 1) + R"(,"os":2})"}) {
        const std::string stored = "[" + good + "," + bad + "]";
        // Written past the list, which could not produce such a record itself.
        item.write(Base::asBytes(stored));
        PairedHostList list(item);
        // Not even the good record is shown: the list is read whole or not at all.
        EXPECT_TRUE(list.hosts->empty());

        list.hosts = {{{{3}}, "new", "ef", "t3", true}};
        EXPECT_THROW(list.save(), std::runtime_error);
        EXPECT_EQ(Base::asText(item.read().value()), stored);
    }
}

} // namespace
} // namespace Cavuno
