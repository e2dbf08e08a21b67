#pragma once

#include "Cavuno/Viewer/ClientModel.h"

#include <QObject>

class QWidget;

namespace Cavuno {

class HostModel;

/// The root of the viewer role, through which its windows reach the client model. The application has one for its whole
/// life. Main thread only.
class Viewer {
public:
    /// What the viewer shares with the host role: one identity serves both.
    struct LocalHost {
        Base::UUID deviceID;
        /// Absent until the node is bound.
        std::function<std::optional<std::string>()> nodeID;
        std::function<Base::Task<std::shared_ptr<GlissarkNet::Node>>()> node;
    };

    /// `regular` while a viewer window is open. It is state only: this desktop has no dock to tell.
    enum class ActivationPolicy { accessory, regular };

    Viewer(HostModel& host, ClientEnvironment environment);
    Viewer(LocalHost host, ClientEnvironment environment);
    ~Viewer();

    /// Made on first use.
    [[nodiscard]] ClientModel& model();

    /// Reads a pasted pairing link. Throws a `ConnectError` for anything else, and for this computer's own.
    [[nodiscard]] PendingInvite invite(std::string_view text) const;

    /// The unpaired computers on the local network, without this one.
    [[nodiscard]] std::vector<DiscoveredHost> nearbyHosts();

    // These three never make the model. The first two are observable reads.

    [[nodiscard]] std::shared_ptr<ClientSession> currentSession() const;
    /// The current session if it is with that computer, else null.
    [[nodiscard]] std::shared_ptr<ClientSession> session(const std::optional<Base::UUID>& hostID) const;
    /// Stops and forgets the current session if it is with that computer.
    void close(const Base::UUID& hostID);

    /// An observable read.
    [[nodiscard]] ActivationPolicy activationPolicy() const;

private:
    friend class ViewerWindowTracker;

    [[nodiscard]] bool isThisComputer(const WimbraKit::HostPin& pin) const;

    LocalHost host_;
    ClientEnvironment environment_;
    Base::Observed<std::shared_ptr<ClientModel>> made_;
    Base::Observed<int> windowCount_;
};

/// Counts a window among the viewer's while it is open and `inDock`. The window owns it.
class ViewerWindowTracker : public QObject {
public:
    ViewerWindowTracker(QWidget& window, Viewer& viewer, bool inDock);
    ~ViewerWindowTracker() override;

    void setInDock(bool inDock);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update(bool isOpen, bool inDock);

    Viewer& viewer_;
    bool isOpen_ = false;
    bool inDock_ = false;
};

} // namespace Cavuno
