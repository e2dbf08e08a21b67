#pragma once

#include "Base/Files.h"
#include "Base/Task.h"

namespace Platform {

/// Hands things to the user's other programs. Main thread only.
class Shell {
public:
    struct Mail {
        /// Empty to leave the choice to the user.
        std::string recipient;
        std::string subject;
        std::vector<Base::Path> attachments;
    };

    virtual ~Shell() = default;

    /// Opens a link in the program that the user chose for its scheme. Callers decide which schemes are safe.
    virtual void openURL(const std::string& url) = 0;

    /// Shows the files, selected, in the file manager.
    virtual void reveal(const std::vector<Base::Path>& files) = 0;

    /// Opens a new message in the mail program; false when there is none that takes it.
    virtual Base::Task<bool> compose(Mail mail) = 0;
};

} // namespace Platform
