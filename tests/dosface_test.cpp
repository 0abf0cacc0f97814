// The DOS face: the console-font reader against the VGA font file read independently, the
// glyphs drawn from it at every scale and pixel ratio, and the choice of face when the file is
// missing or damaged.
#include "dosface.h"
#include "dosglyphs.h"
#include "dostextedit.h"
#include "glyphpainter.h"
#include "vgafont.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Pipes `data` through the external gzip program; `-c` sends the compressed stream to standard
// output. Closing the write channel tells gzip its input has ended, and without that it would wait
// for more until the 30-second limit.
QByteArray gzipped(const QByteArray& data) {
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
    gzip.write(data);
    gzip.closeWriteChannel();
    gzip.waitForFinished(30000);
    return gzip.readAllStandardOutput();
}

// Writes `v` as four little-endian bytes starting at `at`; for example, 32 at offset 8 gives 0x20
// 0x00 0x00 0x00. The array must already hold `at + 4` bytes.
void putLe32(QByteArray& a, int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        a[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A PSF 2 header: `count` glyphs of 8 x `height` pixels, with a Unicode table when `table`.
QByteArray psf2Header(quint32 count, quint32 height, bool table) {
    // After the magic come header size 32, the flags, the glyph count, bytes per glyph, height and
    // width. An 8-pixel row is one byte, so bytes per glyph equals the height: 16 for the VGA
    // font.
    QByteArray h(32, '\0');
    putLe32(h, 0, 0x864AB572u);
    putLe32(h, 8, 32);
    putLe32(h, 12, table ? 1 : 0);
    putLe32(h, 16, count);
    putLe32(h, 20, height);
    putLe32(h, 24, height);
    putLe32(h, 28, 8);
    return h;
}

// The VGA glyphs in reverse order (glyph i holds the VGA glyph of byte 255 - i), with a
// UTF-8 table that says so: drawn right only when the table is followed.
QByteArray reversedPsf2(const vgafont::Bitmaps& vga) {
    QByteArray f = psf2Header(256, 16, true);
    // `vga.psf` is PSF 1 with a 4-byte header and 16 bytes per glyph; for i = 0 this takes bytes
    // 4084 to 4099, the glyph of byte 255.
    for (int i = 0; i < 256; ++i)
        f += vga.psf.mid(4 + (255 - i) * 16, 16);
    // Each glyph's table entry is its character in UTF-8 closed by 0xFF. A reader that follows it
    // finds byte b's character at glyph 255 - b, which holds byte b's VGA bitmap.
    for (int i = 0; i < 256; ++i) {
        const char32_t ch = dosglyphs::toUnicode(std::uint8_t(255 - i));
        f += QString::fromUcs4(&ch, 1).toUtf8();
        f += char(0xFF);
    }
    return f;
}

void writeFile(const QString& path, const QByteArray& data) {
    // Creates the parent folders first, so names with subfolders can be written into an empty
    // temporary directory.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // QVERIFY in a void helper returns only from the helper; the test then fails once control is
    // back in the caller.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Checks the atlas's cell of every byte against the VGA bitmaps, device pixel for device pixel.
void checkAtlas(const dosface::Face& face, const vgafont::Bitmaps& vga, qreal dpr) {
    const QColor color(20, 200, 60);
    const glyphpainter::CellMetrics cell = glyphpainter::cellMetrics(face);
    glyphpainter::GlyphAtlas atlas(face, cell, dpr, color);
    // Each font pixel covers a square of `block` device pixels. At scale 2 and ratio 2, block is
    // 4, so a cell is 32 x 64 and device pixel (x, y) shows font pixel (x / 4, y / 4).
    const int block = face.scale * int(dpr);
    for (int b = 0; b < 256; ++b) {
        const QRect r = atlas.source(std::uint8_t(b));
        QCOMPARE(r.size(), QSize(8 * block, 16 * block));
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                // Bytes 0x00 and 0xFF must come out blank whatever the VGA bitmap holds, and an
                // unlit pixel must be fully transparent (0), not just dark.
                const bool lit = b != 0x00 && b != 0xFF && vga.lit(b, x / block, y / block);
                const QRgb got = atlas.image().pixel(r.topLeft() + QPoint(x, y));
                if (got != (lit ? color.rgba() : 0u))
                    QFAIL(qPrintable(QString("byte 0x%1: wrong device pixel %2,%3")
                                         .arg(b, 2, 16, QLatin1Char('0'))
                                         .arg(x)
                                         .arg(y)));
            }
    }
}

} // namespace

// Each test reads the fonts through `dosface`, and compares the results with the bitmaps that
// `vgafont` reads on its own.
class DosFaceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void readsTheInstalledVgaFont();
    void atlasDrawsEveryByte_data();
    void atlasDrawsEveryByte();
    void scaleIsTheNearestWholeNumber_data();
    void scaleIsTheNearestWholeNumber();
    void readsOtherFormsOfTheFont_data();
    void readsOtherFormsOfTheFont();
    void damagedOrMissingFileFallsBack_data();
    void damagedOrMissingFileFallsBack();

private:
    // Reference bitmaps, loaded once in initTestCase and used by every test as the expected
    // result.
    vgafont::Bitmaps vga;
};

void DosFaceTest::initTestCase() {
    vga = vgafont::bitmaps();
    // Stops the whole run when the reference font is absent, since every other test needs it.
    QVERIFY2(vga.valid(), "console-data's VGA font is not installed");
}

void DosFaceTest::readsTheInstalledVgaFont() {
    const auto font = dosface::loadVgaFont(dosface::consoleFontFolders());
    QVERIFY(font);
    QCOMPARE(font->width, 8);
    QCOMPARE(font->height, 16);
    QVERIFY(font->glyphCount >= 256);
    for (int g = 0; g < 256; ++g)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(font->pixel(g, x, y), vga.lit(g, x, y));
    // Its Unicode table agrees with the DOS glyph table: the glyphs are in code page 437 order.
    for (int b = 1; b < 255; ++b) {
        const auto it = font->glyphOf.find(dosglyphs::toUnicode(std::uint8_t(b)));
        QVERIFY(it != font->glyphOf.end());
        if (b != 0x20)
            QCOMPARE(it->second, b);
    }
}

void DosFaceTest::atlasDrawsEveryByte_data() {
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<qreal>("dpr");
    // By the scale test's rounding, 13 gives scale 1 and 32 gives scale 2, so the rows cover both
    // scales at both pixel ratios.
    QTest::newRow("1x") << 13 << 1.0;
    QTest::newRow("2x") << 32 << 1.0;
    QTest::newRow("1x at pixel ratio 2") << 13 << 2.0;
    QTest::newRow("2x at pixel ratio 2") << 32 << 2.0;
}

void DosFaceTest::atlasDrawsEveryByte() {
    QFETCH(int, pixelSize);
    QFETCH(qreal, dpr);
    const dosface::Face face = dosface::choose(pixelSize);
    QVERIFY(face.bitmap);
    checkAtlas(face, vga, dpr);
}

void DosFaceTest::scaleIsTheNearestWholeNumber_data() {
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("scale");
    // The scale is pixelSize / 16 with halves rounded up. 23 / 16 = 1.4375 gives 1, 24 gives 1.5
    // and so 2, 40 gives 2.5 and so 3, and 128 gives 8. 4 gives 0.25 and still yields scale 1.
    QTest::newRow("smallest drawn") << 4 << 1;
    QTest::newRow("10 pt") << 13 << 1;
    QTest::newRow("just under 1.5") << 23 << 1;
    QTest::newRow("1.5 rounds up") << 24 << 2;
    QTest::newRow("24 pt") << 32 << 2;
    QTest::newRow("2.5 rounds up") << 40 << 3;
    QTest::newRow("largest drawn") << 128 << 8;
}

void DosFaceTest::scaleIsTheNearestWholeNumber() {
    QFETCH(int, pixelSize);
    QFETCH(int, scale);
    const dosface::Face face = dosface::choose(pixelSize);
    QVERIFY(face.bitmap);
    QCOMPARE(face.scale, scale);
    QCOMPARE(face.font.pixelSize(), pixelSize); // the outline font keeps the size asked for
    const glyphpainter::CellMetrics cell = glyphpainter::cellMetrics(face);
    QCOMPARE(QSize(cell.width, cell.height), QSize(8 * scale, 16 * scale));
}

void DosFaceTest::readsOtherFormsOfTheFont_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    // The rows share no file name, and only the last row's bitmaps are right without the Unicode
    // table, so the reader has to follow that table.
    QTest::newRow("PSF 1, not compressed") << "default8x16.psf" << vga.psf;
    QTest::newRow("PSF 2 with a Unicode table, gzip")
        << "default8x16.psfu.gz" << gzipped(reversedPsf2(vga));
    // Two gzip members back to back must be read as one stream. Bytes after a member that aren't
    // gzip at all must be ignored.
    QTest::newRow("gzip in two members")
        << "default8x16.psf.gz" << gzipped(vga.psf.left(1000)) + gzipped(vga.psf.mid(1000));
    QTest::newRow("gzip, then bytes that are not")
        << "default8x16.psf.gz" << gzipped(vga.psf) + QByteArray("\0\0trailing bytes", 16);
}

void DosFaceTest::readsOtherFormsOfTheFont() {
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    writeFile(dir.filePath(name), contents);
    // The size 32 makes scale 2, so the check also covers a scaled atlas for a font found in a
    // given folder.
    const dosface::Face face = dosface::choose(32, {dir.path()});
    QVERIFY(face.bitmap);
    checkAtlas(face, vga, 1.0);
}

void DosFaceTest::damagedOrMissingFileFallsBack_data() {
    QTest::addColumn<QByteArray>("contents"); // null: no file at all
    QTest::addColumn<bool>("folder");         // a folder where the file should be
    // Each damaged copy changes one header byte of the PSF 1 file: byte 1 is the second magic byte
    // and byte 3 is the glyph height.
    QByteArray wrongMagic = vga.psf;
    wrongMagic[1] = 0x05;
    QByteArray tallPsf1 = vga.psf;
    tallPsf1[3] = char(200);
    QByteArray zeroHeight = vga.psf;
    zeroHeight[3] = 0;
    const QByteArray glyphs = vga.psf.mid(4, 256 * 16);
    // A null array means no file is written at all. The "empty" row's array is not null, so it
    // writes a file of zero length.
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("a folder") << QByteArray() << true;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("short header") << vga.psf.left(3) << false;
    QTest::newRow("cut in the glyphs") << gzipped(vga.psf.left(2000)) << false;
    QTest::newRow("wrong magic") << gzipped(wrongMagic) << false;
    QTest::newRow("PSF 1, absurd height") << gzipped(tallPsf1) << false;
    QTest::newRow("PSF 1, height 0") << zeroHeight << false;
    QTest::newRow("PSF 2, no glyphs") << psf2Header(0, 16, false) << false;
    // A height of 2^30 rows, or a glyph count of 0xFFFFFFFF whose product with 16 overflows 32
    // bits, must be rejected. Only 4096 bytes of glyphs follow in both cases.
    QTest::newRow("PSF 2, absurd height") << psf2Header(256, 1u << 30, false) + glyphs << false;
    QTest::newRow("PSF 2, absurd glyph count")
        << psf2Header(0xFFFFFFFFu, 16, false) + glyphs << false;
    // Only 128 glyphs are declared here, so the font is refused even though enough bytes follow
    // for them.
    QTest::newRow("PSF 2, fewer than 256 glyphs") << psf2Header(128, 16, false) + glyphs << false;
    QTest::newRow("gzip cut short") << gzipped(vga.psf).left(1000) << false;
    QByteArray badCheck = gzipped(vga.psf);
    // A gzip trailer ends with the CRC-32 and then the 4-byte length, so size - 5 is the CRC's
    // high byte; this flips its lowest bit.
    badCheck[badCheck.size() - 5] = char(badCheck[badCheck.size() - 5] ^ 1); // the CRC-32
    QTest::newRow("gzip with a wrong check sum") << badCheck << false;
    // Unlike trailing bytes that are not gzip, a second member that starts and then breaks off
    // makes the whole file rejected.
    QTest::newRow("a whole member, then one cut short")
        << gzipped(vga.psf) + gzipped(vga.psf).left(100) << false;
    QTest::newRow("gzip header, then noise")
        << QByteArray("\x1f\x8b\x08\x00noise and more noise") << false;
}

void DosFaceTest::damagedOrMissingFileFallsBack() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, folder);
    QTemporaryDir dir;
    const QString fonts = dir.filePath("share/consolefonts");
    QDir().mkpath(fonts);
    if (folder)
        QDir().mkpath(fonts + "/default8x16.psf.gz");
    else if (!contents.isNull())
        writeFile(fonts + "/default8x16.psf.gz", contents);

    const dosface::Face face = dosface::choose(13, {fonts});
    QVERIFY(!face.bitmap);
    // Falling back means no bitmap, with the face's font equal to the outline DOS font at the size
    // asked for.
    QCOMPARE(face.font, dosface::dosFont(13));
    glyphpainter::GlyphAtlas atlas(face, glyphpainter::cellMetrics(face), 1.0, Qt::black);
    // An atlas built on the fallback face must still answer for every byte.
    for (int b = 0; b < 256; ++b)
        atlas.source(std::uint8_t(b));

    // The editor, finding only that file where it looks, draws with the outline font.
    qputenv("XDG_DATA_HOME", dir.filePath("home").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", dir.filePath("share").toLocal8Bit());
    // The shared folder's consolefonts directory comes third in the search list.
    QCOMPARE(dosface::consoleFontFolders().value(2), fonts);
    DosTextEdit edit;
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");
    edit.resize(300, 200);
    edit.setBytes("\xC9\xCD\xBB \xB0\xB1\xB2 text\r\n");
    // With no bitmap, the editor's cells are the outline font's metrics measured on its viewport,
    // not 8 x 16 blocks.
    const glyphpainter::CellMetrics outline = glyphpainter::cellMetrics(face, edit.viewport());
    QCOMPARE(edit.cellSize(), QSize(outline.width, outline.height));
    QVERIFY(!edit.viewport()->grab().isNull());
}

QTEST_MAIN(DosFaceTest)
#include "dosface_test.moc"
