#include "Platform/Linux/Desktop/PortalAppearance.h"
#include "support/Await.h"
#include "support/TestBus.h"
#include "support/Views/ViewStage.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

namespace Platform {
namespace {

/// The desktop's settings portal, on a bus of the test's own.
class SettingsPortal : public QDBusVirtualObject {
public:
    explicit SettingsPortal(const std::string& address)
        : bus_(QDBusConnection::connectToBus(QString::fromStdString(address), "portal")) {
        // QtDBus can put the nested map into a reply only once its type is registered. The object
        // is registered before the service name, so whoever sees the name finds the object behind
        // it.
        qDBusRegisterMetaType<Settings>();
        bus_.registerVirtualObject(path, this);
        bus_.registerService("org.freedesktop.portal.Desktop");
    }
    ~SettingsPortal() override { QDBusConnection::disconnectFromBus("portal"); }

    void set(const QString& group, const QString& key, const QVariant& value) {
        // Stored before it is announced, so a ReadAll prompted by the signal already finds the new
        // value.
        settings_[group][key] = value;
        bus_.send(QDBusMessage::createSignal(path, "org.freedesktop.portal.Settings", "SettingChanged")
                  << group << key << QVariant::fromValue(QDBusVariant(value)));
    }

    [[nodiscard]] QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override {
        // Returning false leaves other calls to QtDBus as unhandled.
        return call.member() == "ReadAll" && bus.send(call.createReply(QVariant::fromValue(settings_)));
    }

private:
    using Settings = QMap<QString, QVariantMap>;
    static constexpr const char* path = "/org/freedesktop/portal/desktop";

    QDBusConnection bus_;
    Settings settings_;
};

TEST(PortalAppearance, ReadsTheDesktopsSettingsAndFollowsTheirChanges) {
    Testing::ManualExecutor executor;
    Testing::ViewStage stage(executor);
    const Testing::TestBus bus;
    SettingsPortal portal(bus.address());
    // Set before the reader exists, so its signal has passed and only ReadAll can deliver the
    // value.
    portal.set("org.freedesktop.appearance", "color-scheme", 1u);

    const PortalAppearance appearance(bus.address());
    const auto becomes = [&](AppearancePreferences expected) {
        return Testing::eventually([&] {
            stage.settle();
            return appearance.preferences() == expected;
        });
    };
    EXPECT_TRUE(becomes({.prefersDark = true}));

    // Zero must clear the dark preference, which the whole-value comparison below also checks.
    // Animations switched off mean reduced motion, so that value is inverted.
    portal.set("org.freedesktop.appearance", "color-scheme", 0u);
    portal.set("org.freedesktop.appearance", "contrast", 1u);
    portal.set("org.gnome.desktop.interface", "enable-animations", false);
    EXPECT_TRUE(becomes({.increasesContrast = true, .reducesMotion = true}));

    // A bus that cannot be reached yields the default preferences instead of an error.
    EXPECT_EQ(PortalAppearance("unix:path=/nonexistent").preferences(), AppearancePreferences{});
}

} // namespace
} // namespace Platform
