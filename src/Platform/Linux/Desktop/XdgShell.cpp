/*
 * Hands links, files and mail to the user's own programs. Links and the fallback for showing files
 * go through a detached start that is not followed further, so a failure there is only logged.
 * Showing files and composing mail go on after the call has returned to the event loop, through
 * objects that delete themselves when they are done.
 */
#include "Platform/Linux/Desktop/XdgShell.h"

#include "Base/Future.h"
#include "Base/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QTimer>
#include <QUrl>

namespace Platform {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "shell"};

// xdg-email reports a missing mail program at once, but with some programs it stays until the message is closed.
constexpr auto mailFailureWindow = 3s;

QStringList toList(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts) {
        list.append(QString::fromStdString(text));
    }
    return list;
}

void open(const std::string& target) {
    try {
        startProgram("xdg-open", {target});
    } catch (const std::exception& failure) {
        logger.error("{}", failure.what());
    }
}

} // namespace

void startProgram(const Base::Path& program, const std::vector<std::string>& arguments) {
    // The arguments pass through no shell, so spaces and quotes in them need no escaping.
    if (!QProcess::startDetached(QString::fromStdString(program), toList(arguments))) {
        throw std::runtime_error(program.string() + " could not be started");
    }
}

void XdgShell::openURL(const std::string& url) {
    open(url);
}

void XdgShell::reveal(const std::vector<Base::Path>& files) {
    if (files.empty()) {
        return;
    }
    QStringList urls;
    for (const Base::Path& file : files) {
        urls.append(QUrl::fromLocalFile(QString::fromStdString(file)).toString(QUrl::FullyEncoded));
    }
    const QString service = "org.freedesktop.FileManager1";
    QDBusMessage call = QDBusMessage::createMethodCall(service, "/org/freedesktop/FileManager1", service, "ShowItems");
    call.setArguments({urls, QString("")});

    // A file manager without that interface can still open the folder.
    auto* reply = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    // Only the first file's folder is opened, even if the others lie elsewhere.
    const auto finish = [reply, folder = files.front().parent_path()] {
        if (reply->isError()) {
            open(folder);
        }
        reply->deleteLater();
    };
    // The call may have failed already, as it does without a session bus.
    if (reply->isFinished()) {
        finish();
    } else {
        QObject::connect(reply, &QDBusPendingCallWatcher::finished, finish);
    }
}

Base::Task<bool> XdgShell::compose(Mail mail) {
    std::vector<std::string> arguments{"--utf8", "--subject", mail.subject};
    for (const Base::Path& file : mail.attachments) {
        arguments.insert(arguments.end(), {"--attach", file});
    }
    // The address is a bare argument after the options; without one, the message opens
    // unaddressed.
    if (!mail.recipient.empty()) {
        arguments.push_back(mail.recipient);
    }

    const Base::Future<bool> hasOpened;
    const auto process = new QProcess; // Deletes itself when the program has ended.
    const auto finish = [process, hasOpened](bool succeeded) {
        hasOpened.resolve(succeeded);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, [finish](int status) { finish(status == 0); });
    // A program that cannot be started never emits `finished`, so this is what answers and cleans
    // up then.
    QObject::connect(process, &QProcess::errorOccurred, [finish] { finish(false); });
    // An exit with status 3 after 200 ms has answered false by now; a program still running at 3 s
    // counts as opened. With the process as its context, the timer is dropped once the process is
    // deleted.
    QTimer::singleShot(mailFailureWindow, process, [hasOpened] { hasOpened.resolve(true); });
    // Started last, because a failure can be reported from within this call, when the handlers
    // must already be connected.
    process->start("xdg-email", toList(arguments));
    return hasOpened.value();
}

} // namespace Platform
