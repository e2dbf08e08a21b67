/*
 * Notes the title of each posted notification, in order, for the test to read.
 */
#pragma once

#include "Platform/UserNotifications.h"

#include <vector>

namespace Testing {

class FakeUserNotifications final : public Platform::UserNotifications {
public:
    void post(const std::string& title) override { titles.push_back(title); }

    std::vector<std::string> titles;
};

} // namespace Testing
