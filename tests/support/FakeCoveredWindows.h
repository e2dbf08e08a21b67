/*
 * Tells whether a window is covered by looking it up in an observable set that a test edits.
 */
#pragma once

#include "Base/Observed.h"
#include "Platform/CoveredWindows.h"

#include <set>

namespace Testing {

class FakeCoveredWindows final : public Platform::CoveredWindows {
public:
    [[nodiscard]] bool isCovered(std::uintptr_t window) const override { return covered->contains(window); }

    Base::Observed<std::set<std::uintptr_t>> covered;
};

} // namespace Testing
