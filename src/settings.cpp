// The settings file: where it lives, and the reading and writing of its record.
#include "settings.h"

#include "filereplacement.h"
#include "messagetexts.h"
#include "nativepath.h"
#include "scrivoraerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

QString ProgramFolder;
TWindowSettings WindowSettings;

QString programFolderOf(const QString& executablePath) {
    return executablePath.left(executablePath.lastIndexOf(QLatin1Char('/')) + 1);
}

bool folderRefusesNewFiles(const QString& folder) {
    // Asked of the system rather than tried: a probe file would leave traces in the folder.
    // The effective user decides, as for the write itself.
    // The trailing separator makes a path that names a file fail as such (ENOTDIR).
    const QByteArray path = QFile::encodeName(folder) + '/';
    if (::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

QString userSettingsFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Scrivora/Scrivora.cfg");
}

QString settingsFilePath() {
    const QString besideProgram = ProgramFolder + QStringLiteral("Scrivora.cfg");
    if (!folderRefusesNewFiles(ProgramFolder) ||
        QFile(besideProgram).open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return besideProgram;
    return userSettingsFilePath();
}

std::optional<WindowSettingsBytes> readSettingsFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return std::nullopt;
    WindowSettingsBytes bytes{};
    if (file.read(bytes.data(), WindowSettingsSize) != WindowSettingsSize)
        return std::nullopt;
    return bytes;
}

void writeSettingsFile(const QString& path, const WindowSettingsBytes& bytes) {
    // The per-user folder may not be there yet; a failure shows as the file's own.
    QDir().mkpath(QFileInfo(path).path());
    FileReplacement file(nativeName(path), WindowSettingsSize);
    if (!file.isOpen() || !file.write(bytes.data(), WindowSettingsSize) || !file.commit())
        throw ScrivoraError(messagetexts::cannotCreateFile(path.toStdString()));
}

bool loadSettingsFile() {
    ProgramFolder = programFolderOf(QCoreApplication::applicationFilePath());
    WindowSettings = {}; // the run starts with a zero record; the load fills all of it or none
    const std::optional<WindowSettingsBytes> bytes = readSettingsFile(settingsFilePath());
    if (!bytes)
        return false;
    WindowSettings = decodeWindowSettings(*bytes);
    return true;
}

void saveSettingsFile() {
    writeSettingsFile(settingsFilePath(), encodeWindowSettings(WindowSettings));
}
