// The printed pages' walk, without a printer: which bytes go on which row of which page, how
// TABs become cells, where long lines are cut, how the document's line ends are counted, and
// the same rows from a document whose bytes lie in many pieces after edits.
#include "printlayout.h"

#include <QTest>

#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

Document documentOf(const QByteArray& bytes) {
    auto buffer = std::make_unique<char[]>(std::size_t(bytes.size()) + 1);
    std::memcpy(buffer.get(), bytes.constData(), std::size_t(bytes.size()));
    return Document(std::move(buffer), bytes.size());
}

// Every row as "page.row start-end |cells|", a TAB's cells shown as '~'.
QStringList rowsOf(const Document& doc, int columns, int rows) {
    QStringList out;
    PrintLayout layout(doc, {columns, rows});
    PrintLayout::Row row;
    while (layout.next(row) && out.size() < 100000) {
        QByteArray cells = QByteArray::fromStdString(row.cells);
        cells.replace('\t', '~');
        out << QString("%1.%2 %3-%4 |%5|")
                   .arg(row.page)
                   .arg(row.row)
                   .arg(row.start)
                   .arg(row.end)
                   .arg(QString::fromLatin1(cells));
    }
    return out;
}

} // namespace

class PrintLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void rowsFollowTheRules_data();
    void rowsFollowTheRules();
};

void PrintLayoutTest::rows_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty document: one blank page")
        << QByteArray() << 80 << 60 << QStringList{"0.0 0-0 ||"};
    QTest::newRow("short lines") << QByteArray("ab\r\ncd") << 80 << 60
                                 << QStringList{"0.0 0-2 |ab|", "0.1 4-6 |cd|"};
    QTest::newRow("TABs expand to the next multiple of 8")
        << QByteArray("a\tb\t\tc") << 80 << 60
        << QStringList{"0.0 0-6 |a~~~~~~~b~~~~~~~~~~~~~~~c|"};
    QTest::newRow("TAB ending at the page's edge stays")
        << QByteArray("abcd\tXY") << 10 << 60 << QStringList{"0.0 0-7 |abcd~~~~XY|"};
    QTest::newRow("TAB across the page's edge moves whole to the next row")
        << QByteArray("abcdefgh\tX") << 10 << 60
        << QStringList{"0.0 0-8 |abcdefgh|", "0.1 8-10 |~~~~~~~~X|"};
    QTest::newRow("TAB wider than the page keeps its row")
        << QByteArray("\tab\tc") << 5 << 60
        << QStringList{"0.0 0-1 |~~~~~~~~|", "0.1 1-3 |ab|", "0.2 3-4 |~~~~~~~~|", "0.3 4-5 |c|"};
    QTest::newRow("line longer than the page's width")
        << QByteArray("abcdefghij\nk") << 4 << 60
        << QStringList{"0.0 0-4 |abcd|", "0.1 4-8 |efgh|", "0.2 8-10 |ij|", "0.3 11-12 |k|"};
    QTest::newRow("line exactly the page's width: no empty row after it")
        << QByteArray("abcdefgh\nij") << 4 << 60
        << QStringList{"0.0 0-4 |abcd|", "0.1 4-8 |efgh|", "0.2 9-11 |ij|"};
    QTest::newRow("page boundary exactly at a line end")
        << QByteArray("abcd\r\nefgh\r\nij") << 4 << 2
        << QStringList{"0.0 0-4 |abcd|", "0.1 6-10 |efgh|", "1.0 12-14 |ij|"};
    QTest::newRow("last page full: no page after it")
        << QByteArray("abcdefgh") << 4 << 2 << QStringList{"0.0 0-4 |abcd|", "0.1 4-8 |efgh|"};
    QTest::newRow("a final line end starts an empty row, on a page of its own")
        << QByteArray("ab\r\ncd\r\n") << 80 << 2
        << QStringList{"0.0 0-2 |ab|", "0.1 4-6 |cd|", "1.0 8-8 ||"};
    QTest::newRow("CR LF, LF and a lone CR each end a line")
        << QByteArray("a\r\nb\nc\rd") << 80 << 60
        << QStringList{"0.0 0-1 |a|", "0.1 3-4 |b|", "0.2 5-6 |c|", "0.3 7-8 |d|"};
    QTest::newRow("LF CR is two line ends")
        << QByteArray("a\n\rb") << 80 << 60
        << QStringList{"0.0 0-1 |a|", "0.1 2-2 ||", "0.2 3-4 |b|"};
    QTest::newRow("CR CR LF is two line ends")
        << QByteArray("a\r\r\nb") << 80 << 60
        << QStringList{"0.0 0-1 |a|", "0.1 2-2 ||", "0.2 4-5 |b|"};
    QTest::newRow("empty lines are empty rows")
        << QByteArray("\r\n\n\r") << 80 << 60
        << QStringList{"0.0 0-0 ||", "0.1 2-2 ||", "0.2 3-3 ||", "0.3 4-4 ||"};
    QTest::newRow("1 row pages") << QByteArray("a\nbcdef\n") << 3 << 1
                                 << QStringList{"0.0 0-1 |a|", "1.0 2-5 |bcd|", "2.0 5-7 |ef|",
                                                "3.0 8-8 ||"};
    QTest::newRow("1 column pages")
        << QByteArray("ab\tc") << 1 << 3
        << QStringList{"0.0 0-1 |a|", "0.1 1-2 |b|", "0.2 2-3 |~~~~~~~~|", "1.0 3-4 |c|"};
    QTest::newRow("sizes below 1 are taken as 1")
        << QByteArray("ab") << 0 << -3 << QStringList{"0.0 0-1 |a|", "1.0 1-2 |b|"};
    QTest::newRow("every byte is its own cell, NUL and 255 included")
        << QByteArray("\0\x01\xff\x1a ", 5) << 80 << 60
        << QStringList{QString("0.0 0-5 |") + QChar(0) + QChar(1) + QChar(0xff) + QChar(0x1a) +
                       " |"};
}

void PrintLayoutTest::rows() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QStringList, expected);
    const Document doc = documentOf(bytes);
    QCOMPARE(rowsOf(doc, columns, rows), expected);
}

// Longer documents, whole and after edits that leave their bytes in many pieces: the rows
// are the same either way, hold every byte of every line once and in order, are cut only
// where the next byte would pass the edge, and fill pages top to bottom.
void PrintLayoutTest::rowsFollowTheRules_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("tabPercent");
    QTest::newRow("80 x 60, few TABs") << 80 << 60 << 2;
    QTest::newRow("7 x 3, many TABs") << 7 << 3 << 30;
    QTest::newRow("9 x 1, some TABs") << 9 << 1 << 10;
    QTest::newRow("1 x 5, no TABs") << 1 << 5 << 0;
}

void PrintLayoutTest::rowsFollowTheRules() {
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, tabPercent);

    std::mt19937 random(uint32_t(columns * 1000 + rows * 10 + tabPercent));
    std::string text;
    for (int line = 0; line < 300; ++line) {
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i)
            text += int(random() % 100) < tabPercent ? '\t' : char('a' + random() % 26);
        static const char* const ends[] = {"\r\n", "\n", "\r"};
        text += ends[random() % 3];
    }
    const Document whole = documentOf(QByteArray::fromStdString(text));
    // The same bytes in pieces: a small start, then the rest inserted bit by bit.
    Document pieces = documentOf(QByteArray::fromStdString(text.substr(0, 10)));
    for (std::size_t at = 10; at < text.size();) {
        const std::size_t n = std::min<std::size_t>(1 + random() % 50, text.size() - at);
        pieces.insert(Position(at), text.substr(at, n));
        at += n;
    }
    QCOMPARE(pieces.bytes(), text);
    QCOMPARE(rowsOf(pieces, columns, rows), rowsOf(whole, columns, rows));

    PrintLayout layout(pieces, {columns, rows});
    PrintLayout::Row row;
    std::int64_t index = 0;
    Line line(0);
    Position expectedStart = 0;
    while (layout.next(row)) {
        QCOMPARE(row.page, index / rows);
        QCOMPARE(row.row, int(index % rows));
        ++index;
        const Position lineEnd = pieces.lineEnd(line);
        if (expectedStart > lineEnd) { // the line before ended: this row opens the next one
            ++line;
            QCOMPARE(row.start, pieces.lineStart(line));
        } else {
            QCOMPARE(row.start, expectedStart);
        }
        QVERIFY(row.end <= pieces.lineEnd(line));
        // Only an empty line makes an empty row: every other row takes a byte at least.
        QVERIFY(row.end > row.start || pieces.lineStart(line) == pieces.lineEnd(line));
        // Its cells: each byte's own, a TAB's up to the next multiple of 8.
        std::string cells;
        for (const char c : pieces.text(row.start, row.end - row.start))
            cells.append(c == '\t' ? 8 - cells.size() % 8 : 1, c);
        QCOMPARE(row.cells, cells);
        const bool oneByte = row.end - row.start == 1;
        QVERIFY2(Column(cells.size()) <= columns || oneByte, qPrintable(QString::number(index)));
        if (row.end < pieces.lineEnd(line)) { // cut: the next byte would not have fitted
            const std::uint8_t next = pieces.at(row.end);
            const std::size_t after = next == '\t' ? (cells.size() / 8 + 1) * 8 : cells.size() + 1;
            QVERIFY(Column(after) > columns);
            expectedStart = row.end;
        } else {
            expectedStart = row.end + 1; // past the line's end: the next row opens a new line
        }
    }
    QCOMPARE(line, pieces.lineCount() - 1);
    QVERIFY(!layout.next(row));
}

QTEST_GUILESS_MAIN(PrintLayoutTest)
#include "printlayout_test.moc"
