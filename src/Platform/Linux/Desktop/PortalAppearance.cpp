/*
 * Keeps the appearance preferences in step with the desktop's settings portal over a bus
 * connection of its own. One read is sent at the start and another after settings change; the
 * replies arrive through Qt's event loop and replace the observed value as a whole. Until a usable
 * reply comes, the value stays as it was.
 */
#include "Platform/Linux/Desktop/PortalAppearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>

namespace Platform {
namespace {

constexpr QLatin1String service("org.freedesktop.portal.Desktop");
constexpr QLatin1String path("/org/freedesktop/portal/desktop");
constexpr QLatin1String settingsInterface("org.freedesktop.portal.Settings");
constexpr QLatin1String appearanceGroup("org.freedesktop.appearance");
constexpr QLatin1String interfaceGroup("org.gnome.desktop.interface");

using Settings = QMap<QString, QVariantMap>;

AppearancePreferences preferencesIn(const Settings& settings) {
    // The order gives the portal's numbers: 0, 1 and 2. A missing setting reads as 0, and a number
    // beyond these also counts as no preference.
    enum ColorScheme { noPreference, dark, light };

    const QVariantMap appearance = settings.value(appearanceGroup);
    const int scheme = appearance.value(QStringLiteral("color-scheme")).toInt();
    // Animations count as on when the desktop does not report this setting; otherwise its absence
    // would read as reduced motion.
    const bool animates = settings.value(interfaceGroup).value(QStringLiteral("enable-animations"), true).toBool();
    return {.prefersDark = scheme == dark || scheme == light ? std::optional(scheme == dark) : std::nullopt,
            .increasesContrast = appearance.value(QStringLiteral("contrast")).toInt() == 1,
            .reducesMotion = !animates || appearance.value(QStringLiteral("reduced-motion")).toInt() == 1};
}

} // namespace

// Declaration order matters here: `name_` is needed to open `bus_`. The object's address in the
// name keeps the connections of two living subscriptions apart.
class PortalAppearance::Subscription : public QObject {
public:
    Subscription(const std::string& busAddress, Base::Observed<AppearancePreferences>& preferences)
        : name_(QString::asprintf("appearance-%p", static_cast<void*>(this))),
          bus_(busAddress.empty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)
                                  : QDBusConnection::connectToBus(QString::fromStdString(busAddress), name_)),
          preferences_(preferences) {
        // A change of theme signals many settings; the timer makes one read of them.
        settled_.setSingleShot(true);
        connect(&settled_, &QTimer::timeout, this, [this] { read(); });
        // The signal's arguments are dropped and it merely starts the timer. With no interval set,
        // that fires once the events already waiting are handled, and starting it again before
        // then adds no second read.
        bus_.connect(service, path, settingsInterface, QStringLiteral("SettingChanged"), &settled_, SLOT(start()));
        read();
    }

    ~Subscription() override { QDBusConnection::disconnectFromBus(name_); }

private:
    void read() {
        if (!bus_.isConnected()) {
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, settingsInterface, QStringLiteral("ReadAll"));
        call << QStringList{appearanceGroup, interfaceGroup};
        // As a child of this object the watcher goes with it, so a late reply cannot reach a
        // subscription that is gone.
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            const QDBusMessage reply = watcher->reply();
            // An error or a reply of another shape leaves the last known preferences in place.
            if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("a{sa{sv}}")) {
                preferences_ = preferencesIn(qdbus_cast<Settings>(reply.arguments().first()));
            }
        });
    }

    QString name_;
    QDBusConnection bus_;
    Base::Observed<AppearancePreferences>& preferences_;
    QTimer settled_;
};

// The subscription writes to `preferences_` by reference, so that member must stay declared first
// and thus be destroyed last.
PortalAppearance::PortalAppearance(const std::string& busAddress)
    : subscription_(std::make_unique<Subscription>(busAddress, preferences_)) {}

PortalAppearance::~PortalAppearance() = default;

} // namespace Platform
