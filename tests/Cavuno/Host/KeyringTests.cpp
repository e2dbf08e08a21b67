#include "Cavuno/Viewer/PairedHostKeeper.h"
#include "HostTest.h"
#include "Platform/Linux/Secrets/SecretServiceKeychain.h"
#include "support/App/ViewerRig.h"
#include "support/Await.h"
#include "support/FakeNetworkInterfaces.h"
#include "support/LateKeyring.h"
#include "support/NetworkNamespace.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace Cavuno {
namespace {

/// Counts the main thread's ticks of 20 ms from its making on; a main thread that waits with the keychain misses them.
struct MainThreadTicks {
    explicit MainThreadTicks(Base::EventLoop& loop)
        : ticking(Base::spawn(loop, [this]() -> Base::Task<> {
              for (;;) {
                  co_await Base::sleepFor(20ms);
                  ++count;
              }
          })) {}

    int count = 0;
    Base::TaskHandle ticking;
};

/// A host on a keyring that names its default collection and never serves it, which has every call look again for a
/// while, as for one that is starting.
class HostOnTheKeyring : public testing::Test {
protected:
    HostOnTheKeyring() { rig.keyringThread = &keyringThread; }

    const CapturedLog log;
    const TestBus bus;
    const bool isBusUsed = [this] {
        bus.useInThisProcess();
        return true;
    }();
    const LateKeyring keyring{bus, "GetAll", 1h};
    Platform::SecretServiceKeychain keychain;
    Base::EventLoop loop;
    HostRig rig{loop};
    // Stops before the rig goes, since a call that it still runs uses the rig's store.
    Base::EventThread keyringThread{"test.keyring"};
};

// Binding tries the keychain over and over meanwhile, and the windows must not wait each time.
TEST_F(HostOnTheKeyring, BindingThatWaitsForTheKeyringLeavesTheMainThreadFree) {
    rig.start(keychain);

    const MainThreadTicks ticks(loop);
    ASSERT_TRUE(loop.runUntil([&] { return rig.model().lastError->has_value(); }, 30s));
    EXPECT_THAT(*rig.model().lastError, Optional(HasSubstr("/org/freedesktop/secrets/collection/login")));
    // The key is read, and then the lock looked at, each waiting about 2 s: some 200 ticks.
    EXPECT_GE(ticks.count, 10) << "the main thread waited with the keychain";
}

// At the start the host reads its approved devices, which the keyring keeps waiting for some 2 s: the windows go on
// meanwhile, and the list is told unreadable once the keyring gives up.
TEST_F(HostOnTheKeyring, StartUpThatWaitsForTheKeyringLeavesTheMainThreadFree) {
    const MainThreadTicks ticks(loop);
    rig.start(keychain);

    ASSERT_TRUE(loop.runUntil([&] { return rig.model().unreadableTrustList->has_value(); }, 30s));
    EXPECT_GE(ticks.count, 10) << "the main thread waited with the keychain";
    EXPECT_TRUE(rig.model().approvedDevices->devices().empty());
}

/// Holds every write while `isHolding` is set, and the reads of `heldRead`. Any thread may call it, as the keychain's
/// own.
struct HeldKeychain : FakeKeychain {
    std::optional<Base::Bytes> read(const ItemName& name) override {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return heldRead != name; });
        return FakeKeychain::read(name);
    }
    bool add(const ItemName& name, Base::ByteView secret) override {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return !isHolding; });
        return FakeKeychain::add(name, secret);
    }
    bool update(const ItemName& name, Base::ByteView secret) override {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return !isHolding; });
        return FakeKeychain::update(name, secret);
    }
    void remove(const ItemName& name) override {
        const std::lock_guard lock(mutex);
        FakeKeychain::remove(name);
    }
    bool isLocked(const ItemName& name) override {
        const std::lock_guard lock(mutex);
        return FakeKeychain::isLocked(name);
    }
    void hold() {
        const std::lock_guard lock(mutex);
        isHolding = true;
    }
    void holdReads(ItemName name) {
        const std::lock_guard lock(mutex);
        heldRead = std::move(name);
    }
    void release() {
        const std::lock_guard lock(mutex);
        isHolding = false;
        heldRead = std::nullopt;
        released.notify_all();
    }

    std::mutex mutex;
    std::condition_variable released;
    bool isHolding = false;
    std::optional<ItemName> heldRead;
};

/// The viewer's environment on `keychain`, called on `keyring`, with the fakes of `viewer` for the rest.
ClientEnvironment onKeychain(ViewerRig& viewer, Base::EventLoop& loop, Base::Executor& keyring,
                             Platform::Keychain& keychain, GlissarkNet::SecretKeyStore& secrets) {
    const ClientEnvironment fakes = viewer.environment();
    return {
        .executor = loop,
        .keyring = keyring,
        .discovery = fakes.discovery,
        .displays = fakes.displays,
        .videoDecoding = fakes.videoDecoding,
        .soundPlayback = fakes.soundPlayback,
        .soundCodec = fakes.soundCodec,
        .imageCodec = fakes.imageCodec,
        .keychain = keychain,
        .secrets = secrets,
        .defaults = fakes.defaults,
        .preferences = fakes.preferences,
        .folders = fakes.folders,
        .deviceName = "Laptop",
    };
}

// The viewer reads its paired computers at the start, which the keyring keeps waiting as it does the host's list.
TEST_F(HostOnTheKeyring, TheViewersStartThatWaitsForTheKeyringLeavesTheMainThreadFree) {
    ManualExecutor unused;
    ViewerRig viewer(unused);
    GlissarkNet::SecretKeyStore secrets(keychain);
    const ClientEnvironment environment = onKeychain(viewer, loop, keyringThread, keychain, secrets);
    const MainThreadTicks ticks(loop);
    const PairedHostKeeper keeper(environment, [](const std::optional<std::string>&) {});

    ASSERT_TRUE(loop.runUntil([&] { return keeper.list().isRead(); }, 30s));
    EXPECT_GE(ticks.count, 10) << "the main thread waited with the keychain";
    EXPECT_TRUE(keeper.list().isUnreadable());
}

// A pairing and an unpairing made while the paired computers are read are made on the list read, in that order, and
// stored with it, rather than be lost to the read or store the list without the computers that it holds.
TEST(PairedComputersOnAHeldKeyring, ChangesMadeWhileTheyAreReadAreKeptWithThem) {
    const CapturedLog log;
    HeldKeychain keychain;
    const HeldKeychain::ItemName listItem{std::string(PairedHostList::service), std::string(PairedHostList::account)};
    const PairedHost studio{.id = Base::UUID::random(), .name = "Studio", .nodeID = std::string(64, 'a')};
    const PairedHost attic{.id = Base::UUID::random(), .name = "Attic", .nodeID = std::string(64, 'b')};
    keychain.items[listItem] = encodePairedHosts(std::vector{attic, studio});
    Base::EventLoop loop;
    ManualExecutor unused;
    ViewerRig viewer(unused);
    GlissarkNet::SecretKeyStore secrets(keychain);
    Base::EventThread keyringThread("test.keyring");
    const ClientEnvironment environment = onKeychain(viewer, loop, keyringThread, keychain, secrets);

    keychain.holdReads(listItem);
    PairedHostKeeper keeper(environment, [](const std::optional<std::string>&) {});
    keeper.storePairedHost(HostPin{.nodeID = std::string(64, 'c'), .hostID = Base::UUID::random()}, "Office", "ticket");
    keeper.unpair(attic.id);
    EXPECT_TRUE(keeper.list().hosts->empty());
    keychain.release();

    const auto names = [](const std::vector<PairedHost>& hosts) {
        std::vector<std::string> names;
        std::ranges::transform(hosts, std::back_inserter(names), &PairedHost::name);
        return names;
    };
    ASSERT_TRUE(loop.runUntil([&] { return keeper.list().hosts->size() == 2; }, 30s));
    EXPECT_THAT(names(*keeper.list().hosts), testing::UnorderedElementsAre("Office", "Studio"));
    keyringThread.stop();
    EXPECT_THAT(names(decodePairedHosts(keychain.items.at(listItem))),
                testing::UnorderedElementsAre("Office", "Studio"));
}

/// A host whose keychain can be held, with a keyring thread of its own that stops before the rig goes.
class OnAHeldKeyring : public testing::Test {
protected:
    void SetUp() override {
        rig.keyringThread = &keyringThread;
        rig.start(keychain);
        ASSERT_TRUE(loop.runUntil([&] { return rig.node && rig.model().trustListRepair().isRead(); }, 30s));
    }

    const CapturedLog log;
    HeldKeychain keychain;
    Base::EventLoop loop;
    HostRig rig{loop};
    Base::EventThread keyringThread{"test.keyring"};
};

// Two pairings and a forgetting while the keyring holds the first write: each change starts from the list as the one
// before stored it, and the forgotten device is neither trusted meanwhile nor brought back by the write before it.
TEST_F(OnAHeldKeyring, ChangesThatWaitForTheKeyringLandInTheOrderMade) {

    keychain.hold();
    const ScriptedViewer& phone = rig.pairByLink("Phone");
    const ScriptedViewer& tablet = rig.pairByLink("Tablet");
    rig.model().forget(phone.nodeID());
    EXPECT_FALSE(rig.model().approvedDevices->contains(phone.nodeID()));
    keychain.release();

    ASSERT_TRUE(loop.runUntil([&] { return rig.model().approvedDevices->contains(tablet.nodeID()); }, 30s));
    std::ignore = loop.runUntil([] { return false; }, 200ms);
    EXPECT_THAT(rig.node->approvedNodeIDs(), ElementsAre(tablet.nodeID()));
    keyringThread.stop();
    const auto stored = keychain.items.find({std::string(Base::hostSubsystem), "approvedDevices.v2"});
    ASSERT_NE(stored, keychain.items.end());
    EXPECT_THAT(ApprovedDevices(std::make_shared<MemoryStorage>(stored->second)).devices(),
                ElementsAre(testing::Field(&ApprovedDevice::name, "Tablet")));
}

// A viewer pings once a second from the start. While the keyring holds the write of its pairing, it is neither a
// stranger to turn away for that ping nor approved yet: it is paired once the write is done.
TEST_F(OnAHeldKeyring, APingWhilePairingIsSavedLeavesThePairingToFinish) {

    keychain.hold();
    ScriptedViewer& phone = rig.pairByLink("Phone");
    phone.send(Messages::Ping{.nonce = 1});
    EXPECT_FALSE(phone.isClosed());
    EXPECT_FALSE(rig.model().approvedDevices->contains(phone.nodeID()));
    keychain.release();

    ASSERT_TRUE(loop.runUntil([&] { return rig.model().approvedDevices->contains(phone.nodeID()); }, 30s));
    EXPECT_FALSE(phone.isClosed());
    EXPECT_FALSE(phone.expect<Messages::Paired>().ticket.empty());
    keyringThread.stop();
}

// The node is up while the keyring still keeps the list of approved devices waiting. A device of that list that comes
// meanwhile is neither let in nor taken for a stranger, and a stranger's pairing request is not heard yet: both are
// answered once the list is read.
TEST(HostOnAHeldRead, ThoseWhoComeWhileTheListIsReadAreAnsweredOnceItIs) {
    const CapturedLog log;
    HeldKeychain keychain;
    const HeldKeychain::ItemName listItem{std::string(Base::hostSubsystem), "approvedDevices.v2"};
    const std::string phoneID = makeNodeID();
    const auto stored = std::make_shared<MemoryStorage>();
    ApprovedDevices(stored).approve({phoneID, "Phone"});
    keychain.items[listItem] = stored->data.value();
    Base::EventLoop loop;
    HostRig rig(loop);
    Base::EventThread keyringThread("test.keyring");
    rig.keyringThread = &keyringThread;
    const Base::Hold letGo([&keychain] { keychain.release(); }); // A test that ends early leaves no read held.

    keychain.holdReads(listItem);
    rig.start(keychain);
    ASSERT_TRUE(loop.runUntil([&] { return rig.node != nullptr; }, 30s));
    ScriptedViewer& phone = rig.connect(phoneID);
    phone.hello("Phone");
    ScriptedViewer& stranger = rig.connect();
    stranger.hello("Laptop");
    std::ignore = loop.runUntil([] { return false; }, 200ms);
    EXPECT_THAT(phone.history(), IsEmpty());
    EXPECT_THAT(stranger.history(), IsEmpty());
    EXPECT_FALSE(phone.isClosed());
    EXPECT_FALSE(stranger.isClosed());
    keychain.release();

    EXPECT_FALSE(phone.expect<Messages::DisplayList>().displays.empty());
    EXPECT_TRUE(rig.model().approvedDevices->contains(phoneID));
    EXPECT_FALSE(stranger.requestPairing().empty());
    EXPECT_TRUE(rig.model().pairPrompt->has_value());
    keyringThread.stop();
}

// The same on a real node, with a read that lasts longer than a peer has to log in. A device of the list that dials
// meanwhile waits for its turn, and is let in once the list is read, rather than turned away at the deadline as a
// stranger that never logged in; a dialler that gave up meanwhile does not stand in its way. How long a dial waits is
// the dialler's to say (15 s for ours). It waits out the deadline, some 11 s.
TEST(HostOnAHeldRead, APairedDeviceThatDialsWhileTheListIsReadIsLetInThoughTheReadOutlastsTheLogin) {
    using GlissarkNet::GlissarkNode;
    const CapturedLog log;
    const NetworkNamespace computer;
    const Base::Hold visit = computer.enter();
    FakeNetworkInterfaces interfaces;
    interfaces.addLAN({127, 0, 0, 1}, {255, 0, 0, 0});
    Base::EventLoop loop;
    const auto bindNode = [&] {
        return GlissarkNode::bind(loop, interfaces, std::nullopt, GlissarkNet::GlissarkNetwork::homeOnly());
    };
    const std::shared_ptr<GlissarkNode> phone = bindNode();
    const std::shared_ptr<GlissarkNode> quitter = bindNode();
    HeldKeychain keychain;
    const HeldKeychain::ItemName listItem{std::string(Base::hostSubsystem), "approvedDevices.v2"};
    const auto stored = std::make_shared<MemoryStorage>();
    ApprovedDevices(stored).approve({phone->nodeID(), "Phone"});
    keychain.items[listItem] = stored->data.value();
    HostRig rig(loop);
    rig.realNodeInterfaces = &interfaces;
    Base::EventThread keyringThread("test.keyring");
    rig.keyringThread = &keyringThread;
    const Base::Hold letGo([&keychain] { keychain.release(); }); // A test that ends early leaves no read held.

    keychain.holdReads(listItem);
    rig.start(keychain);
    ASSERT_TRUE(loop.runUntil([&] { return rig.realNode != nullptr; }, 30s));
    const auto dial = [&](GlissarkNode& from) {
        return from.connect(GlissarkNode::ticketForNodeID(rig.realNode->nodeID()),
                            {fmt::format("127.0.0.1:{}", *rig.realNode->lanPort())}, false, [](std::int64_t) {});
    };
    Started gaveUp(loop, dial(*quitter));
    std::ignore = loop.runUntil([] { return false; }, 500ms);
    gaveUp.cancel();
    Started dialled(loop, dial(*phone));
    std::ignore = loop.runUntil([] { return false; }, GlissarkNode::authenticationDeadline + 1s);
    keychain.release();

    ASSERT_TRUE(loop.runUntil([&] { return dialled.isDone(); }, 30s));
    ScriptedViewer viewer(loop, dialled.result(), phone->nodeID());
    EXPECT_THAT(viewer.enter("Phone"), Not(IsEmpty()));
    EXPECT_FALSE(viewer.isClosed());
    keyringThread.stop();
}

/// Starts out on a keychain in memory, and is moved to another for the calls under test.
class MovedKeychain : public Platform::Keychain {
public:
    std::optional<Base::Bytes> read(const ItemName& name) override { return current.load()->read(name); }
    bool add(const ItemName& name, Base::ByteView secret) override { return current.load()->add(name, secret); }
    bool update(const ItemName& name, Base::ByteView secret) override { return current.load()->update(name, secret); }
    void remove(const ItemName& name) override { current.load()->remove(name); }
    bool isLocked(const ItemName& name) override { return current.load()->isLocked(name); }

    HeldKeychain memory;
    std::atomic<Platform::Keychain*> current = &memory;
};

/// What the user or the network does that reaches the keychain, and how its answer shows.
struct KeyringWork {
    const char* name;
    /// The call of the collection that finds nothing there: "GetAll" fails every read, "CreateItem" every write.
    const char* lateMember;
    /// Both roles' lists, so that they can be read again.
    bool areListsDamaged;
    std::function<void(HostRig&, PairedHostKeeper&)> start;
    std::function<bool(HostRig&, const std::optional<std::string>& unsavedNotice)> isAnswered;
};

void PrintTo(const KeyringWork& work, std::ostream* out) {
    *out << work.name;
}

// Each waits some 2 s for a keyring that never serves its default collection, and then fails.
class TheKeyringsWait : public testing::TestWithParam<KeyringWork> {};

TEST_P(TheKeyringsWait, LeavingTheMainThreadFree) {
    const CapturedLog log;
    const TestBus bus;
    bus.useInThisProcess();
    const LateKeyring keyring(bus, GetParam().lateMember, 1h);
    Platform::SecretServiceKeychain late;
    MovedKeychain keychain;
    if (GetParam().areListsDamaged) {
        keychain.memory.items[{std::string(Base::hostSubsystem), "approvedDevices.v2"}] = Base::toBytes("{");
        keychain.memory.items[{std::string(PairedHostList::service), std::string(PairedHostList::account)}] =
            Base::toBytes("{");
    }
    Base::EventLoop loop;
    HostRig rig(loop);
    Base::EventThread keyringThread("test.keyring");
    rig.keyringThread = &keyringThread;
    rig.start(keychain);
    ManualExecutor unused;
    ViewerRig viewer(unused);
    GlissarkNet::SecretKeyStore secrets(keychain);
    const ClientEnvironment environment = onKeychain(viewer, loop, keyringThread, keychain, secrets);
    std::optional<std::string> unsaved;
    PairedHostKeeper keeper(environment, [&](std::optional<std::string> notice) { unsaved = std::move(notice); });
    ASSERT_TRUE(loop.runUntil(
        [&] { return rig.node && rig.model().trustListRepair().isRead() && keeper.list().isRead(); }, 30s));
    keychain.current = &late;

    const MainThreadTicks ticks(loop);
    GetParam().start(rig, keeper);
    ASSERT_TRUE(loop.runUntil([&] { return GetParam().isAnswered(rig, unsaved); }, 30s));
    EXPECT_GE(ticks.count, 10) << "the main thread waited with the keychain";
}

/// Each of the calls that answer only on failure sets it.
bool hasFailed = false;

void failed(const std::string&) {
    hasFailed = true;
}

bool hasAnswered(HostRig&, const std::optional<std::string>&) {
    return std::exchange(hasFailed, false);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TheKeyringsWait,
    testing::Values(
        KeyringWork{"ReadItAgain", "GetAll", true,
                    [](HostRig& rig, PairedHostKeeper&) { rig.model().trustListRepair().readAgain(failed); },
                    hasAnswered},
        KeyringWork{"StartANewList", "GetAll", true,
                    [](HostRig& rig, PairedHostKeeper&) { rig.model().trustListRepair().startAnew(failed); },
                    hasAnswered},
        KeyringWork{"StartANewListOfComputers", "GetAll", true,
                    [](HostRig&, PairedHostKeeper& keeper) { keeper.startAnew(failed); }, hasAnswered},
        KeyringWork{"SavingAnApproval", "CreateItem", false, [](HostRig& rig, PairedHostKeeper&) { rig.pairByLink(); },
                    [](HostRig& rig, const auto&) { return rig.model().pairingError->has_value(); }},
        KeyringWork{"SavingThePairedComputers", "CreateItem", false,
                    [](HostRig&, PairedHostKeeper& keeper) {
                        keeper.storePairedHost(
                            WimbraKit::HostPin{.nodeID = std::string(64, 'a'), .hostID = Base::UUID::random()},
                            "Studio", "ticket");
                    },
                    [](HostRig&, const auto& unsaved) { return unsaved.has_value(); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Cavuno
