// The ANSI interpreter and the SAUCE reader: a table of inputs with the cells, colours and
// cursor they must give (each hostile input a row of its own), the same input fed in pieces,
// SAUCE records honest and lying, and the checkpointed picture against a full reading after
// random edits.
#include "ansi.h"
#include "ansipicture.h"
#include "document.h"
#include "sauce.h"

#include <QRandomGenerator>
#include <QTest>

#include <array>
#include <string>

using ansi::Cell;
using ansi::Colour;

namespace {

std::string bytesOf(const QByteArray& a) {
    return std::string(a.constData(), std::size_t(a.size()));
}

// Expected cells, written "row,column=glyph/fg/bg@offset" separated by spaces: glyph a
// character or 0xNN, colours a palette index or #RRGGBB, a trailing "!" for the blink flag;
// "row,column=~@offset" for a cell blanked by the erase whose final byte is at offset.
struct ExpectedCell {
    int row = 0, column = 0;
    Cell cell;
};

Colour parseColour(const QString& s) {
    if (s.startsWith('#')) {
        const uint v = s.mid(1).toUInt(nullptr, 16);
        return ansi::rgb(int(v >> 16), int(v >> 8), int(v));
    }
    return Colour(s.toUInt());
}

QList<ExpectedCell> parseCells(const QString& text) {
    QList<ExpectedCell> out;
    for (QString item : text.split(' ', Qt::SkipEmptyParts)) {
        ExpectedCell e;
        if (item.endsWith('!')) {
            e.cell.flags = ansi::kBlink;
            item.chop(1);
        }
        const int eq = item.indexOf('=');
        const QStringList where = item.left(eq).split(',');
        e.row = where[0].toInt();
        e.column = where[1].toInt();
        QString rest = item.mid(eq + 1);
        const int at = rest.lastIndexOf('@');
        e.cell.offset = rest.mid(at + 1).toLongLong();
        if (rest.startsWith("~@")) {
            e.cell.flags = ansi::kErased;
            out.push_back(e);
            continue;
        }
        rest = rest.left(at);
        // The glyph may itself be '/', so the colours are read from the right.
        const int slash2 = rest.lastIndexOf('/');
        const int slash1 = rest.lastIndexOf('/', slash2 - 1);
        const QString glyph = rest.left(slash1);
        e.cell.glyph = glyph.startsWith("0x") ? std::uint8_t(glyph.mid(2).toUInt(nullptr, 16))
                                              : std::uint8_t(glyph.at(0).toLatin1());
        e.cell.fg = parseColour(rest.mid(slash1 + 1, slash2 - slash1 - 1));
        e.cell.bg = parseColour(rest.mid(slash2 + 1));
        out.push_back(e);
    }
    return out;
}

QString describe(const Cell& c) {
    return QString("glyph 0x%1 fg %2 bg %3 offset %4 flags %5")
        .arg(c.glyph, 2, 16, QChar('0'))
        .arg(c.fg, 0, 16)
        .arg(c.bg, 0, 16)
        .arg(c.offset)
        .arg(c.flags);
}

const int kLastRow80 = ansi::maxRows(80) - 1;

} // namespace

class AnsiTest : public QObject {
    Q_OBJECT
private slots:
    void interpreter_data();
    void interpreter();
    void sauceRecord_data();
    void sauceRecord();
    void fileUsesItsSauceRecord();
    void cellsKeepFarOffsets_data();
    void cellsKeepFarOffsets();
    void randomBytesStayBounded();
    void pictureFromCheckpointsEqualsFullReading();
    void pictureMeetsTheOldReading_data();
    void pictureMeetsTheOldReading();
    void pictureFollowsSauceChanges();
    void pictureCellLookups();
};

void AnsiTest::interpreter_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("ice");
    // Cells to find; every other cell must be blank.
    QTest::addColumn<QString>("cells");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("cursorRow");
    QTest::addColumn<int>("cursorColumn");

    const QByteArray esc("\x1b[");
    QTest::newRow("printable") << QByteArray("AB") << 80 << false << "0,0=A/7/0@0 0,1=B/7/0@1" << 1
                               << 0 << 2;
    QTest::newRow("control glyphs drawn")
        << QByteArray("\x01\x07\x08\x7f\xff", 5) << 80 << false
        << "0,0=0x01/7/0@0 0,1=0x07/7/0@1 0,2=0x08/7/0@2 0,3=0x7f/7/0@3 0,4=0xff/7/0@4" << 1 << 0
        << 5;
    QTest::newRow("wrap at width")
        << QByteArray("ABCDE") << 4 << false
        << "0,0=A/7/0@0 0,1=B/7/0@1 0,2=C/7/0@2 0,3=D/7/0@3 1,0=E/7/0@4" << 2 << 1 << 1;
    QTest::newRow("full row then CR LF leaves a blank row")
        << QByteArray("ABCD\r\nE") << 4 << false
        << "0,0=A/7/0@0 0,1=B/7/0@1 0,2=C/7/0@2 0,3=D/7/0@3 2,0=E/7/0@6" << 3 << 2 << 1;
    QTest::newRow("CR") << QByteArray("AB\rC") << 80 << false << "0,0=C/7/0@3 0,1=B/7/0@1" << 1 << 0
                        << 1;
    QTest::newRow("LF goes to column 0") << QByteArray("AB\nC") << 80 << false
                                         << "0,0=A/7/0@0 0,1=B/7/0@1 1,0=C/7/0@3" << 2 << 1 << 1;
    QTest::newRow("trailing line breaks add no row")
        << QByteArray("A\r\n\r\n") << 80 << false << "0,0=A/7/0@0" << 1 << 2 << 0;
    QTest::newRow("TAB to the next multiple of 8")
        << QByteArray("A\tB\t\tC") << 80 << false << "0,0=A/7/0@0 0,8=B/7/0@2 0,24=C/7/0@5" << 1
        << 0 << 25;
    QTest::newRow("TAB stops at the last column")
        << esc + "9CI\tZ" << 12 << false << "0,9=I/7/0@4 0,11=Z/7/0@6" << 1 << 1 << 0;
    QTest::newRow("SUB ends the picture") << QByteArray("A\x1a"
                                                        "B\x1b[2J")
                                          << 80 << false << "0,0=A/7/0@0" << 1 << 0 << 1;
    QTest::newRow("bold and colours") << esc + "1;31mA" + esc + "0;44mB" << 80 << false
                                      << "0,0=A/9/0@7 0,1=B/7/4@15" << 1 << 0 << 2;
    QTest::newRow("blink blinks without iCE")
        << esc + "5;42mA" << 80 << false << "0,0=A/7/2@7!" << 1 << 0 << 1;
    QTest::newRow("blink is a bright background with iCE")
        << esc + "5;42mA" << 80 << true << "0,0=A/7/10@7" << 1 << 0 << 1;
    QTest::newRow("reverse swaps the bright colours")
        << esc + "1;33;44;7mA" << 80 << false << "0,0=A/4/11@12" << 1 << 0 << 1;
    QTest::newRow("22 25 27 39 49 undo 1 5 7 and the colours")
        << esc + "1;5;7;31;42m" + esc + "22;25;27;39;49mA" << 80 << true << "0,0=A/7/0@31" << 1 << 0
        << 1;
    QTest::newRow("empty SGR resets")
        << esc + "31;41m" + esc + "mA" << 80 << false << "0,0=A/7/0@11" << 1 << 0 << 1;
    QTest::newRow("unknown SGR codes are ignored")
        << esc + "32;38;5;200;4;3mA" << 80 << false << "0,0=A/2/0@18" << 1 << 0 << 1;
    QTest::newRow("cursor moves") << esc + "2;5HA" + esc + "AB" + esc + "2BC" + esc + "3DD" + esc +
                                         "CE"
                                  << 80 << false
                                  << "1,4=A/7/0@6 0,5=B/7/0@10 2,4=D/7/0@20 2,6=E/7/0@24" << 3 << 2
                                  << 7;
    QTest::newRow("f with zero and missing parameters")
        << esc + "0;0fA" + esc + "3fB" << 80 << false << "0,0=A/7/0@6 2,0=B/7/0@11" << 3 << 2 << 1;
    QTest::newRow("moves stop at the edges") << "AB" + esc + "99A" + esc + "999DC" << 80 << false
                                             << "0,0=C/7/0@13 0,1=B/7/0@1" << 1 << 0 << 1;
    QTest::newRow("position past the right edge lands on the last column")
        << esc + "1;200HAB" << 80 << false << "0,79=A/7/0@8 1,0=B/7/0@9" << 2 << 1 << 1;
    QTest::newRow("forward past the edge goes on at the next row")
        << esc + "7CH" + esc + "16CZ" << 10 << false << "0,7=H/7/0@4 1,0=Z/7/0@10" << 2 << 1 << 1;
    QTest::newRow("back from past the edge")
        << "ABCD" + esc + "9C" + esc + "DZ" << 6 << false
        << "0,0=A/7/0@0 0,1=B/7/0@1 0,2=C/7/0@2 0,3=D/7/0@3 0,4=Z/7/0@11" << 1 << 0 << 5;
    QTest::newRow("save and restore")
        << "AB" + esc + "sCD" + esc + "uX" << 80 << false
        << "0,0=A/7/0@0 0,1=B/7/0@1 0,2=X/7/0@10 0,3=D/7/0@6" << 1 << 0 << 3;
    QTest::newRow("2J clears and goes home")
        << "AB\r\nCD" + esc + "2JX" << 80 << false << "0,0=X/7/0@10 0,1=~@9 1,1=~@9 1,79=~@9" << 2
        << 0 << 1;
    QTest::newRow("J clears to the end") << "AB\r\nCD" + esc + "1;2H" + esc + "J" << 80 << false
                                         << "0,0=A/7/0@0 0,1=~@14 1,0=~@14 1,1=~@14" << 2 << 0 << 1;
    QTest::newRow("1J clears from the start")
        << "AB\r\nCDE" + esc + "2D" + esc + "1J" << 80 << false
        << "1,2=E/7/0@6 0,0=~@14 0,79=~@14 1,0=~@14 1,1=~@14" << 2 << 1 << 1;
    QTest::newRow("K clears to the end of the row")
        << "ABCD" + esc + "3D" + esc + "K" << 80 << false << "0,0=A/7/0@0 0,1=~@10 0,79=~@10" << 1
        << 0 << 1;
    QTest::newRow("1K clears from the start of the row")
        << "ABCD" + esc + "3D" + esc + "1K" << 80 << false
        << "0,2=C/7/0@2 0,3=D/7/0@3 0,0=~@11 0,1=~@11" << 1 << 0 << 1;
    QTest::newRow("2K clears the row") << "ABCD" + esc + "3D" + esc + "2K" << 80 << false
                                       << "0,0=~@11 0,3=~@11 0,79=~@11" << 1 << 0 << 1;
    QTest::newRow("PabloDraw 24-bit colours") << esc + "1;255;128;0t" + esc + "0;1;2;3tA" << 80
                                              << false << "0,0=A/#ff8000/#010203@24" << 1 << 0 << 1;
    QTest::newRow("24-bit colour clamped, bold leaves it")
        << esc + "1m" + esc + "1;300;0;999tA" << 80 << false << "0,0=A/#ff00ff/0@18" << 1 << 0 << 1;
    QTest::newRow("24-bit colour with a wrong selector or too few values")
        << esc + "2;1;2;3t" + esc + "1;5tA" << 80 << false << "0,0=A/7/0@16" << 1 << 0 << 1;
    QTest::newRow("truncated sequence at the end")
        << "AB" + esc + "1;3" << 80 << false << "0,0=A/7/0@0 0,1=B/7/0@1" << 1 << 0 << 2;
    QTest::newRow("lone ESC at the end")
        << QByteArray("AB\x1b") << 80 << false << "0,0=A/7/0@0 0,1=B/7/0@1" << 1 << 0 << 2;
    QTest::newRow("ESC without [ is dropped")
        << QByteArray("\x1bXA") << 80 << false << "0,0=X/7/0@1 0,1=A/7/0@2" << 1 << 0 << 2;
    QTest::newRow("broken sequence: the breaking byte is read afresh")
        << esc + "1\x01"
                 "A"
        << 80 << false << "0,0=0x01/7/0@3 0,1=A/7/0@4" << 1 << 0 << 2;
    QTest::newRow("ESC inside a sequence starts a new one")
        << esc + "1" + esc + "31mA" << 80 << false << "0,0=A/1/0@8" << 1 << 0 << 1;
    QTest::newRow("unknown final byte")
        << esc + "5zA" << 80 << false << "0,0=A/7/0@4" << 1 << 0 << 1;
    QTest::newRow("private sequence does nothing")
        << "B" + esc + "?7h" + esc + "?5AA" << 80 << false << "0,0=B/7/0@0 0,1=A/7/0@11" << 1 << 0
        << 2;
    QTest::newRow("intermediate bytes belong to the sequence")
        << esc + "1 qA" << 80 << false << "0,0=A/7/0@5" << 1 << 0 << 1;
    // ':' is a parameter byte: it was taken for a byte breaking the sequence, and the rest of
    // the sequence was drawn as text.
    QTest::newRow("colon sub-parameters belong to the sequence")
        << esc + "12:34;5HZ" << 80 << false << "11,4=Z/7/0@10" << 12 << 11 << 5;
    QTest::newRow("colour with colon sub-parameters is skipped, the rest applies")
        << esc + "38:2::255:0:0;1;44mA" << 80 << false << "0,0=A/15/4@21" << 1 << 0 << 1;
    QTest::newRow("thousands of digits saturate")
        << esc + QByteArray(5000, '9') + "BA" << 80 << false
        << QString("%1,0=A/7/0@5003").arg(kLastRow80) << kLastRow80 + 1 << kLastRow80 << 1;
    QTest::newRow("10000 parameters: the first 16 count")
        << esc + QByteArray("1;").repeated(10000) + "31mA" << 80 << false << "0,0=A/15/0@20005" << 1
        << 0 << 1;
    QTest::newRow("cursor to row 999999 stops at the last row")
        << esc + "999999;1HA\nB" << 80 << false << QString("%1,0=B/7/0@13").arg(kLastRow80)
        << kLastRow80 + 1 << kLastRow80 << 1;
    QTest::newRow("nothing but cursor moves")
        << esc + "5B" + esc + "3C" + esc + "H" + esc + "999B" + esc + "s" << 80 << false << "" << 0
        << 999 << 0;
    QTest::newRow("width 1") << QByteArray("AB") << 1 << false << "0,0=A/7/0@0 1,0=B/7/0@1" << 2
                             << 2 << 0;
}

void AnsiTest::interpreter() {
    QFETCH(QByteArray, input);
    QFETCH(int, width);
    QFETCH(bool, ice);
    QFETCH(QString, cells);
    QFETCH(int, height);
    QFETCH(int, cursorRow);
    QFETCH(int, cursorColumn);

    const std::string bytes = bytesOf(input);
    ansi::Interpreter whole({width, ice});
    whole.feed(bytes, 0);
    const ansi::Screen& screen = whole.screen();
    QCOMPARE(screen.height(), height);
    QCOMPARE(whole.cursorRow(), cursorRow);
    QCOMPARE(whole.cursorColumn(), cursorColumn);

    const QList<ExpectedCell> expected = parseCells(cells);
    for (const ExpectedCell& e : expected) {
        const Cell& got = screen.at(e.row, e.column);
        if (got != e.cell)
            QFAIL(qPrintable(QString("cell %1,%2: %3, expected %4")
                                 .arg(e.row)
                                 .arg(e.column)
                                 .arg(describe(got), describe(e.cell))));
    }
    // Every cell not listed is blank: untouched, or erased by a J or K.
    for (int r = 0; r < screen.height(); ++r)
        for (int c = 0; c < screen.width(); ++c) {
            const bool listed = std::any_of(expected.begin(), expected.end(), [&](const auto& e) {
                return e.row == r && e.column == c;
            });
            Cell blank = screen.at(r, c);
            if (blank.flags == ansi::kErased && blank.offset >= 0 &&
                blank.offset < Position(bytes.size()) &&
                (bytes[std::size_t(blank.offset)] == 'J' ||
                 bytes[std::size_t(blank.offset)] == 'K'))
                blank = Cell{};
            if (!listed && blank != Cell{})
                QFAIL(qPrintable(QString("cell %1,%2 is not blank: %3")
                                     .arg(r)
                                     .arg(c)
                                     .arg(describe(screen.at(r, c)))));
        }

    // Fed a byte at a time, or cut in two anywhere, the input gives the same picture and state.
    ansi::Interpreter bytewise({width, ice});
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytewise.feed(std::string_view(bytes).substr(i, 1), Position(i));
    QVERIFY(bytewise.screen() == screen);
    QVERIFY(bytewise.sameState(whole));
    const std::size_t cut = bytes.size() / 3;
    ansi::Interpreter halves({width, ice});
    halves.feed(std::string_view(bytes).substr(0, cut), 0);
    halves.feed(std::string_view(bytes).substr(cut), Position(cut));
    QVERIFY(halves.screen() == screen);
    QVERIFY(halves.sameState(whole));
}

namespace {

// A SAUCE record: the given fields, little-endian numbers, texts padded with spaces.
std::string makeSauce(const std::string& title, std::uint8_t dataType, std::uint8_t fileType,
                      std::uint16_t width, std::uint16_t height, std::uint8_t comments,
                      std::uint8_t flags, const std::string& font = "IBM VGA") {
    std::string r = "SAUCE00";
    auto text = [&](const std::string& s, std::size_t n) {
        r += s.substr(0, n) + std::string(n - std::min(n, s.size()), ' ');
    };
    auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            r += char((v >> (8 * i)) & 0xFF);
    };
    text(title, 35);
    text("Author", 20);
    text("Group", 20);
    r += "20171019";
    le(12345, 4);
    r += char(dataType);
    r += char(fileType);
    le(width, 2);
    le(height, 2);
    le(0, 2);
    le(0, 2);
    r += char(comments);
    r += char(flags);
    r += font.substr(0, 22) + std::string(22 - std::min<std::size_t>(22, font.size()), '\0');
    return r;
}

std::string commentBlock(const std::vector<std::string>& lines) {
    std::string b = "COMNT";
    for (const std::string& l : lines)
        b += l + std::string(64 - l.size(), ' ');
    return b;
}

} // namespace

void AnsiTest::sauceRecord_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("ice");
    QTest::addColumn<QStringList>("comments");
    QTest::addColumn<int>("start"); // where the record's part begins

    auto bytes = [](const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); };
    const std::string art = "\x1b[31mART\x1a";
    QTest::newRow("none") << bytes(art) << false << "" << 0 << false << QStringList() << 0;
    QTest::newRow("shorter than a record")
        << bytes("SAUCE00xyz") << false << "" << 0 << false << QStringList() << 0;
    QTest::newRow("wrong version")
        << bytes(art + "SAUCE01" + makeSauce("T", 1, 1, 80, 25, 0, 0).substr(7)) << false << "" << 0
        << false << QStringList() << 0;
    QTest::newRow("plain") << bytes(art + makeSauce("Title \xb0", 1, 1, 132, 40, 0, 0)) << true
                           << QString::fromLatin1("Title \xb0") << 132 << false << QStringList()
                           << int(art.size());
    QTest::newRow("record alone, the whole file")
        << bytes(makeSauce("T", 1, 1, 80, 25, 0, 1)) << true << "T" << 80 << true << QStringList()
        << 0;
    QTest::newRow("iCE flag") << bytes(art + makeSauce("T", 1, 1, 80, 25, 0, 0x13)) << true << "T"
                              << 80 << true << QStringList() << int(art.size());
    QTest::newRow("not character data: no width, no iCE")
        << bytes(art + makeSauce("T", 2, 0, 80, 25, 0, 1)) << true << "T" << 0 << false
        << QStringList() << int(art.size());
    QTest::newRow("two comments") << bytes(art + commentBlock({"first line", "second \xdb"}) +
                                           makeSauce("T", 1, 1, 80, 25, 2, 0))
                                  << true << "T" << 80 << false
                                  << QStringList{"first line", QString::fromLatin1("second \xdb")}
                                  << int(art.size());
    QTest::newRow("comment count larger than the file")
        << bytes(art + commentBlock({"one"}) + makeSauce("T", 1, 1, 80, 25, 255, 0)) << true << "T"
        << 80 << false << QStringList() << int(art.size() + 5 + 64);
    QTest::newRow("comment count pointing at no COMNT")
        << bytes(art + commentBlock({"one", "two"}) + makeSauce("T", 1, 1, 80, 25, 1, 0)) << true
        << "T" << 80 << false << QStringList() << int(art.size() + 5 + 128);
    QTest::newRow("comment count claiming none")
        << bytes(art + commentBlock({"one"}) + makeSauce("T", 1, 1, 80, 25, 0, 0)) << true << "T"
        << 80 << false << QStringList() << int(art.size() + 5 + 64);
    QTest::newRow("width 0 asks for none") << bytes(art + makeSauce("T", 1, 1, 0, 0, 0, 0)) << true
                                           << "T" << 0 << false << QStringList() << int(art.size());
    QTest::newRow("width 65535") << bytes(art + makeSauce("T", 1, 1, 65535, 0, 0, 0)) << true << "T"
                                 << 65535 << false << QStringList() << int(art.size());
}

void AnsiTest::sauceRecord() {
    QFETCH(QByteArray, file);
    QFETCH(bool, found);
    QFETCH(QString, title);
    QFETCH(int, width);
    QFETCH(bool, ice);
    QFETCH(QStringList, comments);
    QFETCH(int, start);

    const std::string bytes = bytesOf(file);
    const std::optional<sauce::Record> r = sauce::readSauce(bytes);
    QCOMPARE(r.has_value(), found);
    if (!r)
        return;
    QCOMPARE(QString::fromLatin1(r->title), title);
    QCOMPARE(r->author, std::string("Author"));
    QCOMPARE(r->group, std::string("Group"));
    QCOMPARE(r->date, std::string("20171019"));
    QCOMPARE(r->fontName, std::string("IBM VGA"));
    QCOMPARE(r->characterWidth(), width);
    QCOMPARE(r->iceColours(), ice);
    QStringList got;
    for (const std::string& c : r->comments)
        got << QString::fromLatin1(c);
    QCOMPARE(got, comments);
    QCOMPARE(int(r->start), start);
    // Read from a tail of the file, it is the same record.
    const std::size_t keep = std::min(bytes.size(), sauce::kMaxTail);
    const auto fromTail =
        sauce::readSauceTail(std::string_view(bytes).substr(bytes.size() - keep), bytes.size());
    QVERIFY(fromTail);
    QCOMPARE(fromTail->start, r->start);
    QCOMPARE(fromTail->comments, r->comments);
}

void AnsiTest::cellsKeepFarOffsets_data() {
    QTest::addColumn<qint64>("offset");
    QTest::newRow("past 4 GiB") << (qint64(1) << 32) + 5;
    QTest::newRow("past 1 TiB") << (qint64(1) << 40) + 3;
    QTest::newRow("near the largest") << (qint64(1) << 47) - 8;
}

void AnsiTest::cellsKeepFarOffsets() {
    // Bytes far into a huge document: each cell names its byte, and an erase its final byte.
    QFETCH(qint64, offset);
    ansi::Interpreter in;
    in.feed("AB\x1b[1K", offset);
    const ansi::Screen& s = in.screen();
    QCOMPARE(s.at(0, 0).offset, offset + 5);
    QCOMPARE(s.at(0, 0).flags, std::uint64_t(ansi::kErased));
    QCOMPARE(s.at(0, 1).offset, offset + 5);
    in.feed("CD", offset + 6);
    QCOMPARE(s.at(0, 2).offset, offset + 6);
    QCOMPARE(s.at(0, 3).offset, offset + 7);
    QCOMPARE(s.at(0, 3).glyph, std::uint64_t('D'));
}

void AnsiTest::fileUsesItsSauceRecord() {
    // 40 columns and iCE colours from the record; the record's bytes are not drawn, with or
    // without SUB before them.
    const std::string art = std::string(45, 'x') + "\x1b[5;41mB";
    for (const std::string& end : {std::string("\x1a"), std::string()}) {
        const std::string file =
            art + end + commentBlock({"c"}) + makeSauce("T", 1, 1, 40, 2, 1, 1);
        const ansi::Screen s = ansi::interpretFile(file);
        QCOMPARE(s.width(), 40);
        QCOMPARE(s.height(), 2);
        QCOMPARE(s.at(1, 4).glyph, std::uint8_t('x'));
        QCOMPARE(s.at(1, 5).glyph, std::uint8_t('B'));
        QCOMPARE(s.at(1, 5).bg, Colour(9));
        QCOMPARE(s.at(1, 6), Cell{});
    }
    // No record: 80 columns, blink blinks.
    const ansi::Screen plain = ansi::interpretFile(art);
    QCOMPARE(plain.width(), 80);
    QCOMPARE(plain.height(), 1);
    QCOMPARE(plain.at(0, 45).bg, Colour(1));
    QCOMPARE(plain.at(0, 45).flags, std::uint8_t(ansi::kBlink));
    // A width the record cannot mean is held to the largest screen.
    const ansi::Screen wide = ansi::interpretFile(art + makeSauce("T", 1, 1, 65535, 1, 0, 0));
    QCOMPARE(wide.width(), ansi::kMaxWidth);
}

void AnsiTest::randomBytesStayBounded() {
    // Random bytes, and random bytes rich in ESC [ and digits: whatever they do, the screen
    // stays within its row limit and every drawn cell names a byte that drew it.
    QRandomGenerator rng(12345);
    for (int kind = 0; kind < 2; ++kind) {
        std::string bytes(std::size_t(1) << 19, '\0');
        for (char& c : bytes) {
            const quint32 v = rng.generate();
            c = kind == 0 ? char(v) : "\x1b[0123456789;;HmABCDJKstu\n\rxy"[v % 30];
        }
        // SUB would end it early.
        std::replace(bytes.begin(), bytes.end(), '\x1a', 'z');
        for (int width : {80, 1, ansi::kMaxWidth}) {
            const ansi::Screen s = ansi::interpret(bytes, {width, false});
            QVERIFY(s.height() <= ansi::maxRows(width));
            for (int r = 0; r < s.height(); ++r)
                if (const Cell* row = s.row(r))
                    for (int c = 0; c < s.width(); ++c) {
                        if (row[c].flags & ansi::kErased)
                            QVERIFY(bytes[std::size_t(row[c].offset)] == 'J' ||
                                    bytes[std::size_t(row[c].offset)] == 'K');
                        else if (row[c].offset >= 0)
                            QCOMPARE(row[c].glyph, std::uint8_t(bytes[std::size_t(row[c].offset)]));
                    }
        }
    }
}

namespace {

// Bytes as ANSI art has them: text, colours, cursor moves, line breaks, and now and then
// something broken.
std::string artFragment(QRandomGenerator& rng, int length, bool withSub) {
    static const char* const kPieces[] = {
        "\x1b[0;1;30m", "\x1b[16C",    "\xb2\xb2", "\xdb\xdc\xdf",
        "\r\n",         "\x1b[44;5m",  "\x1b[A",   "\x1b[2B",
        "\x1b[s",       "\x1b[u",      "\x1b[K",   "\x1b[1;255;0;99t",
        "\x1b[",        "\x1b[12;40H", "\x1b[7m",  "x",
        "\t",           "\x1b[2J",     "\n",       "\x1b[3D",
    };
    std::string s;
    while (int(s.size()) < length) {
        if (withSub && rng.bounded(40) == 0)
            s += '\x1a';
        else
            s += kPieces[rng.bounded(int(std::size(kPieces)))];
    }
    return s;
}

} // namespace

void AnsiTest::pictureFromCheckpointsEqualsFullReading() {
    // Many edits of every kind — insertions and deletions short and long, replacements, undo
    // (which puts back pieces the picture's snapshot still shares), SAUCE records added,
    // changed and removed — and after each the picture equals a full reading of the bytes.
    QRandomGenerator rng(777);
    struct Run {
        ansi::Picture::Limits limits;
        bool withSub;
        bool slices;
    };
    const Run runs[] = {
        {{64, std::int64_t(1) << 30}, false, false},
        {{64, std::int64_t(1) << 30}, true, false},
        {{256, std::int64_t(1) << 30}, false, true},
        {{1024, std::int64_t(1) << 30}, false, false},
        // So little memory for checkpoints that they stop early.
        {{64, 20000}, false, false},
    };
    const int steps = 120;
    for (const Run& run : runs) {
        Document doc;
        doc.insert(0, artFragment(rng, 20000, false));
        ansi::Picture picture(run.limits);
        picture.update(doc);
        QVERIFY(picture.complete());
        QVERIFY(picture.screen() == ansi::interpretFile(doc.bytes()));
        std::string before = doc.bytes();
        int met = 0; // edits after which the reading stopped before the end
        for (int step = 0; step < steps; ++step) {
            const Position length = doc.length();
            const Position at = Position(rng.bounded(quint64(length + 1)));
            // Short, middling and long.
            const int scale = std::array{20, 200, 3000}[rng.bounded(3)];
            const std::optional<sauce::Record> record = ansi::sauceOf(doc);
            switch (rng.bounded(8)) {
            case 0:
            case 1:
                doc.insert(at, artFragment(rng, 1 + rng.bounded(scale), run.withSub));
                break;
            case 2:
            case 3:
                doc.erase(at, 1 + rng.bounded(scale));
                break;
            case 4:
                doc.replace(at, rng.bounded(scale),
                            artFragment(rng, 1 + rng.bounded(scale), run.withSub));
                break;
            case 5:
                doc.replace(std::max<Position>(0, length - 1 - rng.bounded(40)), 1,
                            artFragment(rng, 1, run.withSub));
                break;
            case 6:
                doc.undo();
                break;
            default:
                // The SAUCE record: added with another width or iCE, its width changed, or
                // removed.
                if (!record) {
                    doc.insert(length, makeSauce("T", 1, 1, std::uint16_t(40 + rng.bounded(100)),
                                                 25, 0, std::uint8_t(rng.bounded(2))));
                } else if (rng.bounded(2) == 0 && length >= 128) {
                    doc.replace(length - 128 + 96, 1, std::string(1, char(40 + rng.bounded(60))));
                } else {
                    doc.erase(Position(record->start), length - Position(record->start));
                }
                break;
            }
            const std::string bytes = doc.bytes();
            // The first byte that changed (an edit may put back the same bytes).
            const Position editAt =
                std::mismatch(bytes.begin(), bytes.end(), before.begin(), before.end()).first -
                bytes.begin();
            before = bytes;
            const Position from = picture.sync(doc);
            QVERIFY2(from <= editAt, qPrintable(QString("edit at %1 read from %2, run %3")
                                                    .arg(editAt)
                                                    .arg(from)
                                                    .arg(&run - runs)));
            // Checkpoints stay close together: an edit reads again from one near it.
            const bool sub = bytes.find('\x1a') != std::string::npos;
            const std::optional<sauce::Record> now = ansi::sauceOf(doc);
            const bool sameScreen = ansi::optionsFor(record ? &*record : nullptr) ==
                                    ansi::optionsFor(now ? &*now : nullptr);
            if (!sub && sameScreen && run.limits.checkpointBytes > (1 << 20) &&
                editAt < Position(record ? record->start : length))
                QVERIFY2(editAt - from <= 2 * std::max(run.limits.spacing,
                                                       length / ansi::Picture::kMaxCheckpoints + 1),
                         qPrintable(QString("run %1 step %2: edit at %3 read from %4")
                                        .arg(&run - runs)
                                        .arg(step)
                                        .arg(editAt)
                                        .arg(from)));
            if (run.slices) {
                // A reading in slices, with the picture checked part-way.
                while (!picture.advance(doc, 1000))
                    QVERIFY(!picture.complete());
            } else {
                QVERIFY(picture.advance(doc));
            }
            if (picture.bytesReadSinceSync() < (now ? Position(now->start) : doc.length()) - from)
                ++met;
            if (!(picture.screen() == ansi::interpretFile(bytes)))
                QFAIL(qPrintable(QString("run %1 step %2: the picture differs from a full reading")
                                     .arg(&run - runs)
                                     .arg(step)));
        }
        // The readings met again after many of the edits (when checkpoints did not stop).
        if (!run.withSub && run.limits.checkpointBytes > (1 << 20))
            QVERIFY2(met > steps / 10,
                     qPrintable(QString("run %1: met %2 times").arg(&run - runs).arg(met)));
        // Checkpoints were made all along, or stopped early for want of memory.
        const Position spacing = std::max(run.limits.spacing, doc.length() / 256 + 1);
        if (run.limits.checkpointBytes < (1 << 20))
            QVERIFY(picture.checkpointCount() < doc.length() / spacing / 2);
        else if (!run.withSub)
            QVERIFY(picture.checkpointCount() > doc.length() / spacing / 2);
    }
}

void AnsiTest::pictureMeetsTheOldReading_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QByteArray>("inserted");
    QTest::addColumn<bool>("meets");
    // The fixture: 400 rows, each in its own colour, set at its start.
    QTest::newRow("a glyph typed") << 100 << 0 << QByteArray("x") << true;
    QTest::newRow("glyphs removed") << 100 << 5 << QByteArray() << true;
    QTest::newRow("a colour that the next row sets again")
        << 100 << 0 << QByteArray("\x1b[1;35m") << true;
    QTest::newRow("glyphs typed past the last column: the row wraps, the rows after move")
        << 100 << 0 << QByteArray(30, 'x') << false;
    QTest::newRow("a line break: every row after it moves")
        << 100 << 0 << QByteArray("\r\n") << false;
    QTest::newRow("a saved cursor that nothing restores")
        << 100 << 0 << QByteArray("\x1b[s") << false;
    QTest::newRow("the whole screen erased") << 5000 << 0 << QByteArray("\x1b[2J") << false;
}

void AnsiTest::pictureMeetsTheOldReading() {
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QByteArray, inserted);
    QFETCH(bool, meets);
    std::string art;
    for (int row = 0; row < 400; ++row)
        art += "\x1b[0;3" + std::to_string(row % 8) + "m" + std::string(50, char('A' + row % 26)) +
               "\x1b[8C" + std::string(12, '\xdb') + "\r\n";
    Document doc;
    doc.insert(0, art);
    ansi::Picture picture({512, std::int64_t(1) << 30});
    picture.update(doc);
    doc.replace(at, removed, bytesOf(inserted));
    const Position from = picture.sync(doc);
    QVERIFY(picture.advance(doc));
    QVERIFY(picture.screen() == ansi::interpretFile(doc.bytes()));
    if (meets)
        QVERIFY2(picture.bytesReadSinceSync() <= at - from + 1024,
                 qPrintable(QString("read %1 bytes").arg(picture.bytesReadSinceSync())));
    else
        QCOMPARE(picture.bytesReadSinceSync(), doc.length() - from);
    // Typing on at the same place meets again, and the picture stays right.
    for (int i = 0; i < 5; ++i) {
        doc.insert(at + i, "y");
        picture.update(doc);
        QVERIFY(picture.screen() == ansi::interpretFile(doc.bytes()));
    }
}

void AnsiTest::pictureFollowsSauceChanges() {
    // A record added, changed and removed at the end changes the screen's width, and with it
    // the whole picture.
    Document doc;
    const std::string art = std::string(60, 'x') + "\x1b[5;41mB";
    doc.insert(0, art);
    ansi::Picture picture({16, 1 << 30});
    picture.update(doc);
    QCOMPARE(picture.screen().width(), 80);
    const std::string record = makeSauce("T", 1, 1, 40, 2, 0, 1);
    doc.insert(doc.length(), record);
    picture.update(doc);
    QCOMPARE(picture.screen().width(), 40);
    QVERIFY(picture.options().iceColours);
    QVERIFY(picture.screen() == ansi::interpretFile(doc.bytes()));
    doc.replace(doc.length() - 128 + 96, 1, "\x32"); // width 50
    picture.update(doc);
    QCOMPARE(picture.screen().width(), 50);
    QVERIFY(picture.sauceRecord());
    doc.erase(Position(art.size()), Position(record.size()));
    picture.update(doc);
    QVERIFY(!picture.sauceRecord());
    QCOMPARE(picture.screen().width(), 80);
    QVERIFY(picture.screen() == ansi::interpretFile(doc.bytes()));
}

void AnsiTest::pictureCellLookups() {
    Document doc;
    doc.insert(0, "AB\x1b[2;3HC\x1b[1;1HZ\r\n\x1b[3;79HWXY");
    ansi::Picture picture({4, 1 << 30}); // checkpoints inside the sequences too
    picture.update(doc);
    QCOMPARE(picture.cellOf(doc, 1), (ansi::CellPosition{0, 1}));
    QCOMPARE(picture.cellOf(doc, 8), (ansi::CellPosition{1, 2}));
    QVERIFY(!picture.cellOf(doc, 0));  // A was drawn over by Z
    QVERIFY(!picture.cellOf(doc, 3));  // part of a sequence
    QVERIFY(!picture.cellOf(doc, 16)); // CR
    QCOMPARE(picture.cellOf(doc, 15), (ansi::CellPosition{0, 0}));
    QVERIFY(!picture.cellOf(doc, 24));
    QCOMPARE(picture.cellOf(doc, 25), (ansi::CellPosition{2, 78}));
    QCOMPARE(picture.cellOf(doc, 26), (ansi::CellPosition{2, 79}));
    QCOMPARE(picture.cellOf(doc, 27), (ansi::CellPosition{3, 0})); // wrapped
    QVERIFY(!picture.cellOf(doc, 28));                             // past the end
    // Every drawn cell is found from its byte.
    for (int r = 0; r < picture.screen().height(); ++r)
        for (int c = 0; c < picture.screen().width(); ++c)
            if (const Position o = picture.screen().at(r, c).offset; o >= 0)
                QCOMPARE(picture.cellOf(doc, o), (ansi::CellPosition{r, c}));
    QCOMPARE(picture.rowAt(doc, 2), 0);
    QCOMPARE(picture.rowAt(doc, 9), 1);
    QCOMPARE(picture.rowAt(doc, 18), 1);
    QCOMPARE(picture.rowAt(doc, 100), 3);
}

QTEST_GUILESS_MAIN(AnsiTest)
#include "ansi_test.moc"
