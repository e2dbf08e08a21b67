#pragma once

#include "Platform/Shell.h"

namespace Platform {

/// The user's programs, through xdg-utils and the file manager's D-Bus interface. Needs Qt's event loop.
class XdgShell final : public Shell {
public:
    void openURL(const std::string& url) override;
    void reveal(const std::vector<Base::Path>& files) override;
    Base::Task<bool> compose(Mail mail) override;
};

/// Starts a program that lives on without us, by its argument list. Throws when it cannot be started.
void startProgram(const Base::Path& program, const std::vector<std::string>& arguments);

} // namespace Platform
