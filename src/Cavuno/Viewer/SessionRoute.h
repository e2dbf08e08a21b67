#pragma once

#include "GlissarkNet/MessageChannel.h"
#include "WimbraKit/Session/Transport.h"

namespace Cavuno {

/// A session's route together with the path that its connection took. `remote` is the internet by an unknown path.
enum class SessionRoute { local, direct, relay, remote };

[[nodiscard]] std::optional<SessionRoute> sessionRoute(std::optional<WimbraKit::Transport> transport,
                                                       std::optional<GlissarkNet::PathKind> path);

/// The enumerator's name, for logs.
[[nodiscard]] std::string_view name(SessionRoute route);

} // namespace Cavuno
