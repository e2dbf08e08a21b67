#pragma once

#include "Base/Bytes.h"
#include "Base/Clock.h"

#include <functional>

namespace Platform {

struct DiagnosticPayload {
    Base::Bytes json;
    Base::Date end;
};

/// What the system recorded about earlier runs of the application, such as a crash.
class DiagnosticSource {
public:
    virtual ~DiagnosticSource() = default;

    /// Offers each pending payload. One that `keep` answers false for is offered again at the next start.
    virtual void deliver(const std::function<bool(const DiagnosticPayload&)>& keep) = 0;
};

} // namespace Platform
