// File names as the system holds them (bytes) and as the program holds them (a QString).
//
// A name on Linux is any run of bytes; names from DOS archives often carry code page 437
// bytes that are not UTF-8 (`NFO\x8e.TXT`). Qt decodes names as UTF-8 and turns such bytes
// into U+FFFD, after which the file can no longer be named. Here each byte that is not part
// of valid UTF-8 becomes a lone low surrogate U+DC80..U+DCFF instead, which no decoded text
// ever holds, so the QString gives back the very bytes it came from.
#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>

// The bytes as a path: valid UTF-8 decoded, every other byte kept as its escape.
QString pathFromNative(const QByteArray& bytes);
// The path's bytes: escapes become their bytes again, the rest is UTF-8.
QByteArray nativePath(const QString& path);
// The same bytes as the name the file functions take.
std::filesystem::path nativeName(const QString& path);
// The path as Qt shows it (escapes as U+FFFD), for messages and titles.
QString displayPath(const QString& path);
// Whether something exists at the path (following symbolic links).
bool pathExists(const QString& path);

// A path chosen in Qt's file dialogs, which list undecodable names with U+FFFD in place of
// their bytes: each part of the path that does not exist as shown is matched against its
// folder's entries as Qt shows them, and the one entry that shows so takes its place. Empty
// when several entries of a folder show alike, so that none is taken for another.
std::optional<QString> pathFromDialog(const QString& chosen);
