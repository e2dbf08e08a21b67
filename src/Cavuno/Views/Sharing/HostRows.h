#pragma once

#include "Cavuno/Views/Style/Binding.h"
#include "Cavuno/Views/Style/Fonts.h"
#include "WimbraKit/Pairing/ApprovedDevices.h"
#include "WimbraKit/Presentation/HostPermissions.h"

class QObject;
class QWidget;

// The pieces that show the host's state alike in the panel and in the main window. Each follows the model by itself,
// and takes no room while it has nothing to show. Main thread only.
namespace Cavuno {

class HostModel;

QWidget* statusLineView(const HostModel& model, Style::Font font = Style::Fonts::body);

/// The application's icon and name over the status line.
QWidget* hostHeader(const HostModel& model);

/// The heading of a group of rows in the panel.
QWidget* sectionTitle(const std::string& title);

/// What is `missing`, each with its remedy, and a link that calls `reviewAll`.
QWidget* missingPermissions(HostModel& model, const std::vector<WimbraKit::HostPermission>& missing,
                            Style::Action reviewAll);

/// The device in control, with the button that sends it away.
QWidget* controllerRow(HostModel& model);

/// The trusted devices; nothing until the stored list is read, when an empty one does not mean that there are none.
std::optional<std::vector<WimbraKit::ApprovedDevice>> knownDevices(HostModel& model);

/// A trusted device with its state, and the ways to disconnect and to forget it.
QWidget* deviceRow(HostModel& model, const WimbraKit::ApprovedDevice& device);

/// While the stored list of devices cannot be read: says so, and offers to read it again or to start it anew.
QWidget* trustListNotice(HostModel& model);

QWidget* sharedDisplayLine(const HostModel& model);

/// The last error, then the keyboard layout's notice.
QWidget* hostNotices(const HostModel& model, Style::Font font, int spacing);

/// Calls `handle` whenever the user comes back to the application, while `owner` lives.
void onApplicationActivated(QObject* owner, std::function<void()> handle);

/// Reads the permissions now, and again whenever the user comes back, while `owner` lives.
void keepPermissionsFresh(QObject* owner, HostModel& model);

} // namespace Cavuno
