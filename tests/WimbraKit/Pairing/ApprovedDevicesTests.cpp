/*
 * Checks how the list of approved devices is loaded, changed and saved, using storage held in
 * memory or storage whose writes fail. Tests compare the exact JSON left in storage and the order
 * of the node IDs, since both are part of the contract. Approving and revoking treat a failed
 * write differently: the first throws and changes nothing, the second reports the error yet still
 * takes effect.
 */
#include "WimbraKit/Pairing/ApprovedDevices.h"
#include "support/Await.h"

#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

// Reading works and yields one device, so a list can be built before its first write fails.
struct FullDisk final : SecureStorage {
    std::optional<Base::Bytes> read() override { return Base::toBytes(R"([{"nodeID":"a","name":"Attic"}])"); }
    void write(Base::ByteView) override { throw std::runtime_error("disk full"); }
};

std::shared_ptr<MemoryStorage> holding(std::string_view text) {
    return std::make_shared<MemoryStorage>(Base::toBytes(text));
}

// Joins the one-character IDs, so that order and duplicates show in a single string.
std::string nodeIDs(const ApprovedDevices& list) {
    std::string text;
    for (const ApprovedDevice& device : list.devices()) {
        text += device.nodeID;
    }
    return text;
}

TEST(ApprovedDevices, ReadsAndWritesTheStoredForm) {
    // A null time and a missing one both mean no connection so far, and saving leaves the key out.
    // Times are seconds since the start of 2001, so 0 is a date and not an absence.
    const auto storage =
        holding(R"([{"nodeID":"z","name":"Zoo","lastConnected":null},{"nodeID":"a","name":"A","lastConnected":0}])");
    ApprovedDevices list(storage);
    EXPECT_EQ(nodeIDs(list), "za");
    EXPECT_EQ(Base::iso8601(*list.devices()[1].lastConnected), "2001-01-01T00:00:00.000Z");

    list.markConnected("a", Base::dateFromSecondsSince2001(1.5));
    EXPECT_EQ(Base::asText(*storage->data),
              R"([{"nodeID":"z","name":"Zoo"},{"nodeID":"a","name":"A","lastConnected":1.5}])");
    // The argument refers to a string inside the very entry being removed, so forget must still
    // work when its input lives in the list. An empty result means that the write succeeded.
    EXPECT_FALSE(list.forget(list.devices()[0].nodeID));
    EXPECT_FALSE(list.forget("a"));
    EXPECT_EQ(Base::asText(*storage->data), "[]");
}

TEST(ApprovedDevices, ADamagedListIsNotTakenForAnEmptyOne) {
    // Even empty text throws. Taking it for an empty list would let the next save replace what was
    // stored.
    for (const char* text : {"", "null", "{}", "[1]", R"([{"nodeID":"a"}])", R"([{"nodeID":1,"name":"A"}])"}) {
        EXPECT_THROW(ApprovedDevices{holding(text)}, std::exception) << text;
    }
}

TEST(ApprovedDevices, ApprovingKeepsOneEntryANodeInNaturalOrder) {
    ApprovedDevices list(
        holding(R"([{"nodeID":"1","name":"PC 10"},{"nodeID":"2","name":"B"},{"nodeID":"2","name":"C"}])"));
    list.approve({"3", "PC 2"});
    list.approve({"4", "attic"});
    // Letter case is ignored and numbers compare by value: attic, B, C, PC 2, PC 10. The stored
    // duplicate of node 2 is still there, because loading does not merge entries.
    EXPECT_EQ(nodeIDs(list), "42231");
    // Approving node 2 again removes both of its entries and adds one, which goes behind the
    // equally named node 3.
    list.approve({"2", "PC 2"});
    EXPECT_EQ(nodeIDs(list), "4321");
}

TEST(ApprovedDevices, AFailedWriteGrantsNothingButStillRevokes) {
    ApprovedDevices list(std::make_shared<FullDisk>());
    const ApprovedDevices before = list;
    EXPECT_THROW(list.approve({"b", "Bedroom"}), std::runtime_error);
    EXPECT_THROW(list.markConnected("a", {}), std::runtime_error);
    // An unknown node changes nothing, so no write is attempted and the full disk goes unnoticed.
    EXPECT_NO_THROW(list.markConnected("unknown", {}));
    EXPECT_EQ(list, before);

    // The error is returned rather than thrown, so the caller can report it although the device is
    // already gone from memory.
    EXPECT_STREQ(list.forget("a").value().what(), "disk full");
    EXPECT_FALSE(list.contains("a"));
}

TEST(ApprovedDevices, ASlowStepsResultIsDroppedWhenTheDeviceWasForgottenMeanwhile) {
    Testing::ManualExecutor executor;
    ApprovedDevices list;
    list.approve({"a", "Attic"});
    // The coroutine uses the captures of this lambda after it resumes, so the lambda must be a
    // named object that outlives the task. The yield places the removal in the middle of the step.
    const auto step = [&](std::string_view forgotten) -> Base::Task<int> {
        co_await Base::yield();
        (void)list.forget(forgotten);
        co_return 7;
    };
    const auto isApproved = [&] { return list.contains("a"); };
    // The run that forgets an unrelated node comes first, because the second one removes the
    // device for good.
    EXPECT_EQ(Testing::await(executor, ApprovedDevices::stillApproved(step("b"), isApproved)), 7);
    EXPECT_EQ(Testing::await(executor, ApprovedDevices::stillApproved(step("a"), isApproved)), std::nullopt);
}

} // namespace
} // namespace WimbraKit
