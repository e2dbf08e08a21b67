#include "Platform/Linux/Screen/X11DisplayAwake.h"

#include "Platform/Linux/X11/XConnection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUuid>

#include <xcb/screensaver.h>

namespace Platform {
namespace {

/// Desktops end an inhibition when its connection closes, which spares us waiting for a cookie that may never come.
Base::Hold inhibitDesktopScreenSaver(const std::string& busAddress, std::string_view reason) {
    const QString name = QUuid::createUuid().toString();
    const QDBusConnection bus = busAddress.empty()
                                    ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                    : QDBusConnection::connectToBus(QString::fromStdString(busAddress), name);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                       "org.freedesktop.ScreenSaver", "Inhibit");
    call.setArguments({QString("Cavuno"), QString::fromUtf8(reason.data(), std::ssize(reason))});
    call.setAutoStartService(false);
    bus.send(call);
    return Base::Hold([name] { QDBusConnection::disconnectFromBus(name); });
}

} // namespace

Base::Hold X11DisplayAwake::hold(std::string_view reason) {
    auto x = std::make_unique<XConnection>(displayName_);
    if (!x->extension(xcb_screensaver_id) || !x->succeeded(xcb_screensaver_suspend_checked(x->get(), true))) {
        throw std::runtime_error("the X server cannot suspend its screen saver");
    }
    return Base::Hold([x = std::move(x), inhibition = inhibitDesktopScreenSaver(busAddress_, reason)] {});
}

} // namespace Platform
