#pragma once

#include "Base/EventLoop.h"
#include "Platform/Folders.h"
#include "Platform/Instances.h"

namespace Platform {

/// The oldest instance is the one that holds a lock file, which the kernel releases however the process ends. Later
/// ones reach it through a socket beside that file, in a folder that only the user can enter.
class LockedInstances final : public Instances {
public:
    LockedInstances(Base::EventLoop& loop, const Folders& folders);

    [[nodiscard]] std::vector<std::int32_t> older() override;
    bool activateOldest(const Links& links) override;
    Base::Hold onActivation(std::function<void(const Links&)> handler) override;

private:
    Base::EventLoop& loop_;
    Base::FileDescriptor folder_;
    Base::FileDescriptor lock_;
    Base::FileDescriptor inbox_;
};

} // namespace Platform
