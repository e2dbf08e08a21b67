#pragma once

#include "support/App/ViewerRig.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

namespace Cavuno {

using namespace WimbraKit;
using namespace WimbraKit::ConnectFailures;
using SessionStates::Connecting;
using SessionStates::Failed;
using SessionStates::Reconnecting;
using SessionStates::Streaming;

/// A viewer on fakes, and one host for the test to play.
struct ViewerTest : testing::Test {
    ClientModel& model() { return rig.model(); }
    ClientSession& session() { return *model().session(); }
    const std::vector<PairedHost>& paired() { return *model().pairedHosts().hosts; }

    /// Pairs the host beforehand, and starts to dial it.
    void connect() {
        rig.storePaired({host.record()});
        model().connect(host.record());
        executor.runUntilIdle();
    }

    /// The same up to the first frame, with all that the viewer sent on the way set aside.
    void stream() {
        connect();
        host.stream();
        host.received();
    }

    /// Up to the moment at which the code is shown. Gives the host's code.
    std::string requestPairing() {
        rig.advertise({host.service()});
        model().pairDiscovered(model().hosts().at(0));
        host.answer();
        return host.compareCodes();
    }

    template <typename State>
    bool is() {
        return session().state().as<State>() != nullptr;
    }

    /// As text, which a failed expectation can show.
    std::string failure() {
        const auto* failed = session().state().as<Failed>();
        return failed ? failed->failure.description() + " at " + std::string(name(failed->at)) : "none";
    }

    Testing::CapturedLog log;
    Testing::ManualExecutor executor;
    Testing::ViewerRig rig{executor};
    Testing::ScriptedHost host = rig.makeHost();
};

using Sent = std::vector<Message>;

} // namespace Cavuno
