// Stand-in: plain QFile reads and QSaveFile writes; the real loader reads in blocks.
#include "documentfile.h"

#include "scrivoraerror.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

Document loadDocument(const QString& path) {
    QFileInfo info(path);
    QFile f(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        throw ScrivoraError(("Cannot open file " + path).toStdString());
    const QByteArray all = f.readAll();
    auto bytes = std::make_unique<char[]>(std::size_t(all.size()) + 1);
    std::memcpy(bytes.get(), all.constData(), std::size_t(all.size()));
    return Document(std::move(bytes), all.size());
}

void saveDocument(const Document& document, const QString& path) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw ScrivoraError(("Cannot create file " + path).toStdString());
    const std::string bytes = document.bytes();
    if (f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !f.commit())
        throw ScrivoraError("Failed to Save Stream");
}
