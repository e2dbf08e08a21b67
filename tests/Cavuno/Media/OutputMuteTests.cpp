/*
 * Checks when MacOutputMute mutes and unmutes devices and what it keeps in the user defaults
 * meanwhile, with fakes for the outputs and the store. The fixture's hook turns each mute write
 * into text such as +speakers-speakers, so one comparison covers both the writes and their order.
 * The hook also reads the ledger at that moment, since a device must be on record before its mute
 * is touched.
 */
#include "Cavuno/Media/MacOutputMute.h"
#include "support/CapturedLog.h"
#include "support/FakeSoundOutputs.h"
#include "support/FakeUserDefaults.h"

#include <gtest/gtest.h>

namespace Cavuno {
namespace {

class OutputMuteTest : public testing::Test {
protected:
    OutputMuteTest() {
        outputs.willSetMuted = [this](const std::string& device, bool muted) {
            writes += (muted ? "+" : "-") + device;
            // This holds for unmuting too: an entry may go only after its device was put back, or
            // an interruption in between would lose what to restore.
            EXPECT_NE(stored().find(device), std::string::npos) << "touched before it was recorded";
        };
    }

    [[nodiscard]] std::string stored() const {
        const auto bytes = defaults.get<Base::Bytes>("outputMuteLedger");
        return bytes ? std::string(Base::asText(*bytes)) : "nothing";
    }

    Testing::CapturedLog log;
    Testing::FakeUserDefaults defaults;
    Testing::FakeSoundOutputs outputs;
    std::string writes;
};

// The new default is muted before the old one is released, hence +headset ahead of -speakers. The
// quiet device is recorded as true and gets no write, neither as the default nor in restore.
TEST_F(OutputMuteTest, FollowsTheDefaultAndLeavesMutedDevicesMuted) {
    MacOutputMute mute(outputs, defaults);
    outputs.plugIn("headset");
    outputs.plugIn("quiet", /*isMuted=*/true);
    outputs.makeDefault("speakers");
    EXPECT_EQ(writes, "");

    mute.muteDefaultOutput();
    mute.muteDefaultOutput();
    outputs.plugIn("monitor");
    EXPECT_EQ(stored(), R"({"wasMuted":{"speakers":false}})");
    outputs.makeDefault("headset");
    EXPECT_EQ(stored(), R"({"wasMuted":{"headset":false}})");
    outputs.makeDefault("quiet");
    EXPECT_EQ(stored(), R"({"wasMuted":{"quiet":true}})");

    mute.restore();
    EXPECT_EQ(writes, "+speakers+headset-speakers-headset");
    EXPECT_EQ(stored(), "nothing");
}

TEST_F(OutputMuteTest, PutsAnUnpluggedDeviceBackWhenItReturns) {
    MacOutputMute mute(outputs, defaults);
    mute.muteDefaultOutput();
    outputs.unplug("speakers");
    // The failed attempt must leave the entry in the ledger, as the device's return is handled
    // from it after the session has ended.
    mute.restore();
    EXPECT_TRUE(log.contains("Setting mute false on speakers failed"));

    outputs.plugIn("speakers", /*isMuted=*/true);
    EXPECT_EQ(writes, "+speakers-speakers");
    EXPECT_EQ(stored(), "nothing");
}

TEST_F(OutputMuteTest, MutesADeviceAgainThatReturnsWithoutItsMute) {
    MacOutputMute mute(outputs, defaults);
    mute.muteDefaultOutput();
    outputs.unplug("speakers");
    outputs.makeDefault(std::nullopt);
    EXPECT_TRUE(log.contains("The default output can't be muted"));

    outputs.plugIn("speakers");
    outputs.makeDefault("speakers");
    mute.restore();
    EXPECT_EQ(writes, "+speakers+speakers-speakers");
}

TEST_F(OutputMuteTest, MutesNothingWhileItsMuteCannotBeStored) {
    MacOutputMute mute(outputs, defaults);
    defaults.failure = "No space left on device";
    mute.muteDefaultOutput();
    EXPECT_EQ(writes, "");
    EXPECT_TRUE(log.contains("No space left on device"));

    defaults.failure.reset();
    outputs.makeDefault("speakers"); // Tried again while the session mutes.
    mute.restore();
    EXPECT_EQ(writes, "+speakers-speakers");
    EXPECT_EQ(stored(), "nothing");
}

TEST_F(OutputMuteTest, RestoresAStoredLedgerInOrderAndIgnoresADamagedOne) {
    outputs.muted = {{"a", true}, {"b", true}, {"c", true}};
    // One bad value spoils the whole ledger: in the third text the entry for a is valid, yet
    // nothing is written and the text stays stored.
    for (const std::string_view damaged : {"{", "[]", R"({"wasMuted":{"a":false,"b":1}})"}) {
        defaults.set("outputMuteLedger", Base::toBytes(damaged));
        MacOutputMute(outputs, defaults).restore();
        EXPECT_EQ(stored(), damaged);
    }
    defaults.set("outputMuteLedger", Base::toBytes(R"({"wasMuted":{"c":false,"b":true,"a":false}})"));
    MacOutputMute(outputs, defaults).restore();
    // The order is by name, not as stored (c, b, a), and b stays muted because it was so before.
    EXPECT_EQ(writes, "-a-c");
    EXPECT_EQ(stored(), "nothing");
}

} // namespace
} // namespace Cavuno
