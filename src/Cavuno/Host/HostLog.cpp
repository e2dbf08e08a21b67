/*
 * Writes each event as one dated line, a session's led by its short ID.
 */
#include "Cavuno/Host/HostLog.h"

#include "Cavuno/Host/Session.h"

namespace Cavuno {

void HostLog::writeLine(std::string_view line) {
    file_.write(Base::asOneLine(line), clock_.date());
}

void HostLog::writeLine(const Session& session, std::string_view event) {
    // The event is an argument, so braces in it are not read as a format.
    write("{}: {}", session.shortID(), event);
}

} // namespace Cavuno
