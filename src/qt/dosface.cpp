/*
 * Builds the editor's outline font and picks the face drawn with. The outline font's substitutes
 * are registered once, on the first dosFont call. An installed "Dos Chars" is used as it is.
 * Otherwise the VGA bitmap is taken from the first console-font folder that holds one, scaled by a
 * whole number, and the outline font alone remains when no bitmap is found.
 */
#include "dosface.h"

#include <QDir>
#include <QFontDatabase>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace dosface {

QFont dosFont(int pixelSize) {
    // Registered once, before the first match: where "Dos Chars" is not installed, font
    // matching tries monospace fonts that carry the DOS glyphs.
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("Dos Chars"),
                                   {QStringLiteral("DejaVu Sans Mono"),
                                    QStringLiteral("Liberation Mono"),
                                    QStringLiteral("Noto Sans Mono"), QStringLiteral("FreeMono"),
                                    QStringLiteral("Monospace")});
        return true;
    }();
    (void)substituted;
    QFont font(QStringLiteral("Dos Chars"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    // Clamped to 1, so a zero or negative size still gives a valid pixel size.
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

QStringList consoleFontFolders() {
    QStringList folders;
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QStringLiteral("/consolefonts")
                << data + QStringLiteral("/kbd/consolefonts");
    // The fixed kbd folders come after every XDG folder, so a local font is found first.
    folders << QStringLiteral("/usr/lib/kbd/consolefonts")
            << QStringLiteral("/lib/kbd/consolefonts");
    return folders;
}

std::shared_ptr<const psffont::BitmapFont> loadVgaFont(const QStringList& folders) {
    // Debian names the file .psf.gz; kbd elsewhere .psfu.gz (same font, with its Unicode table).
    static const char* const names[] = {"default8x16.psf.gz", "default8x16.psfu.gz",
                                        "default8x16.psf", "default8x16.psfu"};
    // The folder loop is outermost: any file name in an earlier folder wins over a later folder.
    for (const QString& folder : folders) {
        for (const char* name : names) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(name));
            if (!QFileInfo(path).isFile())
                continue;
            std::optional<psffont::BitmapFont> font =
                psffont::load(QFile::encodeName(path).toStdString());
            // A font that fails to load or has fewer than 256 glyphs is skipped, and the search
            // goes on.
            if (font && font->glyphCount >= 256)
                return std::make_shared<const psffont::BitmapFont>(std::move(*font));
        }
    }
    return nullptr;
}

Face choose(int pixelSize, const QStringList& folders) {
    Face face;
    face.font = dosFont(pixelSize);
    // When the family is installed, bitmap stays null and scale stays 1.
    if (QFontDatabase::families().contains(QStringLiteral("Dos Chars"), Qt::CaseInsensitive))
        return face;
    face.bitmap = loadVgaFont(folders);
    if (face.bitmap)
        face.scale = std::max(1, int(std::lround(double(pixelSize) / face.bitmap->height)));
    return face;
}

} // namespace dosface
