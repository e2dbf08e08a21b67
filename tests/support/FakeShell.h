/*
 * Records what the shell is asked to open, reveal or compose, and plays a login item whose changes
 * can be made to fail.
 */
#pragma once

#include "Platform/LoginItem.h"
#include "Platform/Shell.h"

#include <stdexcept>

namespace Testing {

class FakeShell final : public Platform::Shell {
public:
    void openURL(const std::string& url) override { openedURLs.push_back(url); }
    void reveal(const std::vector<Base::Path>& files) override { revealed = files; }

    Base::Task<bool> compose(Mail mail) override {
        // Without a mail program the mail is dropped and the answer is false.
        if (hasMailProgram) {
            composed.push_back(std::move(mail));
        }
        co_return hasMailProgram;
    }

    bool hasMailProgram = true;
    std::vector<std::string> openedURLs;
    std::vector<Base::Path> revealed;
    std::vector<Mail> composed;
};

class FakeLoginItem final : public Platform::LoginItem {
public:
    [[nodiscard]] Status status() const override { return current; }
    void enable() override { change(statusOnceEnabled); }
    void disable() override { change(Status::disabled); }

    Status current = Status::disabled;
    // Set it to another status to have `enable` succeed without ending up enabled.
    Status statusOnceEnabled = Status::enabled;
    /// How many of the next changes fail.
    int failures = 0;

private:
    void change(Status next) {
        // A failing change uses up one failure and leaves `current` alone: with `failures` at 1,
        // the first `enable` throws and the second works.
        if (failures > 0) {
            --failures;
            throw std::runtime_error("read-only folder");
        }
        current = next;
    }
};

} // namespace Testing
