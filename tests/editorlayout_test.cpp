// Where bytes fall on the editor's grid: the column mapping (TAB stops), word-wrap layouts,
// walking visual lines both ways, and long lines split into segments. No display needed.
#include "textlayout.h"

#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

Document makeDocument(const std::string& bytes) {
    auto buf = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(buf.get(), bytes.data(), bytes.size());
    return Document(std::move(buf), Position(bytes.size()));
}

// The visual lines of the whole document, walked forward, as "bytes|bytes|...".
QString render(const Document& doc, const TextLayout& layout) {
    QStringList rows;
    VisualLine vl = layout.first();
    do {
        rows << QString::fromLatin1(doc.text(vl.start, vl.end - vl.start));
    } while (layout.next(vl));
    return rows.join(QLatin1Char('|'));
}

// The column of `pos` on its line counted the plain way, byte by byte from the line start.
Column naiveColumn(const std::string& bytes, std::size_t lineStart, std::size_t pos) {
    Column col = 0;
    for (std::size_t i = lineStart; i < pos; ++i)
        col = bytes[i] == '\t' ? (col / 8 + 1) * 8 : col + 1;
    return col;
}

} // namespace

class EditorLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void columns_data();
    void columns();
    void wrapLayouts_data();
    void wrapLayouts();
    void positionNear_data();
    void positionNear();
    void longWrappedLines_data();
    void longWrappedLines();
    void farRowsOfLongLines_data();
    void farRowsOfLongLines();
    void longUnwrappedLineColumns();
    void editsAreSeen();
};

void EditorLayoutTest::columns_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("column");
    QTest::newRow("empty") << QByteArray() << qint64(0);
    QTest::newRow("plain") << QByteArray("abc") << qint64(3);
    QTest::newRow("tab at 0") << QByteArray("\t") << qint64(8);
    QTest::newRow("tab at 1") << QByteArray("a\t") << qint64(8);
    QTest::newRow("tab at 7") << QByteArray("1234567\t") << qint64(8);
    QTest::newRow("tab at 8") << QByteArray("12345678\t") << qint64(16);
    QTest::newRow("two tabs") << QByteArray("\t\t") << qint64(16);
    QTest::newRow("tab then text") << QByteArray("ab\tcd\te") << qint64(17);
    QTest::newRow("control bytes are one cell") << QByteArray("\x01\x00\xff", 3) << qint64(3);
}

void EditorLayoutTest::columns() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, column);
    // The block version (used for scanning) and the byte version (used for drawing) agree.
    QCOMPARE(textlayout::columnAfter(0, bytes.constData(), std::size_t(bytes.size())), column);
    Column col = 0;
    for (char c : bytes)
        col = textlayout::columnAfter(col, std::uint8_t(c));
    QCOMPARE(col, column);
}

void EditorLayoutTest::wrapLayouts_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("rows");
    QTest::newRow("fits") << QByteArray("hello world") << 20 << "hello world";
    QTest::newRow("exactly fits") << QByteArray("hello") << 5 << "hello";
    QTest::newRow("break after blank") << QByteArray("hello world") << 8 << "hello |world";
    QTest::newRow("blank hangs at the edge") << QByteArray("hello world") << 5 << "hello |world";
    QTest::newRow("last blank wins") << QByteArray("a b cd e") << 5 << "a b |cd e";
    QTest::newRow("word longer than width") << QByteArray("abcdefghij") << 4 << "abcd|efgh|ij";
    QTest::newRow("long word after a short one")
        << QByteArray("ab cdefghijkl") << 5 << "ab |cdefg|hijkl";
    QTest::newRow("tab reaching the edge") << QByteArray("a\tb") << 8 << "a\t|b";
    QTest::newRow("tab past the edge hangs") << QByteArray("\t\t\tx") << 10 << "\t\t|\tx";
    QTest::newRow("tab wider than width") << QByteArray("\tab") << 1 << "\t|a|b";
    QTest::newRow("each logical line wraps on its own")
        << QByteArray("one two\r\nthree") << 4 << "one |two|thre|e";
    QTest::newRow("empty lines") << QByteArray("\n\r\n\r") << 4 << "|||";
    QTest::newRow("terminators take no column") << QByteArray("abcd\r\nef") << 4 << "abcd|ef";
    QTest::newRow("wrap off") << QByteArray("hello world\nx") << 0 << "hello world|x";
}

void EditorLayoutTest::wrapLayouts() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(QString, rows);
    const Document doc = makeDocument(bytes.toStdString());
    TextLayout layout(&doc);
    layout.setWrapWidth(width);
    QCOMPARE(render(doc, layout), rows);

    // Walking back from the end gives the same rows, and every position maps to the row
    // that holds it (a wrap point to the row it starts).
    std::vector<VisualLine> forward;
    VisualLine vl = layout.first();
    do {
        forward.push_back(vl);
    } while (layout.next(vl));
    vl = layout.last();
    for (auto it = forward.rbegin(); it != forward.rend(); ++it) {
        QCOMPARE(vl, *it);
        if (std::next(it) != forward.rend())
            QVERIFY(layout.prev(vl));
    }
    QVERIFY(!layout.prev(vl));
    for (const VisualLine& row : forward) {
        const bool lastOfLine = row.end == row.lineEnd;
        for (Position p = row.start; p < row.end + (lastOfLine ? 1 : 0); ++p)
            QCOMPARE(layout.lineAt(p), row);
    }
}

void EditorLayoutTest::positionNear_data() {
    QTest::addColumn<double>("column");
    QTest::addColumn<qint64>("position");
    // "a\tbc": a in [0,1), TAB in [1,8), b in [8,9), c in [9,10).
    QTest::newRow("left of everything") << -3.0 << qint64(0);
    QTest::newRow("left half of a") << 0.4 << qint64(0);
    QTest::newRow("right half of a") << 0.6 << qint64(1);
    QTest::newRow("left half of the tab") << 4.4 << qint64(1);
    QTest::newRow("right half of the tab") << 4.6 << qint64(2);
    QTest::newRow("middle of b goes before it") << 8.5 << qint64(2);
    QTest::newRow("right half of c") << 9.7 << qint64(4);
    QTest::newRow("past the end") << 100.0 << qint64(4);
}

void EditorLayoutTest::positionNear() {
    QFETCH(double, column);
    QFETCH(qint64, position);
    const Document doc = makeDocument("a\tbc\r\nnext");
    TextLayout layout(&doc);
    QCOMPARE(layout.positionNear(layout.first(), column), position);
}

// A long line of `length` bytes made by `kind`, the same on every run.
std::string longLine(const QString& kind, Position length) {
    std::string s;
    std::uint32_t seed = 12345;
    const auto random = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    while (Position(s.size()) < length) {
        if (kind == "numbered words") { // words all of one length: rows never meet
            char word[16];
            std::snprintf(word, sizeof word, "%06u ", unsigned(s.size() / 7));
            s += word;
        } else if (kind == "varied words") {
            s += std::string(1 + random(12), char('a' + random(26)));
            s += ' ';
        } else if (kind == "tabs and blank runs") {
            s += std::string(1 + random(9), 'x');
            s += std::string(1 + random(3), random(4) == 0 ? '\t' : ' ');
        } else if (kind == "one word over and over") { // rows from different starts never meet
            s += "lorem ipsum dolor sit amet ";
        } else if (kind == "tabs in a pattern") {
            s += "ab\tcde f\t";
        } else if (kind == "words longer than a row") {
            s += std::string(random(5) == 0 ? 150 + random(200) : 1 + random(8), 'w');
            s += ' ';
        } else { // no blank at all
            s += char('A' + random(26));
        }
    }
    s.resize(std::size_t(length));
    return s;
}

// The starts of the rows of one line wrapped the plain way, from its start to its end.
std::vector<Position> plainWrap(const std::string& bytes, Position ls, Position le, int width) {
    std::vector<Position> starts;
    Position p = ls;
    do {
        starts.push_back(p);
        p += Position(textlayout::wrapLength(bytes.data() + p, std::size_t(le - p), width));
    } while (p < le);
    return starts;
}

void EditorLayoutTest::longWrappedLines_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::newRow("numbered words") << "numbered words" << 97;
    QTest::newRow("varied words") << "varied words" << 80;
    QTest::newRow("tabs and blank runs") << "tabs and blank runs" << 61;
    QTest::newRow("words longer than a row") << "words longer than a row" << 100;
    QTest::newRow("no blank") << "no blank" << 77;
}

void EditorLayoutTest::longWrappedLines() {
    // A long line wraps exactly as a walk from its start would, wherever it is first looked
    // at, across its segments, and after an edit told to the layout.
    QFETCH(QString, kind);
    QFETCH(int, width);
    const Position length = 3 * textlayout::kSegmentBytes + textlayout::kSegmentBytes / 2;
    std::string bytes = "before\r\n" + longLine(kind, length) + "\nafter";
    const Position ls = 8;
    Document doc = makeDocument(bytes);
    TextLayout layout(&doc);
    layout.setWrapWidth(width);

    const auto check = [&](const std::vector<Position>& probes) {
        const Position le = doc.lineEnd(Line(1));
        const std::vector<Position> rows = plainWrap(bytes, ls, le, width);
        const auto rowOf = [&](Position p) {
            const auto i =
                std::size_t(std::upper_bound(rows.begin(), rows.end(), p) - rows.begin() - 1);
            return std::pair{rows[i], i + 1 < rows.size() ? rows[i + 1] : le};
        };
        // Far places first, before anything nearer the line's start is known.
        for (Position p : probes) {
            const VisualLine vl = layout.lineAt(p);
            QCOMPARE(std::pair(vl.start, vl.end), rowOf(p));
        }
        VisualLine vl = layout.lineAt(ls);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(vl.start, rows[i]);
            QCOMPARE(vl.end, i + 1 < rows.size() ? rows[i + 1] : le);
            QVERIFY(layout.next(vl) || i + 1 == rows.size());
        }
        vl = layout.lineAt(le);
        for (std::size_t i = rows.size(); i-- > 0;) {
            QCOMPARE(vl.start, rows[i]);
            QVERIFY(layout.prev(vl));
        }
        QCOMPARE(vl.end, Position(6));
    };
    const Position s = textlayout::kSegmentBytes;
    check({ls + 3 * s + 5, ls + 3 * s - 1, ls + s, ls + 2 * s + 12345, ls + length, ls + 2 * s});
    if (QTest::currentTestFailed())
        return;

    // An edit near the start moves every row after it; one near the end keeps the anchors
    // before it.
    for (Position at : {ls + length - 3000, ls + 40}) {
        const std::uint64_t before = doc.revision();
        const Change change = doc.insert(at, "inserted words ");
        bytes.insert(std::size_t(at), "inserted words ");
        layout.noteEdit(change, before);
        check({doc.lineEnd(Line(1)), ls + 3 * s + 7, ls + s - 2});
        if (QTest::currentTestFailed())
            return;
    }
}

void EditorLayoutTest::farRowsOfLongLines_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("meets"); // whether rows from different starts meet in a segment
    for (int width : {9, 33, 80, 131}) {
        for (const char* kind : {"varied words", "tabs and blank runs", "words longer than a row"})
            QTest::addRow("%s, width %d", kind, width) << QString(kind) << width << true;
    }
    // Regular text whose rows from different starts never meet (given a window of at least
    // two of its periods).
    for (int width : {9, 33, 80, 131})
        QTest::addRow("no blank, width %d", width) << QString("no blank") << width << false;
    for (int width : {33, 80, 131}) {
        QTest::addRow("numbered words, width %d", width)
            << QString("numbered words") << width << false;
        QTest::addRow("tabs in a pattern, width %d", width)
            << QString("tabs in a pattern") << width << false;
    }
    for (int width : {80, 131})
        QTest::addRow("one word over and over, width %d", width)
            << QString("one word over and over") << width << false;
}

void EditorLayoutTest::farRowsOfLongLines() {
    // A line too long to walk from its start at once: rows looked up far into it are exact
    // right away where rows from different starts meet within a segment. Where they never
    // meet, they are provisional but whole (each byte on one row, no row wider than a row
    // may be) until refine() has walked the line; then every row is the walk's from the start.
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(bool, meets);
    const Position s = textlayout::kSegmentBytes;
    const Position length = (textlayout::kNearbySegments + 5) * s + 999;
    const std::string bytes = "x\n" + longLine(kind, length);
    const Position ls = 2, le = ls + length;
    const Document doc = makeDocument(bytes);
    TextLayout layout(&doc);
    layout.setWrapWidth(width);
    const std::vector<Position> rows = plainWrap(bytes, ls, le, width);
    const auto exactRow = [&](Position p) {
        const auto i =
            std::size_t(std::upper_bound(rows.begin(), rows.end(), p) - rows.begin() - 1);
        return std::pair{rows[i], i + 1 < rows.size() ? rows[i + 1] : le};
    };
    const auto rowBytes = [&](const VisualLine& vl) {
        return std::string_view(bytes).substr(std::size_t(vl.start),
                                              std::size_t(vl.end - vl.start));
    };

    for (Position p : {le, le - s - 3, ls + (textlayout::kNearbySegments + 2) * s}) {
        VisualLine vl = layout.lineAt(p);
        QVERIFY(vl.start <= p && (p < vl.end || p == le));
        if (meets) {
            QCOMPARE(std::pair(vl.start, vl.end), exactRow(p));
            continue;
        }
        // Whole rows over a segment's length both ways, across the segments' seams.
        for (int step = 0; step < 2000 && layout.prev(vl); ++step) {
            VisualLine after = vl;
            QVERIFY(layout.next(after));
            QCOMPARE(after.start, vl.end);
            QVERIFY(vl.end > vl.start);
            QVERIFY(textlayout::wrapLength(rowBytes(vl).data(), rowBytes(vl).size(), width) ==
                    rowBytes(vl).size());
        }
    }
    QCOMPARE(layout.settled(), meets); // no walk from the line's start so far

    for (int slice = 0; !layout.settled(); ++slice) {
        QVERIFY(slice < 100000);
        layout.refine(std::chrono::microseconds(500));
    }
    VisualLine vl = layout.lineAt(le);
    for (std::size_t i = rows.size(); i-- > 0;) {
        QCOMPARE(std::pair(vl.start, vl.end), exactRow(rows[i]));
        if (i % 61 == 0)
            QCOMPARE(layout.lineAt(rows[i] + (vl.end - vl.start) / 2), vl);
        if (i > 0)
            QVERIFY(layout.prev(vl));
    }
}

void EditorLayoutTest::longUnwrappedLineColumns() {
    // A long line with TABs spread over it: columns through the kept segment columns must
    // equal a count from the line's start.
    std::string bytes = "first\n";
    const std::size_t lineStart = bytes.size();
    for (int i = 0; i < 5 * 65536 / 10; ++i)
        bytes += i % 7 == 0 ? "ab\tcdefgh" : "abcdefghi ";
    bytes += "\nlast";
    Document doc = makeDocument(bytes);
    // Edits split the bytes into pieces; columns are read across them.
    for (Position at : {Position(lineStart) + 100000, Position(lineStart) + 7}) {
        doc.insert(at, "\t\tz");
        bytes.insert(std::size_t(at), "\t\tz");
    }
    TextLayout layout(&doc);
    const VisualLine vl = layout.lineAt(Position(lineStart));
    QVERIFY(vl.lineEnd - vl.lineStart > 4 * textlayout::kSegmentBytes);
    QCOMPARE(layout.width(vl, false), vl.lineEnd - vl.lineStart); // cheap bound first

    for (Position p : {vl.start, vl.start + 3, vl.start + textlayout::kSegmentBytes,
                       vl.start + 2 * textlayout::kSegmentBytes + 7, vl.lineEnd - 1, vl.lineEnd}) {
        const Column expected = naiveColumn(bytes, lineStart, std::size_t(p));
        QCOMPARE(layout.columnOf(vl, p), expected);
        // seekColumn finds the byte whose cell covers a column, and positionNear the
        // boundary at a column.
        const auto [q, c] = layout.seekColumn(vl, expected);
        QCOMPARE(q, p);
        QCOMPARE(c, expected);
        QCOMPARE(layout.positionNear(vl, double(expected)), p);
    }
    QCOMPARE(layout.width(vl, true), naiveColumn(bytes, lineStart, std::size_t(vl.lineEnd)));
    QCOMPARE(layout.width(vl, false), layout.width(vl, true)); // now known

    // Edits move the columns after them: whether told of them (keeping what lies before)
    // or not (dropping everything).
    struct Edit {
        Position at;
        Position erase;
        std::string insert;
        bool told;
    };
    const Position far = vl.lineEnd - 1000;
    for (const Edit& e :
         {Edit{far, 0, "\t\t", true}, Edit{far - 3, 2, "x", true}, Edit{vl.start + 5, 1, "", false},
          Edit{vl.start + 9, 0, "\t", true}, Edit{vl.lineEnd - 1, 0, "\nbreak", true}}) {
        const std::uint64_t before = doc.revision();
        const Change change = doc.replace(e.at, e.erase, e.insert);
        bytes.replace(std::size_t(e.at), std::size_t(e.erase), e.insert);
        if (e.told)
            layout.noteEdit(change, before);
        const VisualLine after = layout.lineAt(Position(lineStart));
        for (Position p : {after.lineEnd - 5000, after.lineEnd})
            QCOMPARE(layout.columnOf(after, p), naiveColumn(bytes, lineStart, std::size_t(p)));
    }
}

void EditorLayoutTest::editsAreSeen() {
    Document doc = makeDocument("aaaa bbbb cccc");
    TextLayout layout(&doc);
    layout.setWrapWidth(5);
    QCOMPARE(render(doc, layout), QString("aaaa |bbbb |cccc"));
    doc.insert(2, "\r\n");
    QCOMPARE(render(doc, layout), QString("aa|aa |bbbb |cccc"));
    doc.erase(0, 4);
    QCOMPARE(render(doc, layout), QString("aa |bbbb |cccc"));
    layout.setWrapWidth(0);
    QCOMPARE(render(doc, layout), QString("aa bbbb cccc"));
}

QTEST_APPLESS_MAIN(EditorLayoutTest)
#include "editorlayout_test.moc"
