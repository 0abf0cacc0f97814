// The document model: bytes, line index, line-break convention and undo history, checked
// against a plain std::string and a line index computed the simple way.
#include "document.h"

#include <QtTest>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

std::string str(const QByteArray& b) {
    return std::string(b.constData(), std::size_t(b.size()));
}

// Line starts by the definition: after an LF, and after a CR that no LF follows.
std::vector<Position> referenceStarts(const std::string& s) {
    std::vector<Position> starts{0};
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')))
            starts.push_back(Position(i + 1));
    }
    return starts;
}

// Whether `c` tells truly how `before` became `after`: the bytes outside its range are the
// same, and its lines are those of the reference starts around the range. Returns the first
// difference, or an empty string.
QString changeMismatch(const std::string& before, const std::string& after, const Change& c) {
    const auto sz = [](Position n) { return std::size_t(n); };
    if (c.position < 0 || c.removed < 0 || c.inserted < 0 ||
        sz(c.position + c.removed) > before.size() || sz(c.position + c.inserted) > after.size())
        return QString("change %1 -%2 +%3 out of range")
            .arg(c.position)
            .arg(c.removed)
            .arg(c.inserted);
    if (Position(after.size()) - Position(before.size()) != c.inserted - c.removed)
        return "the change does not account for the new length";
    if (before.compare(0, sz(c.position), after, 0, sz(c.position)) != 0 ||
        before.compare(sz(c.position + c.removed), std::string::npos, after,
                       sz(c.position + c.inserted)) != 0)
        return QString("bytes outside the change at %1 -%2 +%3 differ")
            .arg(c.position)
            .arg(c.removed)
            .arg(c.inserted);
    // The line holding `pos`: the number of starts at or before it, less one.
    const auto lineOf = [](const std::string& s, Position pos) {
        const std::vector<Position> starts = referenceStarts(s);
        return std::int64_t(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) -
               1;
    };
    const std::int64_t line = lineOf(before, std::max<Position>(c.position - 1, 0));
    const std::int64_t removed = lineOf(before, c.position + c.removed) - line;
    const std::int64_t added = lineOf(after, c.position + c.inserted) - line;
    if (c.line != Line(line) || c.linesRemoved != removed || c.linesAdded != added)
        return QString("lines: line %1 -%2 +%3, expected line %4 -%5 +%6")
            .arg(c.line.value)
            .arg(c.linesRemoved)
            .arg(c.linesAdded)
            .arg(line)
            .arg(removed)
            .arg(added);
    return {};
}

// Everything the document tells about its bytes and lines, compared with the reference.
// Returns the first difference, or an empty string. `everyPosition` also asks lineOf() for
// each offset, which costs O(n log n).
QString mismatch(const Document& doc, const std::string& ref, bool everyPosition = true) {
    if (!doc.check())
        return "check() failed";
    if (doc.length() != Position(ref.size()))
        return QString("length %1, expected %2").arg(doc.length()).arg(ref.size());
    if (doc.bytes() != ref)
        return "bytes differ";
    std::string walked;
    for (Position pos = 0; pos < doc.length();) {
        const std::string_view c = doc.chunk(pos);
        if (c.empty())
            return QString("empty chunk at %1").arg(pos);
        walked += c;
        pos += Position(c.size());
    }
    if (walked != ref)
        return "chunks differ";
    const std::vector<Position> starts = referenceStarts(ref);
    if (doc.lineCount() != Line(starts.size()))
        return QString("lineCount %1, expected %2").arg(doc.lineCount().value).arg(starts.size());
    for (std::size_t l = 0; l < starts.size(); ++l) {
        const Line line = Line(l);
        const Position next = l + 1 < starts.size() ? starts[l + 1] : Position(ref.size());
        int term = 0;
        if (l + 1 < starts.size())
            term = ref[std::size_t(next - 1)] == '\n' && next - 2 >= starts[l] &&
                           ref[std::size_t(next - 2)] == '\r'
                       ? 2
                       : 1;
        if (doc.lineStart(line) != starts[l])
            return QString("lineStart(%1) = %2, expected %3")
                .arg(line.value)
                .arg(doc.lineStart(line))
                .arg(starts[l]);
        if (doc.terminatorLength(line) != term)
            return QString("terminatorLength(%1) = %2, expected %3")
                .arg(line.value)
                .arg(doc.terminatorLength(line))
                .arg(term);
        if (doc.lineEnd(line) != next - term)
            return QString("lineEnd(%1) = %2, expected %3")
                .arg(line.value)
                .arg(doc.lineEnd(line))
                .arg(next - term);
        if (doc.lineOf(starts[l]) != line)
            return QString("lineOf(%1) = %2, expected %3")
                .arg(starts[l])
                .arg(doc.lineOf(starts[l]).value)
                .arg(line.value);
        if (everyPosition) {
            for (Position p = starts[l]; p < next; ++p) {
                if (doc.lineOf(p) != line)
                    return QString("lineOf(%1) = %2, expected %3")
                        .arg(p)
                        .arg(doc.lineOf(p).value)
                        .arg(line.value);
                if (doc.at(p) != std::uint8_t(ref[std::size_t(p)]))
                    return QString("at(%1) differs").arg(p);
            }
        }
    }
    if (doc.lineOf(doc.length()) != doc.lineCount() - 1)
        return "lineOf(length()) is not the last line";
    return {};
}

Document fromBytes(const std::string& s) {
    auto bytes = std::make_unique<char[]>(s.size() + 1);
    std::copy(s.begin(), s.end(), bytes.get());
    return Document(std::move(bytes), Position(s.size()));
}

// Mixed text: letters, the three terminators, and now and then any byte at all.
std::string randomBytes(std::mt19937& rng, std::size_t n) {
    static const char common[] = {'a', 'b', '\r', '\n', '\r', '\n', 'x', ' '};
    std::string s(n, '\0');
    for (char& c : s) {
        const unsigned r = rng();
        c = r % 8 == 0 ? char(rng() % 256) : common[(r >> 3) % sizeof common];
    }
    return s;
}

// Runs a script of edits: "i3:abc" inserts "abc" at 3, "e3:2" erases 2 bytes at 3,
// "t" ends a run of typing, "(" and ")" begin and end an undo group.
// With `ref`, every edit is made on it too and its report checked; returns the first
// report that is wrong, or an empty string.
QString runScript(Document& doc, const QStringList& script, std::string* ref = nullptr) {
    for (const QString& op : script) {
        if (op == "t") {
            doc.endTypingRun();
        } else if (op == "(") {
            doc.beginUndoGroup();
        } else if (op == ")") {
            doc.endUndoGroup();
        } else {
            const QStringList parts = op.mid(1).split(':');
            const Position pos = parts[0].toLongLong();
            const std::string arg =
                str(parts.last().toLatin1().replace("\\r", "\r").replace("\\n", "\n"));
            Change change;
            if (op[0] == 'i')
                change = doc.insert(pos, arg);
            else if (op[0] == 'r') // r<pos>:<count>:<bytes>
                change = doc.replace(pos, parts[1].toLongLong(), arg);
            else
                change = doc.erase(pos, std::stoll(arg));
            if (ref) {
                std::string expected = *ref;
                if (op[0] == 'i')
                    expected.insert(std::size_t(pos), arg);
                else if (op[0] == 'r')
                    expected.replace(std::size_t(pos), std::size_t(parts[1].toLongLong()), arg);
                else
                    expected.erase(std::size_t(pos), std::size_t(std::stoll(arg)));
                const QString problem = changeMismatch(*ref, expected, change);
                if (!problem.isEmpty())
                    return op + ": " + problem;
                *ref = expected;
            }
        }
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(LineBreak)

class DocumentTest : public QObject {
    Q_OBJECT

private slots:
    void emptyDocument();
    void buildIndex_data();
    void buildIndex();
    void lineBreakConvention_data();
    void lineBreakConvention();
    void joinAndSplitLineBreaks_data();
    void joinAndSplitLineBreaks();
    void undoSteps_data();
    void undoSteps();
    void undoRestoresEveryByteValue();
    void erasedBytesComeBack_data();
    void erasedBytesComeBack();
    void changeReports_data();
    void changeReports();
    void newEditDropsRedo();
    void clearUndoHistory();
    void undoGroupEndsOnEveryRoad();
    void revisionCountsChanges();
    void rangesAreChecked();
    void insertOwnBytes();
    void randomEdits_data();
    void randomEdits();
    void findTab_data();
    void findTab();
    void snapshotSharesOrCopies_data();
    void snapshotSharesOrCopies();
    void snapshotStaysAsTaken_data();
    void snapshotStaysAsTaken();
    void snapshotsStayThroughRandomEdits();
};

void DocumentTest::emptyDocument() {
    const Document doc;
    QCOMPARE(mismatch(doc, ""), QString());
    QCOMPARE(doc.lineCount(), Line(1));
    QCOMPARE(doc.lineBreak(), LineBreak::CrLf);
    QVERIFY(!doc.canUndo());
    QVERIFY(!doc.canRedo());
    QVERIFY(doc.chunk(0).empty());
}

// The index built at load, from the whole buffer or from blocks of every awkward size: a CR
// at the end of a block must wait for the next block to know whether an LF follows.
void DocumentTest::buildIndex_data() {
    QTest::addColumn<QByteArray>("bytes");
    std::mt19937 rng(7);
    const QList<QPair<const char*, std::string>> contents = {
        {"empty", ""},
        {"no terminator", "abc"},
        {"LF", "a\nb\n"},
        {"CR LF", "a\r\nb\r\n"},
        {"lone CR", "a\rb\r"},
        {"CR at end", "abc\r"},
        {"LF at start", "\nabc"},
        {"CR CR LF LF", "\r\r\n\n\r"},
        {"CR at 64-byte edge then LF", std::string(63, 'x') + "\r\n" + std::string(70, 'y') + "\r"},
        {"CR at 64-byte edge alone", std::string(63, 'x') + "\rz" + std::string(62, 'y') + "\r"},
        {"NUL and high bytes", std::string("\0\x1a\xff\r\0\n\x80", 7)},
        {"random 5000", randomBytes(rng, 5000)},
    };
    for (const auto& [name, s] : contents)
        QTest::newRow(name) << QByteArray(s.data(), qsizetype(s.size()));
}

void DocumentTest::buildIndex() {
    QFETCH(QByteArray, bytes);
    const std::string ref = str(bytes);
    QCOMPARE(mismatch(fromBytes(ref), ref), QString());
    for (const Position block : {1, 2, 3, 63, 64, 65, 1000}) {
        DocumentBuilder builder(block == 3 ? 0 : Position(ref.size())); // 0: grow as it comes
        for (Position pos = 0; pos < Position(ref.size()); pos += block) {
            const Position n = std::min(block, Position(ref.size()) - pos);
            std::copy_n(ref.data() + pos, n, builder.space(n));
            builder.append(n);
        }
        const Document doc = builder.finish();
        QVERIFY2(mismatch(doc, ref).isEmpty(),
                 qPrintable(QString("block %1: %2").arg(block).arg(mismatch(doc, ref))));
        QCOMPARE(doc.lineBreak(), fromBytes(ref).lineBreak());
    }
}

void DocumentTest::lineBreakConvention_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LineBreak>("expected");
    QTest::addColumn<QByteArray>("expectedBytes");
    QTest::newRow("empty") << QByteArray() << LineBreak::CrLf << QByteArray("\r\n");
    QTest::newRow("none") << QByteArray("abc") << LineBreak::CrLf << QByteArray("\r\n");
    QTest::newRow("LF first") << QByteArray("a\nb\r\nc\r") << LineBreak::Lf << QByteArray("\n");
    QTest::newRow("CR LF first") << QByteArray("a\r\nb\nc\r") << LineBreak::CrLf
                                 << QByteArray("\r\n");
    QTest::newRow("CR first") << QByteArray("a\rb\r\nc\n") << LineBreak::Cr << QByteArray("\r");
    QTest::newRow("CR at end") << QByteArray("abc\r") << LineBreak::Cr << QByteArray("\r");
    QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << LineBreak::Cr << QByteArray("\r");
    QTest::newRow("LF CR") << QByteArray("\n\r") << LineBreak::Lf << QByteArray("\n");
}

void DocumentTest::lineBreakConvention() {
    QFETCH(QByteArray, bytes);
    QFETCH(LineBreak, expected);
    QFETCH(QByteArray, expectedBytes);
    Document doc = fromBytes(str(bytes));
    QCOMPARE(doc.lineBreak(), expected);
    QCOMPARE(doc.lineBreakBytes(), std::string_view(expectedBytes.constData()));
    // Built in one-byte blocks, a CR LF split over two blocks is still one CR LF.
    DocumentBuilder builder(0);
    for (const char c : bytes) {
        *builder.space(1) = c;
        builder.append(1);
    }
    QCOMPARE(builder.finish().lineBreak(), expected);
    // Edits do not change it.
    doc.insert(0, "x\n");
    doc.insert(0, "\r");
    QCOMPARE(doc.lineBreak(), expected);
}

// Edits that make or break a CR LF pair: the index must follow without a rescan.
void DocumentTest::joinAndSplitLineBreaks_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QList<qint64>>("starts");
    QTest::newRow("LF after CR joins") << QByteArray("a\rb") << "i2:\\n"
                                       << QByteArray("a\r\nb") << QList<qint64>{0, 3};
    QTest::newRow("CR before LF joins")
        << QByteArray("a\nb") << "i1:\\r" << QByteArray("a\r\nb") << QList<qint64>{0, 3};
    QTest::newRow("byte between splits")
        << QByteArray("a\r\nb") << "i2:x" << QByteArray("a\rx\nb") << QList<qint64>{0, 2, 4};
    QTest::newRow("erase between joins")
        << QByteArray("a\rx\nb") << "e2:1" << QByteArray("a\r\nb") << QList<qint64>{0, 3};
    QTest::newRow("erase LF leaves lone CR")
        << QByteArray("a\r\nb") << "e2:1" << QByteArray("a\rb") << QList<qint64>{0, 2};
    QTest::newRow("erase CR leaves LF")
        << QByteArray("a\r\nb") << "e1:1" << QByteArray("a\nb") << QList<qint64>{0, 2};
    QTest::newRow("LF at end after CR") << QByteArray("a\r") << "i2:\\n"
                                        << QByteArray("a\r\n") << QList<qint64>{0, 3};
    QTest::newRow("erase final LF")
        << QByteArray("a\r\n") << "e2:1" << QByteArray("a\r") << QList<qint64>{0, 2};
    QTest::newRow("text after final CR")
        << QByteArray("a\r") << "i2:b" << QByteArray("a\rb") << QList<qint64>{0, 2};
    QTest::newRow("insert ending in CR before LF")
        << QByteArray("a\nb") << "i1:x\\r" << QByteArray("ax\r\nb") << QList<qint64>{0, 4};
    QTest::newRow("insert starting with LF after CR")
        << QByteArray("a\rb") << "i2:\\nc\\r" << QByteArray("a\r\nc\rb") << QList<qint64>{0, 3, 5};
    QTest::newRow("erase range joins CR and LF")
        << QByteArray("a\rxy\nz\nb") << "e2:4" << QByteArray("a\r\nb") << QList<qint64>{0, 3};
    QTest::newRow("erase everything")
        << QByteArray("\r\n\r\n") << "e0:4" << QByteArray() << QList<qint64>{0};
}

void DocumentTest::joinAndSplitLineBreaks() {
    QFETCH(QByteArray, before);
    QFETCH(QString, edit);
    QFETCH(QByteArray, after);
    QFETCH(QList<qint64>, starts);
    Document doc = fromBytes(str(before));
    runScript(doc, {edit});
    QCOMPARE(mismatch(doc, str(after)), QString());
    QList<qint64> actual;
    for (Line l(0); l < doc.lineCount(); ++l)
        actual << doc.lineStart(l);
    QCOMPARE(actual, starts);
    doc.undo();
    QCOMPARE(mismatch(doc, str(before)), QString());
    doc.redo();
    QCOMPARE(mismatch(doc, str(after)), QString());
}

// Which edits form one step: each row runs a script, then undoes step by step and expects
// these texts; then redoes everything and expects the final text again.
void DocumentTest::undoSteps_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QByteArray>("final");
    QTest::addColumn<QStringList>("undone");
    QTest::newRow("typing run") << QByteArray() << QStringList{"i0:a", "i1:b", "i2:\\r\\n", "i4:c"}
                                << QByteArray("ab\r\nc") << QStringList{""};
    QTest::newRow("typing run ended") << QByteArray() << QStringList{"i0:a", "i1:b", "t", "i2:c"}
                                      << QByteArray("abc") << QStringList{"ab", ""};
    QTest::newRow("insert elsewhere") << QByteArray() << QStringList{"i0:a", "i1:b", "i0:c"}
                                      << QByteArray("cab") << QStringList{"ab", ""};
    QTest::newRow("paste then typing") << QByteArray("xy") << QStringList{"i1:abc", "i4:d"}
                                       << QByteArray("xabcdy") << QStringList{"xy"};
    QTest::newRow("backspace run") << QByteArray("abcdef") << QStringList{"e5:1", "e4:1", "e3:1"}
                                   << QByteArray("abc") << QStringList{"abcdef"};
    QTest::newRow("backspace over CR LF")
        << QByteArray("ab\r\ncd") << QStringList{"e5:1", "e4:1", "e2:2", "e1:1"} << QByteArray("a")
        << QStringList{"ab\r\ncd"};
    QTest::newRow("backspace after erasing a line break")
        << QByteArray("ab\r\ncd") << QStringList{"e2:2", "e1:1", "e0:1"} << QByteArray("cd")
        << QStringList{"ab\r\ncd"};
    QTest::newRow("delete run") << QByteArray("abcdef") << QStringList{"e1:1", "e1:1", "e1:1"}
                                << QByteArray("aef") << QStringList{"abcdef"};
    QTest::newRow("delete then backspace")
        << QByteArray("abcdef") << QStringList{"e2:1", "e2:1", "e1:1"} << QByteArray("aef")
        << QStringList{"abef", "abcdef"};
    QTest::newRow("selection erase is its own step")
        << QByteArray("abcdef") << QStringList{"e4:2", "e3:1"} << QByteArray("abc")
        << QStringList{"abcd", "abcdef"};
    QTest::newRow("backspace after typing") << QByteArray("abc") << QStringList{"i3:x", "e3:1"}
                                            << QByteArray("abc") << QStringList{"abcx", "abc"};
    QTest::newRow("group") << QByteArray("hello world") << QStringList{"(", "e6:5", "i6:there", ")"}
                           << QByteArray("hello there") << QStringList{"hello world"};
    QTest::newRow("nested group") << QByteArray()
                                  << QStringList{"(", "i0:a", "(", "i1:b", ")", "i0:c", ")"}
                                  << QByteArray("cab") << QStringList{""};
    QTest::newRow("typing does not join a group")
        << QByteArray() << QStringList{"i0:a", "(", "i1:b", ")", "i2:c"} << QByteArray("abc")
        << QStringList{"ab", "a", ""};
    QTest::newRow("empty group ends a run") << QByteArray() << QStringList{"i0:a", "(", ")", "i1:b"}
                                            << QByteArray("ab") << QStringList{"a", ""};
}

void DocumentTest::undoSteps() {
    QFETCH(QByteArray, start);
    QFETCH(QStringList, script);
    QFETCH(QByteArray, final);
    QFETCH(QStringList, undone);
    Document doc = fromBytes(str(start));
    runScript(doc, script);
    QCOMPARE(mismatch(doc, str(final)), QString());
    for (const QString& expected : undone) {
        QVERIFY(doc.canUndo());
        doc.undo();
        QCOMPARE(mismatch(doc, expected.toStdString()), QString());
    }
    QVERIFY(!doc.canUndo());
    for (qsizetype i = 0; i < undone.size(); ++i)
        doc.redo();
    QVERIFY(!doc.canRedo());
    QCOMPARE(mismatch(doc, str(final)), QString());
}

void DocumentTest::undoRestoresEveryByteValue() {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    Document doc = fromBytes(all + all);
    doc.erase(10, 400);                  // bytes of the loaded file
    doc.insert(5, all);                  // inserted bytes
    for (Position p = 200; p > 150; --p) // a Backspace run over binary bytes
        doc.erase(p - 1, 1);
    const std::string edited = doc.bytes();
    while (doc.canUndo())
        doc.undo();
    QCOMPARE(mismatch(doc, all + all), QString());
    while (doc.canRedo())
        doc.redo();
    QCOMPARE(mismatch(doc, edited), QString());
}

// A long erase keeps no copy of its bytes for undo but the buffers they lie in; the undo puts
// them back as pieces of those buffers where it can, and copies them where the add buffer
// they were in has moved since. Each row: a script, some undos, a second script; then
// everything is undone and redone, and the last steps again, checked against the bytes (and
// lines) they must give.
void DocumentTest::erasedBytesComeBack_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("undos");
    QTest::addColumn<QStringList>("more");
    const QByteArray lines = QByteArray("ab\r\ncd\ref\ngh").repeated(40);
    const QString typed = QString("xy\\r\\nz").repeated(30); // 150 bytes in the add buffer
    QTest::newRow("all of a loaded document")
        << lines << QStringList{"e0:400"} << 1 << QStringList{"i200:new\\n"};
    QTest::newRow("splitting CR LF pairs at both ends")
        << lines << QStringList{"e3:300"} << 1 << QStringList{"e2:2", "i2:\\n"};
    QTest::newRow("inserted bytes, buffer kept")
        << QByteArray() << QStringList{"i0:" + typed, "t", "e5:140"} << 1 << QStringList{"i150:q"};
    QTest::newRow("inserted bytes, then the add buffer moves")
        << lines << QStringList{"i10:" + typed, "t", "e12:140", "i0:" + typed + typed + typed} << 2
        << QStringList{"e0:1", "i0:!"};
    QTest::newRow("loaded and inserted bytes in one erase")
        << lines << QStringList{"i100:" + typed, "t", "e50:300"} << 1 << QStringList{"e1:1"};
    QTest::newRow("in a group with other edits")
        << lines << QStringList{"(", "e10:100", "i10:xy", "e200:50", ")"} << 1
        << QStringList{"(", "e0:300", ")"};
    QTest::newRow("redone and undone again")
        << lines << QStringList{"e20:350"} << 0 << QStringList{"i0:a"};
}

void DocumentTest::erasedBytesComeBack() {
    QFETCH(QByteArray, start);
    QFETCH(QStringList, script);
    QFETCH(int, undos);
    QFETCH(QStringList, more);
    Document doc = fromBytes(str(start));
    std::string ref = str(start);
    QCOMPARE(runScript(doc, script, &ref), QString());
    for (int i = 0; i < undos; ++i) {
        doc.undo();
        QVERIFY(doc.check());
    }
    ref = doc.bytes();
    QCOMPARE(runScript(doc, more, &ref), QString());
    const std::string last = ref;
    while (doc.canUndo())
        doc.undo();
    QCOMPARE(mismatch(doc, str(start)), QString());
    while (doc.canRedo())
        doc.redo();
    QCOMPARE(mismatch(doc, last), QString());
    // The erase once more: redone, undone, redone, from the same bytes each time.
    for (int i = 0; i < 3; ++i) {
        doc.undo();
        QVERIFY(doc.check());
    }
    while (doc.canRedo())
        doc.redo();
    QCOMPARE(mismatch(doc, last), QString());
}

// Each edit of a script on `before`, and then the undo and the redo of the whole script as
// one step: what each reports against the bytes before and after it. `expected` is the
// report of the undo, written out where the rule is easy to get wrong.
void DocumentTest::changeReports_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QList<qint64>>("expected"); // position removed inserted line -lines +lines
    using L = QList<qint64>;
    QTest::newRow("type in a line")
        << QByteArray("ab\ncd\nef") << QStringList{"i4:x"} << L{4, 1, 0, 1, 0, 0};
    QTest::newRow("type at a line's start")
        << QByteArray("ab\ncd\nef") << QStringList{"i3:x"} << L{3, 1, 0, 0, 1, 1};
    QTest::newRow("break a line") << QByteArray("ab\ncd\nef") << QStringList{"i4:\\r\\n"}
                                  << L{4, 2, 0, 1, 1, 0};
    QTest::newRow("join two lines")
        << QByteArray("ab\ncd\nef") << QStringList{"e5:1"} << L{5, 0, 1, 1, 0, 1};
    QTest::newRow("LF after a CR joins them")
        << QByteArray("ab\rcd") << QStringList{"i3:\\n"} << L{3, 1, 0, 0, 1, 1};
    QTest::newRow("erase between CR and LF")
        << QByteArray("ab\rx\ncd") << QStringList{"e3:1"} << L{3, 0, 1, 0, 0, 1};
    QTest::newRow("everything") << QByteArray("a\r\nb\nc\rd") << QStringList{"e0:8"}
                                << L{0, 0, 8, 0, 0, 3};
    QTest::newRow("two far apart in a group")
        << QByteArray("one\ntwo\nthree\nfour") << QStringList{"(", "i15:!", "e1:6", ")"}
        << L{1, 9, 14, 0, 2, 3};
    QTest::newRow("a replacement")
        << QByteArray("a\nbc\nd") << QStringList{"r2:3:XY\\nZ"} << L{2, 4, 3, 0, 2, 2};
    QTest::newRow("a run of typing")
        << QByteArray("ab") << QStringList{"i1:x", "i2:\\n", "i3:y"} << L{1, 3, 0, 0, 1, 0};
}

void DocumentTest::changeReports() {
    QFETCH(QByteArray, before);
    QFETCH(QStringList, script);
    QFETCH(QList<qint64>, expected);
    Document doc = fromBytes(str(before));
    std::string ref = str(before);
    QCOMPARE(runScript(doc, script, &ref), QString());
    QCOMPARE(mismatch(doc, ref), QString());
    // Undo and redo take the script back and make it again as one step.
    const Change undone = doc.undo();
    QCOMPARE(changeMismatch(ref, str(before), undone), QString());
    QCOMPARE((QList<qint64>{undone.position, undone.removed, undone.inserted, undone.line.value,
                            undone.linesRemoved, undone.linesAdded}),
             expected);
    QVERIFY(!doc.canUndo());
    QVERIFY(doc.undo().empty());
    const Change redone = doc.redo();
    QCOMPARE(changeMismatch(str(before), ref, redone), QString());
    QCOMPARE(redone.position, undone.position);
    QCOMPARE(redone.removed, undone.inserted);
    QCOMPARE(redone.inserted, undone.removed);
    QVERIFY(doc.redo().empty());
}

void DocumentTest::newEditDropsRedo() {
    Document doc;
    doc.insert(0, "abc");
    doc.endTypingRun();
    doc.insert(3, "def");
    doc.undo();
    QVERIFY(doc.canRedo());
    doc.insert(0, "X");
    QVERIFY(!doc.canRedo());
    QCOMPARE(mismatch(doc, "Xabc"), QString());
    doc.undo();
    doc.undo();
    QCOMPARE(mismatch(doc, ""), QString());
    QVERIFY(!doc.canUndo());
}

void DocumentTest::clearUndoHistory() {
    Document doc = fromBytes("abc\r\n");
    doc.insert(0, "x");
    doc.erase(2, 2);
    const std::string now = doc.bytes();
    doc.clearUndoHistory();
    QVERIFY(!doc.canUndo());
    QVERIFY(!doc.canRedo());
    QCOMPARE(mismatch(doc, now), QString());
    doc.insert(0, "y");
    doc.undo();
    QVERIFY(!doc.canUndo());
    QCOMPARE(mismatch(doc, now), QString());
}

// A group held by UndoGroup ends when an edit inside it throws: the edits after it are steps
// of their own, not part of a group that never closed.
void DocumentTest::undoGroupEndsOnEveryRoad() {
    Document doc = fromBytes("abc");
    try {
        const Document::UndoGroup group(doc);
        doc.insert(0, "x");
        doc.erase(2, 1);
        doc.insert(9, "y"); // out of range
    } catch (const std::out_of_range&) {
    }
    doc.insert(0, "1");
    doc.endTypingRun();
    doc.insert(0, "2");
    doc.undo();
    QCOMPARE(mismatch(doc, "1xac"), QString());
    doc.undo();
    QCOMPARE(mismatch(doc, "xac"), QString());
    doc.undo();
    QCOMPARE(mismatch(doc, "abc"), QString());
    QVERIFY(!doc.canUndo());
}

void DocumentTest::revisionCountsChanges() {
    Document doc;
    const auto r0 = doc.revision();
    doc.insert(0, "");
    doc.erase(0, 0);
    QCOMPARE(doc.revision(), r0);
    doc.insert(0, "ab");
    QVERIFY(doc.revision() > r0);
    const auto r1 = doc.revision();
    doc.undo();
    QVERIFY(doc.revision() > r1);
    const auto r2 = doc.revision();
    doc.redo();
    QVERIFY(doc.revision() > r2);
}

void DocumentTest::rangesAreChecked() {
    Document doc = fromBytes("abc");
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, doc.insert(4, "x"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, doc.insert(-1, "x"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, doc.erase(4, 1));
    QCOMPARE(doc.at(-1), std::uint8_t(0));
    QCOMPARE(doc.at(3), std::uint8_t(0));
    QCOMPARE(doc.lineStart(Line(-1)), 0);
    QCOMPARE(doc.lineStart(Line(5)), doc.length());
    QVERIFY(doc.chunk(3).empty());
    doc.erase(1, 100); // stops at the end
    QCOMPARE(mismatch(doc, "a"), QString());
    QVERIFY(!doc.canRedo());
    doc.undo();
    QCOMPARE(mismatch(doc, "abc"), QString());
}

// Bytes taken from the document itself may live in storage the insert moves.
void DocumentTest::insertOwnBytes() {
    Document doc;
    doc.insert(0, std::string(100, 'a') + "\r\n");
    std::string ref = doc.bytes();
    for (int i = 0; i < 6; ++i) {
        const std::string_view own = doc.chunk(0);
        const std::string copy(own);
        doc.insert(doc.length(), own);
        ref += copy;
        QCOMPARE(mismatch(doc, ref, false), QString());
    }
}

// Random edits, undos and redos with a fixed seed, each checked against a std::string.
// Undo expectations come from what must be one step: a single edit after endTypingRun(),
// a group, a run of typing, of Backspace or of Delete.
void DocumentTest::randomEdits_data() {
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("initialSize");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("everyPosition");
    QTest::newRow("from empty") << 1u << 0 << 1500 << true;
    QTest::newRow("loaded 2 KB") << 2u << 2000 << 1500 << true;
    QTest::newRow("loaded 30 KB, far apart") << 3u << 30000 << 250 << false;
}

void DocumentTest::randomEdits() {
    QFETCH(unsigned, seed);
    QFETCH(int, initialSize);
    QFETCH(int, steps);
    QFETCH(bool, everyPosition);
    std::mt19937 rng(seed);
    std::string ref = randomBytes(rng, std::size_t(initialSize));
    Document doc = fromBytes(ref);
    std::vector<std::string> undoStack, redoStack;
    const auto below = [&](Position n) { return n > 0 ? Position(rng() % std::uint64_t(n)) : 0; };
    int edits = 0;         // edits made in this step: if any, the step can be undone
    QString reportProblem; // of the last edit, undo or redo whose report is checked
    const auto randomInsert = [&] {
        ++edits;
        const Position pos = below(Position(ref.size()) + 1);
        const std::string bytes = randomBytes(rng, rng() % 10 == 0 ? 150 : 1 + rng() % 6);
        const std::string was = ref;
        const Change change = doc.insert(pos, bytes);
        ref.insert(std::size_t(pos), bytes);
        reportProblem = changeMismatch(was, ref, change);
    };
    const auto randomErase = [&] {
        if (ref.empty())
            return;
        const Position pos = below(Position(ref.size()));
        const Position n =
            std::min<Position>(1 + below(rng() % 10 == 0 ? 200 : 6), Position(ref.size()) - pos);
        ++edits;
        const std::string was = ref;
        const Change change = doc.erase(pos, n);
        ref.erase(std::size_t(pos), std::size_t(n));
        reportProblem = changeMismatch(was, ref, change);
    };
    for (int step = 0; step < steps; ++step) {
        const unsigned kind = rng() % 10;
        const std::string before = ref;
        edits = 0;
        if (kind <= 1) {
            doc.endTypingRun();
            randomInsert();
        } else if (kind == 2) {
            doc.endTypingRun();
            randomErase();
        } else if (kind == 3) { // typing
            doc.endTypingRun();
            Position pos = below(Position(ref.size()) + 1);
            for (int i = 1 + rng() % 8; i > 0; --i) {
                const std::string c = randomBytes(rng, 1);
                ++edits;
                doc.insert(pos, c);
                ref.insert(std::size_t(pos++), c);
            }
        } else if (kind == 4) { // Backspace, or Delete
            doc.endTypingRun();
            const bool back = rng() % 2;
            Position pos = below(Position(ref.size()) + 1);
            for (int i = 1 + rng() % 8; i > 0; --i) {
                if (back && pos > 0) {
                    ++edits;
                    doc.erase(--pos, 1);
                    ref.erase(std::size_t(pos), 1);
                } else if (!back && pos < Position(ref.size())) {
                    ++edits;
                    doc.erase(pos, 1);
                    ref.erase(std::size_t(pos), 1);
                }
            }
        } else if (kind == 5) {
            doc.beginUndoGroup();
            for (int i = 1 + rng() % 4; i > 0; --i)
                rng() % 2 ? randomInsert() : randomErase();
            doc.endUndoGroup();
        } else if (kind <= 7) {
            QCOMPARE(doc.canUndo(), !undoStack.empty());
            if (!undoStack.empty()) {
                reportProblem = changeMismatch(ref, undoStack.back(), doc.undo());
                redoStack.push_back(ref);
                ref = undoStack.back();
                undoStack.pop_back();
            }
        } else {
            QCOMPARE(doc.canRedo(), !redoStack.empty());
            if (!redoStack.empty()) {
                reportProblem = changeMismatch(ref, redoStack.back(), doc.redo());
                undoStack.push_back(ref);
                ref = redoStack.back();
                redoStack.pop_back();
            }
        }
        if (edits > 0) {
            undoStack.push_back(before);
            redoStack.clear();
        }
        const QString problem = mismatch(doc, ref, everyPosition);
        QVERIFY2(problem.isEmpty(), qPrintable(QString("step %1: %2").arg(step).arg(problem)));
        QVERIFY2(reportProblem.isEmpty(),
                 qPrintable(QString("step %1: %2").arg(step).arg(reportProblem)));
    }
    while (!undoStack.empty()) { // all the way back to the loaded bytes
        doc.undo();
        ref = undoStack.back();
        undoStack.pop_back();
    }
    QVERIFY(!doc.canUndo());
    QCOMPARE(mismatch(doc, ref, everyPosition), QString());
}

// findTab() answers from the load's note of where TABs are for bytes still where the load put
// them, and by reading for the rest: the first TAB of any range must be the one in the bytes,
// after the document was built in blocks of any size and edited anywhere.
void DocumentTest::findTab_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("tabs");
    QTest::addColumn<int>("block"); // bytes per append while building; 0: all at once
    QTest::newRow("no TAB") << 600000 << QList<int>{} << 0;
    QTest::newRow("TABs at the ends and around powers of two")
        << 600000 << QList<int>{0, 4095, 4096, 8191, 262143, 262144, 524288, 599999} << 0;
    QTest::newRow("a few TABs far apart") << 600000 << QList<int>{70000, 300000, 450001} << 0;
    QTest::newRow("the same, built in odd blocks")
        << 600000 << QList<int>{0, 4095, 4096, 8191, 70000, 262143, 262144, 300000, 599999} << 7001;
    QTest::newRow("a TAB every 3000 bytes, built in small blocks") << 300000 << [] {
        QList<int> t;
        for (int i = 1500; i < 300000; i += 3000)
            t.push_back(i);
        return t;
    }() << 1000;
    QTest::newRow("short") << 50 << QList<int>{3, 49} << 0;
}

void DocumentTest::findTab() {
    QFETCH(int, size);
    QFETCH(QList<int>, tabs);
    QFETCH(int, block);
    std::mt19937 rng(unsigned(size + tabs.size() + block));
    std::string ref(std::size_t(size), 'a');
    for (char& c : ref)
        c = "abc de\r\nfg"[rng() % 10];
    for (int t : tabs)
        ref[std::size_t(t)] = '\t';
    Document doc;
    if (block == 0) {
        doc = fromBytes(ref);
    } else {
        DocumentBuilder builder(0);
        for (std::size_t done = 0; done < ref.size();) {
            const std::size_t n = std::min(ref.size() - done, std::size_t(block));
            std::copy_n(ref.data() + done, n, builder.space(Position(n)));
            builder.append(Position(n));
            done += n;
        }
        doc = builder.finish();
    }
    const auto expected = [&](Position from, Position to) {
        const std::size_t at = ref.find('\t', std::size_t(from));
        return at == std::string::npos ? to : std::min(to, Position(at));
    };
    const auto check = [&](const char* when) {
        QCOMPARE(doc.bytes(), ref);
        const auto n = Position(ref.size());
        std::vector<Position> all, found;
        for (Position p = 0; p < n; ++p)
            if (ref[std::size_t(p)] == '\t')
                all.push_back(p);
        for (Position p = doc.findTab(0, n); p < n; p = doc.findTab(p + 1, n))
            found.push_back(p);
        QVERIFY2(found == all, when);
        for (int i = 0; i < 300; ++i) {
            const Position from = Position(rng() % std::uint64_t(n + 1));
            const Position to = from + Position(rng() % std::uint64_t(n - from + 1));
            QVERIFY2(doc.findTab(from, to) == expected(from, to), when);
        }
        QCOMPARE(doc.findTab(n, n), n);
    };
    check("as built");
    const std::string built = ref;
    // Edits: TABs typed where there were none, text over them, ranges erased; then undone.
    for (int step = 0; step < 40; ++step) {
        const auto n = Position(ref.size());
        const Position at = Position(rng() % std::uint64_t(n + 1));
        switch (rng() % 3) {
        case 0:
            doc.insert(at, "\t");
            ref.insert(std::size_t(at), "\t");
            break;
        case 1:
            doc.insert(at, "xyz");
            ref.insert(std::size_t(at), "xyz");
            break;
        default: {
            const Position count = std::min<Position>(n - at, 1 + Position(rng() % 20000));
            doc.erase(at, count);
            ref.erase(std::size_t(at), std::size_t(count));
        }
        }
    }
    check("after edits");
    while (doc.canUndo())
        doc.undo();
    ref = built;
    check("after undoing them");
}

// --- Snapshots

// A snapshot shares the document's buffers when that is cheap, and copies its bytes when it
// would hold much more memory than they take, or be a long list of tiny runs.
void DocumentTest::snapshotSharesOrCopies_data() {
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("shares");
    QStringList scattered;
    for (int pos = 400; pos > 0; pos -= 10)
        scattered << "t" << QString("i%1:#").arg(pos);
    // clang-format off
    QTest::newRow("a whole loaded document") << 1000 << QStringList{} << 0   << 1000 << true;
    QTest::newRow("most of it")              << 1000 << QStringList{} << 50  << 900  << true;
    QTest::newRow("a small part of it")      << 1000 << QStringList{} << 100 << 200  << false;
    QTest::newRow("nothing")                 << 1000 << QStringList{} << 500 << 0    << false;
    QTest::newRow("loaded and added bytes")  << 100  << QStringList{"i50:" + QString(100, 'n')} << 0 << 200 << true;
    QTest::newRow("only added bytes")        << 1000 << QStringList{"i500:" + QString(100, 'n')} << 500 << 100 << true;
    QTest::newRow("many tiny pieces")        << 400  << scattered << 0 << 440 << false;
    // clang-format on
}

void DocumentTest::snapshotSharesOrCopies() {
    QFETCH(int, loaded);
    QFETCH(QStringList, script);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(bool, shares);
    std::mt19937 rng(7);
    Document doc = fromBytes(randomBytes(rng, std::size_t(loaded)));
    QCOMPARE(runScript(doc, script), QString());
    const ByteSnapshot snap = doc.snapshot(start, count);
    QCOMPARE(snap.sharesStorage(), shares);
    QCOMPARE(snap.length(), Position(count));
    QCOMPARE(snap.bytes(), doc.text(start, count));
    Position inRuns = 0;
    for (const std::string_view run : snap.runs()) {
        QVERIFY(!run.empty());
        inRuns += Position(run.size());
    }
    QCOMPARE(inRuns, Position(count));
}

// Whatever happens to the document after a snapshot of all of it (40 loaded bytes, then
// 120 inserted ones) was taken, the snapshot keeps showing the bytes it was taken of.
void DocumentTest::snapshotStaysAsTaken_data() {
    QTest::addColumn<QStringList>("after"); // a script; "u" undoes, "new" replaces the document
    const QString other = QString(120, 'z');
    // clang-format off
    QTest::newRow("its added bytes erased, others typed in")
        << QStringList{"e40:120", "t", "i40:" + other};
    QTest::newRow("its added bytes undone, others inserted")
        << QStringList{"u", "i40:" + other};
    QTest::newRow("added bytes grow past the buffer")
        << QStringList{"i0:" + QString(5000, 'g'), "i5000:" + other};
    QTest::newRow("all erased, both edits undone, new bytes")
        << QStringList{"e0:160", "u", "u", "i0:" + other};
    QTest::newRow("history cleared, all erased, new bytes")
        << QStringList{"c", "e0:160", "i0:" + other};
    QTest::newRow("document replaced") << QStringList{"new", "i0:" + other};
    QTest::newRow("document destroyed") << QStringList{"destroy"};
    // clang-format on
}

void DocumentTest::snapshotStaysAsTaken() {
    QFETCH(QStringList, after);
    auto doc = std::make_unique<Document>(fromBytes(std::string(40, 'o')));
    QCOMPARE(runScript(*doc, {"i40:" + QString(120, 'a')}), QString());
    const std::string taken = doc->bytes();
    const ByteSnapshot snap = doc->snapshot(0, doc->length());
    QVERIFY(snap.sharesStorage()); // else this tests a copy
    QCOMPARE(snap.runs().size(), std::size_t(2));
    for (const QString& op : after) {
        if (op == "u")
            doc->undo();
        else if (op == "c")
            doc->clearUndoHistory();
        else if (op == "new")
            *doc = fromBytes("replacement");
        else if (op == "destroy")
            doc.reset();
        else
            QCOMPARE(runScript(*doc, {op}), QString());
        QCOMPARE(snap.bytes(), taken);
    }
    if (doc)
        QVERIFY(doc->check());
}

// Random edits, undos and redos with snapshots of random ranges taken on the way; each one
// must keep showing the bytes it was taken of.
void DocumentTest::snapshotsStayThroughRandomEdits() {
    std::mt19937 rng(11);
    std::string ref = randomBytes(rng, 3000);
    Document doc = fromBytes(ref);
    const auto below = [&](Position n) { return n > 0 ? Position(rng() % std::uint64_t(n)) : 0; };
    struct Taken {
        ByteSnapshot snap;
        std::string bytes;
    };
    std::vector<Taken> taken;
    int shared = 0;
    for (int step = 0; step < 1500; ++step) {
        const unsigned kind = rng() % 8;
        if (kind <= 1) { // a paste, now and then a large one
            doc.endTypingRun();
            const Position pos = below(doc.length() + 1);
            doc.insert(pos, randomBytes(rng, rng() % 8 == 0 ? 2000 : 1 + rng() % 60));
        } else if (kind == 2 && doc.length() > 0) {
            doc.endTypingRun();
            const Position pos = below(doc.length());
            doc.erase(pos, 1 + below(rng() % 8 == 0 ? 1500 : 40));
        } else if (kind == 3) { // typing, then Backspace over some of it
            doc.endTypingRun();
            Position pos = below(doc.length() + 1);
            for (int i = 1 + rng() % 40; i > 0; --i)
                doc.insert(pos++, randomBytes(rng, 1));
            doc.endTypingRun();
            for (int i = 1 + rng() % 40; i > 0 && pos > 0; --i)
                doc.erase(--pos, 1);
        } else if (kind <= 5) {
            doc.undo();
        } else {
            doc.redo();
        }
        if (step % 15 == 0) { // most of the document, or a few bytes of it
            const Position start = below(doc.length() / 4 + 1);
            const Position count =
                rng() % 4 == 0 ? below(50) : doc.length() - start - below(doc.length() / 8 + 1);
            taken.push_back({doc.snapshot(start, count), doc.text(start, count)});
            shared += taken.back().snap.sharesStorage();
            if (taken.size() > 12)
                taken.erase(taken.begin());
        }
        for (std::size_t i = 0; i < taken.size(); ++i)
            QVERIFY2(taken[i].snap.bytes() == taken[i].bytes,
                     qPrintable(QString("step %1: snapshot %2 changed").arg(step).arg(i)));
    }
    QVERIFY(doc.check());
    QVERIFY2(shared > 20, "too few snapshots shared the buffers to test that");
}

QTEST_APPLESS_MAIN(DocumentTest)
#include "document_test.moc"
