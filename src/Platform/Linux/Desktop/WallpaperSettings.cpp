/*
 * Finds the picture file behind the desktop's wallpaper. The desktop's name selects a family,
 * whose setting is read either through the `gsettings` tool or straight from Plasma's
 * configuration file. The setting may name a picture, a list or a package, and is then resolved to
 * one existing file. Whatever fails on the way becomes an empty text and in the end no picture.
 */
#include "Platform/Linux/Desktop/WallpaperSettings.h"

#include "Base/Text.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <QXmlStreamReader>

namespace Platform {
namespace {

constexpr int settingTimeoutMilliseconds = 3000;

enum class Family { gnome, cinnamon, plasma, other };

Family familyOf(std::string_view desktop) {
    // The first name that is known decides: `ubuntu:GNOME` passes over `ubuntu` and gives `gnome`.
    for (const std::string_view name : Base::split(desktop, ':')) {
        if (name == "GNOME" || name == "Unity" || name == "Pantheon") {
            return Family::gnome;
        }
        if (name == "X-Cinnamon") {
            return Family::cinnamon;
        }
        if (name == "KDE") {
            return Family::plasma;
        }
    }
    return Family::other;
}

/// A text setting, or the empty text.
QString gsetting(const Base::Path& configuration, const QString& schema, const QString& key) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Makes the tool look up the settings below the given folder, not below the one this process
    // inherited.
    environment.insert("XDG_CONFIG_HOME", QFile::decodeName(configuration.c_str()));
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start("gsettings", {"get", schema, key});
    // Also false when the tool cannot be started. The caller is blocked meanwhile, for up to three
    // seconds a setting, and `gnomePicture` asks for as many as four.
    if (!tool.waitForFinished(settingTimeoutMilliseconds) || tool.exitCode() != 0) {
        return {};
    }
    const QString quoted = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    // Takes off the quotes around the value: `'none'` becomes `none`. The size is checked because
    // `chopped` must not be asked for more characters than `mid` has left.
    return quoted.mid(1).chopped(quoted.size() > 1 ? 1 : 0);
}

QString gnomePicture(const Base::Path& configuration, const QString& vendor) {
    const QString background = "org." + vendor + ".desktop.background";
    if (gsetting(configuration, background, "picture-options") == "none") {
        return {};
    }
    if (gsetting(configuration, "org." + vendor + ".desktop.interface", "color-scheme") == "prefer-dark") {
        // Without a dark picture the ordinary one is used.
        if (const QString dark = gsetting(configuration, background, "picture-uri-dark"); !dark.isEmpty()) {
            return dark;
        }
    }
    return gsetting(configuration, background, "picture-uri");
}

QString plasmaPicture(const Base::Path& store) {
    QFile file(store);
    bool isInImageGroup = false;
    for (const QByteArray& line : (file.open(QFile::ReadOnly) ? file.readAll() : QByteArray()).split('\n')) {
        if (line.startsWith('[')) {
            // Only the end is compared, because the groups before it differ with each desktop and
            // screen. Any other header ends the group, so an `Image` key elsewhere is not taken.
            isInImageGroup = line.endsWith("[Wallpaper][org.kde.image][General]");
        } else if (isInImageGroup && line.startsWith("Image=")) {
            return QString::fromUtf8(line.mid(line.indexOf('=') + 1));
        }
    }
    return {};
}

/// A slide show, or a list of one picture's sizes, stands for the first picture that it names.
QString firstPictureOfList(const QString& path) {
    QFile file(path);
    if (!file.open(QFile::ReadOnly)) {
        return {};
    }
    for (QXmlStreamReader xml(&file); !xml.atEnd();) {
        // The slash tells a path from the other texts in the list, such as durations. Malformed
        // XML ends the loop as the end of the file does.
        if (xml.readNext() == QXmlStreamReader::Characters && xml.text().trimmed().startsWith('/')) {
            return xml.text().trimmed().toString();
        }
    }
    return {};
}

/// A package holds one picture in several sizes.
QString firstPictureOfPackage(const QString& path) {
    const QFileInfoList sizes = QDir(path + "/contents/images").entryInfoList(QDir::Files, QDir::Name);
    // Sorted by name, so the choice is the same each time, though not necessarily the largest
    // size.
    return sizes.isEmpty() ? QString() : sizes.first().filePath();
}

std::optional<Base::Path> pictureFile(const QString& setting) {
    QString path = setting.startsWith('/') ? setting : QUrl(setting).toLocalFile();
    if (path.endsWith(".xml")) {
        path = firstPictureOfList(path);
    } else if (!path.isEmpty() && QFileInfo(path).isDir()) {
        path = firstPictureOfPackage(path);
    }
    return QFileInfo(path).isFile() ? std::optional<Base::Path>(QFile::encodeName(path).toStdString()) : std::nullopt;
}

} // namespace

std::optional<Base::Path> WallpaperSettings::picture() const {
    switch (familyOf(desktop)) {
    case Family::gnome: return pictureFile(gnomePicture(configuration, "gnome"));
    case Family::cinnamon: return pictureFile(gnomePicture(configuration, "cinnamon"));
    // `store` has a value here because it judges the same desktop name; its Plasma case must keep
    // returning one.
    case Family::plasma: return pictureFile(plasmaPicture(*store()));
    case Family::other: break;
    }
    return std::nullopt;
}

std::optional<Base::Path> WallpaperSettings::store() const {
    switch (familyOf(desktop)) {
    case Family::gnome:
    case Family::cinnamon: return configuration / "dconf" / "user";
    case Family::plasma: return configuration / "plasma-org.kde.plasma.desktop-appletsrc";
    case Family::other: break;
    }
    return std::nullopt;
}

} // namespace Platform
