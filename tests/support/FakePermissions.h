/*
 * Keeps the granted kinds in a set that the test may edit, and answers each request with what the
 * test prepared.
 */
#pragma once

#include "Platform/Permissions.h"

#include <set>

namespace Testing {

class FakePermissions final : public Platform::Permissions {
public:
    [[nodiscard]] bool isGranted(Kind kind) override { return granted.contains(kind); }

    [[nodiscard]] std::optional<bool> request(Kind kind) override {
        ++requests;
        // A refusal or a missing prompt leaves `granted` as it was, so a kind already in it stays
        // granted.
        if (promptAnswer.value_or(false)) {
            granted.insert(kind);
        }
        return promptAnswer;
    }

    std::set<Kind> granted{Kind::screenRecording, Kind::inputControl};
    /// Nothing stands for a system without a prompt.
    std::optional<bool> promptAnswer;
    int requests = 0;
};

} // namespace Testing
