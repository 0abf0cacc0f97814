/*
 * Chooses how DOS glyphs are drawn at a given pixel size. The font from glyphpainter is always
 * set. When no font family named "Dos Chars" is installed, a VGA bitmap console font is searched
 * for under the standard data folders and the kbd folders. If one is found, it is paired with an
 * integer scale that brings it near the requested height.
 */
#include "dosface.h"

#include "glyphpainter.h"

#include <QDir>
#include <QFontDatabase>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace dosface {

// Each standard data location gives two candidates, then two fixed kbd folders follow; the order
// of the list is the order of the search.
QStringList consoleFontFolders() {
    QStringList folders;
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QStringLiteral("/consolefonts")
                << data + QStringLiteral("/kbd/consolefonts");
    folders << QStringLiteral("/usr/lib/kbd/consolefonts")
            << QStringLiteral("/lib/kbd/consolefonts");
    return folders;
}

std::shared_ptr<const psffont::BitmapFont> loadVgaFont(const QStringList& folders) {
    // Debian names the file .psf.gz; kbd elsewhere .psfu.gz (same font, with its Unicode table).
    static const char* const names[] = {"default8x16.psf.gz", "default8x16.psfu.gz",
                                        "default8x16.psf", "default8x16.psfu"};
    // Folders are tried in order and the names in order within each, so the first usable file
    // found wins.
    for (const QString& folder : folders) {
        for (const char* name : names) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(name));
            if (!QFileInfo(path).isFile())
                continue;
            std::optional<psffont::BitmapFont> font =
                psffont::load(QFile::encodeName(path).toStdString());
            // A font with fewer than 256 glyphs cannot give every byte a glyph, so it is skipped
            // and the search goes on.
            if (font && font->glyphCount >= 256)
                return std::make_shared<const psffont::BitmapFont>(std::move(*font));
        }
    }
    return nullptr;
}

Face choose(int pixelSize, const QStringList& folders) {
    Face face;
    face.font = glyphpainter::dosFont(pixelSize);
    // An installed Dos Chars family makes the bitmap unnecessary; face.bitmap then stays empty.
    if (QFontDatabase::families().contains(QStringLiteral("Dos Chars"), Qt::CaseInsensitive))
        return face;
    face.bitmap = loadVgaFont(folders);
    if (face.bitmap)
        face.scale = std::max(1, int(std::lround(double(pixelSize) / face.bitmap->height)));
    return face;
}

} // namespace dosface
