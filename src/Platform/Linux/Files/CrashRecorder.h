#pragma once

#include "Platform/DiagnosticSource.h"
#include "Platform/Folders.h"

namespace Platform {

/// Writes a record when the process dies of a fault, and delivers it as a diagnostic payload at the next start.
class CrashRecorder final : public DiagnosticSource {
public:
    explicit CrashRecorder(const Folders& folders);

    /// Catches the fatal signals for the rest of the process's life. The process still dies of them afterwards.
    void install(std::string_view applicationVersion) const;

    void deliver(const std::function<bool(const DiagnosticPayload&)>& keep) override;

private:
    Base::Path folder_;
};

} // namespace Platform
