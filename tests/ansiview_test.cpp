// The art view and the PNG export: the pane's pixels against the VGA font's bitmaps (read
// independently) and the palette, a click on a cell putting the caret on its byte and the
// caret's cell framed, following edits and the editor's scrolling, and the exported PNG
// against ansilove's rendering of the files its package ships.
#include "ansi.h"
#include "artimage.h"
#include "artview.h"
#include "dosface.h"
#include "dostextedit.h"
#include "vgafont.h"

#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <set>

namespace {

std::string_view view(const char* s) {
    return s;
}

// The fixture: bright yellow on blue, red blocks and shades, a blinking cell, a 24-bit
// foreground, reverse video, and a second row still in reverse.
const char kFixture[] = "\x1b[1;33;44mA\x1b[0;31m\xdb\xb0 \x1b[5;42mB"
                        "\x1b[0m\x1b[1;255;128;0tC\x1b[0;7mD\r\n\x1b[1;37m\x02";

struct ExpectedCell {
    int row, column;
    std::uint8_t glyph;
    QRgb fg, bg;
};

const ExpectedCell kCells[] = {
    {0, 0, 'A', 0xFFFFFF55, 0xFF0000AA},  {0, 1, 0xDB, 0xFFAA0000, 0xFF000000},
    {0, 2, 0xB0, 0xFFAA0000, 0xFF000000}, {0, 3, ' ', 0xFFAA0000, 0xFF000000},
    {0, 4, 'B', 0xFFAA0000, 0xFF00AA00},  {0, 5, 'C', 0xFFFF8000, 0xFF000000},
    {0, 6, 'D', 0xFF000000, 0xFFAAAAAA},  {1, 0, 0x02, 0xFF000000, 0xFFFFFFFF},
};

// Checks `image` (the picture's top left at `origin`) against the cells at `scale`.
void checkCells(const QImage& image, QPoint origin, int scale, const vgafont::Bitmaps& vga) {
    for (const ExpectedCell& e : kCells)
        for (int y = 0; y < 16 * scale; ++y)
            for (int x = 0; x < 8 * scale; ++x) {
                const QPoint p = origin + QPoint(e.column * 8 * scale + x, e.row * 16 * scale + y);
                const QRgb want = vga.lit(e.glyph, x / scale, y / scale) ? e.fg : e.bg;
                const QRgb got = image.pixel(p);
                if (got != want)
                    QFAIL(qPrintable(QString("cell %1,%2 pixel %3,%4: %5, expected %6")
                                         .arg(e.row)
                                         .arg(e.column)
                                         .arg(x)
                                         .arg(y)
                                         .arg(got, 8, 16)
                                         .arg(want, 8, 16)));
            }
}

QPoint cellCentre(const ArtView& v, int row, int column) {
    const QSize c = v.cellSize();
    return QPoint(column * c.width() + c.width() / 2,
                  (row - v.topRow()) * c.height() + c.height() / 2);
}

} // namespace

class AnsiViewTest : public QObject {
    Q_OBJECT
private slots:
    void paneDrawsTheFontAndPalette();
    void paneDrawsInTheOutlineFontWithoutConsoleFont();
    void clickPutsCaretOnTheByte_data();
    void clickPutsCaretOnTheByte();
    void caretByteIsFramed();
    void followsEditsAndScrolling();
    void exportMatchesAnsilove();
};

void AnsiViewTest::paneDrawsTheFontAndPalette() {
    const vgafont::Bitmaps vga = vgafont::bitmaps();
    if (!vga.valid())
        QSKIP("the VGA console font is not installed");
    for (int points : {16, 32}) {
        DosTextEdit editor;
        editor.setFontPointSize(points);
        editor.setBytes(kFixture);
        ArtView pane(&editor);
        pane.resize(900, 200);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.finishReading();
        // The editor's own whole multiple.
        QCOMPARE(pane.scale(), editor.cellSize().height() / 16);
        QVERIFY(pane.scale() >= points / 16);
        QVERIFY(!pane.caretCell()); // the caret is on ESC: no frame over the cells
        // In device pixels: at a pixel ratio of 2 (the high-DPI run) every font pixel is a
        // square of whole device pixels, each exactly the glyph's or the background's colour.
        const QImage shot = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int device = pane.scale() * qRound(shot.devicePixelRatio());
        checkCells(shot, QPoint(0, 0), device, vga);
        // Past the picture: black.
        QCOMPARE(shot.pixel(7 * 8 * device + 1, 1), 0xFF000000u);
        QCOMPARE(shot.pixel(1, 2 * 16 * device + 1), 0xFF000000u);

        // The same pixels in the PNG the export writes, at the same multiple.
        QTemporaryDir dir;
        const QString png = dir.filePath("fixture.png");
        artimage::savePng(pane.picture().screen(), *pane.font(), pane.scale(), png);
        const QImage saved(png);
        QCOMPARE(saved.size(), QSize(80 * 8, 2 * 16) * pane.scale());
        checkCells(saved.convertToFormat(QImage::Format_RGB32), QPoint(0, 0), pane.scale(), vga);
    }
    // The dark phase of a blink: the glyph is gone, the background stays.
    const ansi::Screen screen = ansi::interpret(view(kFixture));
    const auto font = dosface::loadVgaFont(dosface::consoleFontFolders());
    QVERIFY(font);
    bool sawBlink = false;
    const QImage dark = artimage::render(screen, *font, 1, 0, 1, false, &sawBlink)
                            .convertToFormat(QImage::Format_RGB32);
    QVERIFY(sawBlink);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            QCOMPARE(dark.pixel(4 * 8 + x, y), 0xFF00AA00u);
}

void AnsiViewTest::paneDrawsInTheOutlineFontWithoutConsoleFont() {
    // No console font where the view looks (the XDG data folders name them): it draws in the
    // editor's outline font, each cell its background with its glyph in its colour.
    const QByteArray home = qgetenv("XDG_DATA_HOME"), dirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", "/nonexistent/home");
    qputenv("XDG_DATA_DIRS", "/nonexistent/share");
    DosTextEdit editor;
    editor.setBytes(kFixture);
    ArtView pane(&editor);
    const auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("XDG_DATA_HOME", home);
    restore("XDG_DATA_DIRS", dirs);
    QVERIFY(!pane.font());
    pane.resize(900, 200);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.finishReading();
    const QSize cell = pane.cellSize();
    QVERIFY(cell.width() > 0 && cell.height() > 0);
    const QImage shot = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int dpr = qRound(shot.devicePixelRatio());
    for (const ExpectedCell& e : kCells) {
        int fg = 0, bg = 0, other = 0;
        for (int y = 0; y < cell.height() * dpr; ++y)
            for (int x = 0; x < cell.width() * dpr; ++x) {
                const QRgb p =
                    shot.pixel(e.column * cell.width() * dpr + x, e.row * cell.height() * dpr + y);
                fg += p == e.fg;
                bg += p == e.bg;
                other += p != e.bg;
            }
        const QString where = QString("cell %1,%2").arg(e.row).arg(e.column);
        // A shade is drawn as a mix of the two colours over the whole cell; any other glyph
        // shows its own colour, and all but the full block some of the background.
        const bool shade = e.glyph >= 0xB0 && e.glyph <= 0xB2;
        if (e.glyph != ' ')
            QVERIFY2(shade ? other > 0 : fg > 0,
                     qPrintable(where + ": no pixel in the glyph's colour"));
        if (e.glyph != 0xDB && !shade)
            QVERIFY2(bg > 0, qPrintable(where + ": no pixel in the background's colour"));
    }
    // A click still finds the byte.
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, cellCentre(pane, 0, 1));
    QCOMPARE(editor.caretPosition(), Position(18));
}

void AnsiViewTest::clickPutsCaretOnTheByte_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("caret"); // -1: the caret stays where it was
    QTest::newRow("first cell") << 0 << 0 << 10;
    QTest::newRow("block") << 0 << 1 << 18;
    QTest::newRow("second row") << 1 << 0 << int(sizeof(kFixture)) - 2;
    QTest::newRow("a cell nothing drew") << 0 << 40 << -1;
    QTest::newRow("below the picture") << 5 << 0 << -1;
}

void AnsiViewTest::clickPutsCaretOnTheByte() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, caret);
    DosTextEdit editor;
    editor.setBytes(kFixture);
    editor.setSelection(3, 3);
    ArtView pane(&editor);
    pane.resize(900, 200);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.finishReading();
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, cellCentre(pane, row, column));
    QCOMPARE(editor.caretPosition(), Position(caret < 0 ? 3 : caret));
    QCOMPARE(editor.selectionLength(), Position(0));
    if (caret >= 0) {
        QCOMPARE(std::uint8_t(editor.bytes()[std::size_t(caret)]),
                 pane.picture().screen().at(row, column).glyph);
        // And back: the caret's byte names the clicked cell.
        QCOMPARE(pane.caretCell(), (ansi::CellPosition{row, column}));
    }
}

void AnsiViewTest::caretByteIsFramed() {
    DosTextEdit editor;
    editor.setBytes(kFixture);
    ArtView pane(&editor);
    pane.resize(900, 200);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.finishReading();
    const auto before = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The byte of 'C' (after its two sequences).
    const Position c = Position(std::string_view(kFixture).find('C'));
    editor.setSelection(c, c);
    QCOMPARE(pane.caretCell(), (ansi::CellPosition{0, 5}));
    const auto after = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The frame inverts the cell's edge and leaves its inside and the other cells alone.
    const QSize cell = pane.cellSize();
    const QPoint corner(5 * cell.width(), 0);
    QCOMPARE(after.pixel(corner) & 0xFFFFFF, ~before.pixel(corner) & 0xFFFFFF);
    QCOMPARE(after.pixel(corner + QPoint(cell.width() - 1, cell.height() - 1)) & 0xFFFFFF,
             ~before.pixel(corner + QPoint(cell.width() - 1, cell.height() - 1)) & 0xFFFFFF);
    for (int y = 1; y < cell.height() - 1; ++y)
        for (int x = 1; x < cell.width() - 1; ++x)
            QCOMPARE(after.pixel(corner + QPoint(x, y)), before.pixel(corner + QPoint(x, y)));
    QCOMPARE(after.pixel(4 * cell.width() + 3, 5), before.pixel(4 * cell.width() + 3, 5));
    // On an escape byte, nothing is framed.
    editor.setSelection(1, 1);
    QVERIFY(!pane.caretCell());
}

void AnsiViewTest::followsEditsAndScrolling() {
    DosTextEdit editor;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
    editor.setBytes(text);
    ArtView pane(&editor);
    pane.resize(700, 200);
    pane.show();
    editor.resize(400, 200);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.finishReading();
    QCOMPARE(pane.picture().screen().height(), 300);
    // Scrolling the text scrolls the picture to the rows its first bytes drew.
    const Position line150 = Position(text.find("line 150"));
    editor.verticalScrollBar()->setValue(int(line150)); // the editor's bar counts bytes
    QCOMPARE(editor.topPosition(), line150 - 5);        // the line's start
    QCOMPARE(pane.topRow(), 150);
    // An edit shows at once: two bytes typed at the start move every cell's byte by two, and a
    // line break added makes a row more.
    editor.setSelection(0, 0);
    QTest::keyClicks(&editor, "X");
    QTest::keyClick(&editor, Qt::Key_Return);
    pane.finishReading();
    QCOMPARE(pane.picture().screen().height(), 301);
    QCOMPARE(pane.picture().screen().at(0, 0).glyph, std::uint8_t('X'));
    QVERIFY(pane.picture().screen() == ansi::interpret(editor.bytes()));
    editor.undo();
    editor.undo();
    pane.finishReading();
    QVERIFY(pane.picture().screen() == ansi::interpret(text));
}

void AnsiViewTest::exportMatchesAnsilove() {
    QProcess dpkg;
    dpkg.start("dpkg", {"-L", "ansilove"});
    dpkg.waitForFinished(30000);
    QStringList examples;
    for (const QString& line : QString::fromUtf8(dpkg.readAllStandardOutput()).split('\n'))
        if (line.contains("/examples/") && line.endsWith(".ans", Qt::CaseInsensitive))
            examples << line;
    if (examples.isEmpty())
        QSKIP("ansilove and its examples are not installed");
    const auto font = dosface::loadVgaFont(dosface::consoleFontFolders());
    QVERIFY(font);
    QTemporaryDir dir;
    for (const QString& example : examples) {
        QFile f(example);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const std::string_view file(bytes.constData(), std::size_t(bytes.size()));
        const std::optional<sauce::Record> record = sauce::readSauce(file);
        const ansi::Screen screen = ansi::interpretFile(file);
        const QString ours = dir.filePath("ours.png");
        artimage::savePng(screen, *font, 1, ours);
        // ansilove with 8-pixel cells, its VGA font, and iCE colours as the record says.
        const QString theirs = dir.filePath("theirs.png");
        QStringList args{"-q", "-b",  "8", "-f", "80x25", "-c", QString::number(screen.width()),
                         "-o", theirs};
        if (record && record->iceColours())
            args << "-i";
        QCOMPARE(QProcess::execute("ansilove", args << example), 0);
        const QImage a = QImage(ours).convertToFormat(QImage::Format_RGB32);
        const QImage b = QImage(theirs).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(a.size(), b.size());
        qint64 differ = 0;
        std::set<int> glyphs; // the glyphs of the cells that differ, to say why
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++differ;
                    glyphs.insert(screen.at(y / 16, x / 8).glyph);
                }
        QStringList names;
        for (int g : glyphs)
            names << QString("0x%1").arg(g, 2, 16, QChar('0'));
        const double percent = 100.0 * double(differ) / double(a.width() * a.height());
        qInfo("%s: %lld of %lld pixels differ (%.3f %%), in cells of glyphs %s",
              qPrintable(QFileInfo(example).fileName()), differ, qint64(a.width()) * a.height(),
              percent, qPrintable(names.join(' ')));
        QVERIFY2(percent <= 1.0, qPrintable(example));
    }
}

QTEST_MAIN(AnsiViewTest)
#include "ansiview_test.moc"
