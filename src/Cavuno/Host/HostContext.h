#pragma once

#include "Cavuno/Host/HostControl.h"
#include "Cavuno/Host/HostLog.h"
#include "Cavuno/Host/HostServices.h"
#include "Cavuno/Host/HostState.h"
#include "Cavuno/Host/SessionList.h"
#include "Cavuno/Host/TrustListRepair.h"

namespace Cavuno {

/// What all collaborators of the host model have in common. The model owns them all, on the main thread.
struct HostContext {
    const HostServices& services;
    HostState& state;
    HostControl& control;
    SessionList& sessions;
    HostLog& log;
    /// Every change to the stored list of approved devices goes by way of it.
    TrustListRepair& trustList;
};

} // namespace Cavuno
