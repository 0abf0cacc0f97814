// The settings file: the record's encoding and the reading and writing of its file.
#include "settings.h"

#include "filereplacement.h"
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

namespace {

void put16(char* out, std::int16_t value) {
    const auto u = static_cast<std::uint16_t>(value);
    out[0] = static_cast<char>(u & 0xff);
    out[1] = static_cast<char>(u >> 8);
}

std::int16_t get16(const char* in) {
    const auto lo = static_cast<std::uint8_t>(in[0]);
    const auto hi = static_cast<std::uint8_t>(in[1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

} // namespace

WindowSettingsBytes encodeWindowSettings(const TWindowSettings& s) {
    WindowSettingsBytes b{};
    put16(&b[0], s.Left);
    put16(&b[2], s.Top);
    put16(&b[4], s.Width);
    put16(&b[6], s.Height);
    b[8] = static_cast<char>(s.FontSize);
    b[9] = static_cast<char>(s.Maximized);
    b[10] = static_cast<char>(s.WordWrap);
    b[11] = static_cast<char>(s.Reserved);
    return b;
}

TWindowSettings decodeWindowSettings(const WindowSettingsBytes& b) {
    TWindowSettings s;
    s.Left = get16(&b[0]);
    s.Top = get16(&b[2]);
    s.Width = get16(&b[4]);
    s.Height = get16(&b[6]);
    s.FontSize = static_cast<std::uint8_t>(b[8]);
    s.Maximized = static_cast<std::uint8_t>(b[9]);
    s.WordWrap = static_cast<std::uint8_t>(b[10]);
    s.Reserved = static_cast<std::uint8_t>(b[11]);
    return s;
}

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
        throw ScrivoraError(("Cannot create file " + path).toStdString());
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
