#pragma once

#include "support/App/HostRig.h"
#include "support/CapturedLog.h"

#include <gmock/gmock.h>

namespace Cavuno {

using namespace Testing;
using namespace WimbraKit;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::Optional;
using testing::SizeIs;
using testing::StartsWith;
using Route = HostRig::Route;

/// A host on fakes in manual time. A table of cases makes one for each.
struct FakeHost {
    CapturedLog log;
    ManualExecutor executor;
    HostRig rig{executor};

    HostModel& model() { return rig.model(); }
    void settle() { executor.runUntilIdle(); }
};

class HostTest : public testing::Test, public FakeHost {};

} // namespace Cavuno
