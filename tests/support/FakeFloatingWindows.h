/*
 * Lets a test choose whether windows can be translucent, and ignores requests to join all
 * workspaces.
 */
#pragma once

#include "Platform/FloatingWindows.h"

namespace Testing {

class FakeFloatingWindows final : public Platform::FloatingWindows {
public:
    [[nodiscard]] bool canBeTranslucent() const override { return hasCompositor; }
    void joinAllWorkspaces(std::uintptr_t) override {}

    bool hasCompositor = true;
};

} // namespace Testing
