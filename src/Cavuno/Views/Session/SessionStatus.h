#pragma once

#include "Cavuno/Views/Style/Binding.h"

#include <memory>

namespace Cavuno {

class ClientSession;

/// The card in the middle of a session window: progress, the code to compare, or why the session ended. Hidden while
/// video streams. Main thread only.
class SessionStatus : public Style::Stack {
public:
    /// `close` closes the window.
    SessionStatus(std::shared_ptr<ClientSession> session, Style::Action close);
};

} // namespace Cavuno
