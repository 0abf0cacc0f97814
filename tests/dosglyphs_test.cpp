// The DOS glyph table against code page 437 as written out here, character by character,
// and the way back from a character to its byte; which glyphs make words.
#include "dosglyphs.h"
#include "wordmotion.h"

#include <QtTest>

namespace {

// 0x01-0x1F, 0x20-0x7E and 0x7F-0xFE, as a DOS screen shows them.
const char* const kControls = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
// One character for each byte from 0x7F to 0xFE: 1 for the house, then 48 for each of 0x80-0xAF
// and 0xB0-0xDF, then 31 for 0xE0-0xFE, which is 128 in all.
const char* const kHigh = "⌂"
                          "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
                          "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
                          "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■";

} // namespace

// Checks that toUnicode and fromUnicode agree with each other, with the strings above, and with
// word motion's byte classes.
class DosGlyphsTest : public QObject {
    Q_OBJECT

private slots:
    void glyphs_data();
    void glyphs();
    void blanks();
    void reverseLookup_data();
    void reverseLookup();
    void everyGlyphLeadsBack();
    void wordGlyphsAreLettersAndNumbers();
};

void DosGlyphsTest::glyphs_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0x01-0x1F pictures") << 0x01 << QString::fromUtf8(kControls);
    QString ascii;
    // The ASCII row is built from 0x20 to 0x7E, 95 characters that map to themselves.
    for (char16_t c = 0x20; c < 0x7F; ++c)
        ascii += QChar(c);
    QTest::newRow("0x20-0x7E ASCII") << 0x20 << ascii;
    QTest::newRow("0x7F-0xFE code page 437") << 0x7F << QString::fromUtf8(kHigh);
}

void DosGlyphsTest::glyphs() {
    QFETCH(int, first);
    QFETCH(QString, expected);
    // Every expected character is in the BMP, so each code point lines up with the byte `first +
    // i`.
    const QList<uint> points = expected.toUcs4();
    for (int i = 0; i < points.size(); ++i) {
        const int byte = first + i;
        QVERIFY2(
            dosglyphs::toUnicode(std::uint8_t(byte)) == points[i],
            qPrintable(QString("byte 0x%1: U+%2, expected U+%3")
                           .arg(byte, 2, 16, QChar('0'))
                           .arg(uint(dosglyphs::toUnicode(std::uint8_t(byte))), 4, 16, QChar('0'))
                           .arg(points[i], 4, 16, QChar('0'))));
    }
}

void DosGlyphsTest::blanks() {
    // The two bytes left out of the strings: 0x00 shows as a space and 0xFF as a no-break space.
    QCOMPARE(uint(dosglyphs::toUnicode(0x00)), 0x20u);
    QCOMPARE(uint(dosglyphs::toUnicode(0xFF)), 0xA0u);
    QCOMPARE(uint(dosglyphs::toUnicode(0x80)), 0xC7u);   // Ç
    QCOMPARE(uint(dosglyphs::toUnicode(0xB0)), 0x2591u); // ░
    QCOMPARE(uint(dosglyphs::toUnicode(0xDB)), 0x2588u); // █
    QCOMPARE(uint(dosglyphs::toUnicode(0xFE)), 0x25A0u); // ■
}

void DosGlyphsTest::reverseLookup_data() {
    QTest::addColumn<uint>("ch");
    QTest::addColumn<int>("byte"); // -1: none
    // Two bytes show a space, and fromUnicode gives the printable 0x20 back rather than 0x00.
    QTest::newRow("space is 0x20, not 0x00") << 0x20u << 0x20;
    QTest::newRow("no-break space") << 0xA0u << 0xFF;
    QTest::newRow("smiley") << 0x263Au << 0x01;
    QTest::newRow("house") << 0x2302u << 0x7F;
    QTest::newRow("letter") << uint('A') << 0x41;
    QTest::newRow("full block") << 0x2588u << 0xDB;
    // Control characters and DEL have no byte, because those bytes show pictures such as the
    // smiley and the house instead.
    QTest::newRow("NUL") << 0x00u << -1;
    QTest::newRow("LF") << 0x0Au << -1;
    QTest::newRow("DEL") << 0x7Fu << -1;
    QTest::newRow("A grave, not in 437") << 0xC0u << -1;
    QTest::newRow("euro") << 0x20ACu << -1;
    QTest::newRow("beyond the BMP") << 0x1F600u << -1;
}

void DosGlyphsTest::reverseLookup() {
    QFETCH(uint, ch);
    QFETCH(int, byte);
    const std::optional<std::uint8_t> b = dosglyphs::fromUnicode(char32_t(ch));
    QCOMPARE(b ? int(*b) : -1, byte);
}

// No two bytes share a glyph, save 0x00 whose blank is the space's.
void DosGlyphsTest::everyGlyphLeadsBack() {
    // Starts at 1: the existing note covers 0x00, and 0xFF's no-break space must lead back to
    // 0xFF.
    for (int b = 1; b < 256; ++b) {
        const auto back = dosglyphs::fromUnicode(dosglyphs::toUnicode(std::uint8_t(b)));
        QVERIFY2(back && *back == b, qPrintable(QString("byte 0x%1").arg(b, 2, 16, QChar('0'))));
    }
}

// Word motion's own table of letters and digits agrees with Unicode's (Qt's) for every glyph.
void DosGlyphsTest::wordGlyphsAreLettersAndNumbers() {
    for (int b = 0; b < 256; ++b) {
        const char32_t ch = dosglyphs::toUnicode(std::uint8_t(b));
        // Underscore is always part of a word. Tab, CR, LF and both blanks never are, whatever Qt
        // says of their characters. Any other byte is a word byte only when its character is a
        // letter or number, so 0xE0 (α) counts and 0xB0 (░) does not.
        const bool word = b == '_' || (b != '\t' && ch != 0x20 && ch != 0xA0 && b != '\r' &&
                                       b != '\n' && QChar(char16_t(ch)).isLetterOrNumber());
        QVERIFY2((wordmotion::classOf(std::uint8_t(b)) == wordmotion::ByteClass::Word) == word,
                 qPrintable(QString("byte 0x%1").arg(b, 2, 16, QChar('0'))));
    }
}

QTEST_APPLESS_MAIN(DosGlyphsTest)
#include "dosglyphs_test.moc"
