// The escape is the one Python's file system encoding uses for the same problem: a byte b
// that does not decode becomes U+DC00 + b (only bytes from 0x80 can fail, so U+DC80..U+DCFF).
#include "nativepath.h"

#include <QStringDecoder>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `s` (with `left` bytes there), or 0 when the first
// byte starts none: no overlong forms, no surrogates, nothing beyond U+10FFFF.
int sequenceLength(const unsigned char* s, qsizetype left) {
    const unsigned char c = s[0];
    if (c < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left < length || s[1] < low || s[1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (!continuation(s[i]))
            return 0;
    return length;
}

// Valid UTF-8 as a string. Unlike QString::fromUtf8, which drops a byte order mark at the
// start, every character is kept: a name may begin with one (or have one right after a byte
// that is escaped), and without it the name would be another file's.
QString decodeRun(const char* bytes, qsizetype size) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes, size));
}

bool isEscape(const QString& path, qsizetype i) {
    const char16_t c = path[i].unicode();
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF &&
           (i == 0 || !path[i - 1].isHighSurrogate());
}

} // namespace

QString pathFromNative(const QByteArray& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    QString path;
    path.reserve(bytes.size());
    qsizetype run = 0; // the start of the valid run not yet decoded
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = sequenceLength(s + i, bytes.size() - i);
        if (length > 0) {
            i += length;
            continue;
        }
        path += decodeRun(bytes.constData() + run, i - run);
        path += QChar(char16_t(kEscapeBase + s[i]));
        run = ++i;
    }
    path += decodeRun(bytes.constData() + run, bytes.size() - run);
    return path;
}

QByteArray nativePath(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype run = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isEscape(path, i))
            continue;
        bytes += QStringView(path).mid(run, i - run).toUtf8();
        bytes += char(path[i].unicode() - kEscapeBase);
        run = i + 1;
    }
    bytes += QStringView(path).mid(run).toUtf8();
    return bytes;
}

std::filesystem::path nativeName(const QString& path) {
    return nativePath(path).toStdString();
}

QString displayPath(const QString& path) {
    return QString::fromUtf8(nativePath(path));
}

bool pathExists(const QString& path) {
    struct stat st {};
    const QByteArray name = nativePath(path);
    return !name.isEmpty() && ::stat(name.constData(), &st) == 0;
}

std::optional<QString> pathFromDialog(const QString& chosen) {
    if (!chosen.contains(QChar::ReplacementCharacter) || pathExists(chosen))
        return chosen;
    const QStringList parts = chosen.split(QLatin1Char('/'));
    QString path;
    for (qsizetype n = 0; n < parts.size(); ++n) {
        QString part = parts[n];
        const QString folder = n == 0 ? QString() : path;
        const QString here = n == 0 ? part : folder + QLatin1Char('/') + part;
        struct stat st {};
        if (part.contains(QChar::ReplacementCharacter) &&
            ::lstat(nativePath(here).constData(), &st) != 0) {
            DIR* dir =
                ::opendir(folder.isEmpty() ? (n == 0 ? "." : "/") : nativePath(folder).constData());
            QString found;
            int matches = 0;
            while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
                const QByteArray name(entry->d_name);
                if (QString::fromUtf8(name) == part) {
                    found = pathFromNative(name);
                    ++matches;
                }
            }
            if (dir)
                ::closedir(dir);
            if (matches > 1)
                return std::nullopt;
            if (matches == 1)
                part = found;
        }
        path = n == 0 ? part : path + QLatin1Char('/') + part;
    }
    return path;
}
