#include "Platform/Linux/Desktop/DBusNotifications.h"

#include "Base/Log.h"
#include "Base/UUID.h"
#include "Platform/Folders.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace Platform {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "session"};

} // namespace

DBusNotifications::DBusNotifications(std::string busAddress)
    : busAddress_(std::move(busAddress)), connectionName_(Base::UUID::random().text()) {}

DBusNotifications::~DBusNotifications() {
    if (hasConnected_) {
        QDBusConnection::disconnectFromBus(QString::fromStdString(connectionName_));
    }
}

void DBusNotifications::post(const std::string& title) {
    // Qt hands out the open connection of that name again. It stays open because some desktops withdraw a notice when
    // its sender leaves the bus.
    const QString name = QString::fromStdString(connectionName_);
    const QDBusConnection bus = busAddress_.empty()
                                    ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                    : QDBusConnection::connectToBus(QString::fromStdString(busAddress_), name);
    hasConnected_ = true;

    const QString service = "org.freedesktop.Notifications";
    const QString application = QString::fromStdString(std::string(bundleIdentifier));
    const uint replacesNothing = 0;
    const QStringList noActions;
    const QVariantMap hints{{"desktop-entry", application}, {"suppress-sound", true}};
    const int defaultTimeout = -1;

    // The title goes into the summary, which unlike the body is never read as markup.
    QDBusMessage call = QDBusMessage::createMethodCall(service, "/org/freedesktop/Notifications", service, "Notify");
    call.setArguments({QString("Cavuno"), replacesNothing, application, QString::fromStdString(title), QString(""),
                       noActions, hints, defaultTimeout});
    if (!bus.send(call)) {
        logger.notice("No session bus to post a notification on");
    }
}

} // namespace Platform
