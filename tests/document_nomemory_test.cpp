// Edits that run out of memory part way. The window carries on after std::bad_alloc, so an
// edit, undo or redo that fails must leave the document exactly as it was: bytes, line
// index and undo history. This program replaces the global operator new with one that
// fails from the k-th allocation on; every edit below is made with k = 0, 1, 2, ... until it
// goes through, and after every failure the document is compared with one that never saw
// the edit, and made once more without failure and compared with one that saw it once.
#include "document.h"

#include <QtTest>

#include <cstdlib>
#include <memory_resource>
#include <new>

namespace {

// -1: allocations go through. Otherwise the number of allocations still allowed: once it is
// 0 every allocation fails, as when memory stays short, so that whatever runs after the
// first failure (taking back what was done so far) is held to allocating nothing as well.
long long allocationsLeft = -1;

void* allocate(std::size_t n) {
    if (allocationsLeft == 0)
        throw std::bad_alloc();
    if (allocationsLeft > 0)
        --allocationsLeft;
    if (void* p = std::malloc(n > 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t n) {
    return allocate(n);
}
void* operator new[](std::size_t n) {
    return allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

std::string str(const QString& s) {
    const QByteArray b = s.toLatin1().replace("\\r", "\r").replace("\\n", "\n");
    return std::string(b.constData(), std::size_t(b.size()));
}

// One step of a script: "i3:abc" inserts "abc" at 3, "e3:2" erases 2 bytes at 3,
// "r3:2:xy" replaces 2 bytes at 3 by "xy", "o3:1:x" overtypes 1 byte at 3 with "x",
// "u" undoes, "U" redoes, "t" ends a run of typing, "(" and ")" begin and end a group,
// "s" takes a snapshot of all bytes, which the row keeps. Bytes may end in "*N": N times over.
struct Op {
    char kind = 0;
    Position pos = 0;
    Position count = 0;
    std::string bytes;
};

Op parse(const QString& text) {
    Op op{text[0].toLatin1(), 0, 0, {}};
    if (text.size() == 1)
        return op;
    const QStringList parts = text.mid(1).split(':');
    op.pos = parts[0].toLongLong();
    if (op.kind == 'e' || op.kind == 'r' || op.kind == 'o')
        op.count = parts[1].toLongLong();
    if (op.kind != 'e') {
        QString bytes = parts.last();
        int times = 1;
        if (const qsizetype star = bytes.lastIndexOf('*'); star > 0) {
            times = bytes.mid(star + 1).toInt();
            bytes.truncate(star);
        }
        for (const std::string one = str(bytes); times > 0; --times)
            op.bytes += one;
    }
    return op;
}

// The snapshots taken by the current row: they share the document's buffers, so that an
// erase at the end of the add buffer cannot give its room back.
std::vector<ByteSnapshot> snapshots;

Change run(Document& doc, const Op& op) {
    switch (op.kind) {
    case 'i':
        return doc.insert(op.pos, op.bytes);
    case 'e':
        return doc.erase(op.pos, op.count);
    case 'r':
        return doc.replace(op.pos, op.count, op.bytes);
    case 'o':
        return doc.overtype(op.pos, op.count, op.bytes);
    case 'u':
        return doc.undo();
    case 'U':
        return doc.redo();
    case 't':
        doc.endTypingRun();
        break;
    case '(':
        doc.beginUndoGroup();
        break;
    case ')':
        doc.endUndoGroup();
        break;
    case 's':
        snapshots.push_back(doc.snapshot(0, doc.length()));
        break;
    }
    return {};
}

// With `pooled`, the line index takes its memory from a pool, as a big file's does when it
// is loaded: the pool keeps what an edit gives back and hands it out again, and asks
// operator new only for more.
Document prepare(const std::string& bytes, const QStringList& setup, bool pooled) {
    Document doc;
    if (pooled) {
        DocumentBuilder builder(Position(bytes.size()),
                                std::make_shared<std::pmr::unsynchronized_pool_resource>(
                                    std::pmr::new_delete_resource()));
        std::copy(bytes.begin(), bytes.end(), builder.space(Position(bytes.size())));
        builder.append(Position(bytes.size()));
        doc = builder.finish();
    } else {
        auto buffer = std::make_unique<char[]>(bytes.size() + 1);
        std::copy(bytes.begin(), bytes.end(), buffer.get());
        doc = Document(std::move(buffer), Position(bytes.size()));
    }
    for (const QString& op : setup)
        run(doc, parse(op));
    return doc;
}

// What the history holds: the texts met while taking every step back and then making every
// step again, from the text it starts at. "!" marks a state whose check() failed.
QStringList historyTexts(Document& doc) {
    const auto state = [&] {
        return QString::fromLatin1(doc.bytes().c_str(), qsizetype(doc.length())) +
               (doc.check() ? "" : "!");
    };
    QStringList texts{state()};
    while (doc.canUndo()) {
        doc.undo();
        texts << "undo: " + state();
    }
    while (doc.canRedo()) {
        doc.redo();
        texts << "redo: " + state();
    }
    return texts;
}

// Lines of 4 bytes: the index keeps 4096 starts to a block, so thousands of lines make
// edits that cut a block in two or reach over several.
const QByteArray kManyLines = QByteArray("ab\r\n").repeated(9000);

} // namespace

class DocumentNoMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void editFailsWhole_data();
    void editFailsWhole();

private:
    void editFailsWhole(const std::string& bytes, const QStringList& setup, const Op& op,
                        bool pooled);
};

void DocumentNoMemoryTest::editFailsWhole_data() {
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QStringList>("setup"); // made before, without failures
    QTest::addColumn<QString>("edit");

    const QByteArray text = "one\r\ntwo\nthree\rfour";
    QTest::newRow("insert into a loaded document") << text << QStringList{} << "i4:xyz";
    QTest::newRow("typing that joins the run")
        << text << QStringList{"i3:a", "i4:b"} << "i5:\\r\\n";
    QTest::newRow("insert of line breaks") << text << QStringList{} << "i7:a\\r\\nb\\nc\\rd";
    QTest::newRow("insert that splits a CR LF") << text << QStringList{} << "i4:x";
    QTest::newRow("insert of a CR before an LF") << text << QStringList{} << "i8:\\r";
    QTest::newRow("insert while steps can be redone")
        << text << QStringList{"i0:zz", "t", "e2:3", "u", "u"} << "i1:q\\n";
    QTest::newRow("insert of thousands of lines") << text << QStringList{} << "i8:x\\n*9000";
    QTest::newRow("insert into a full line block")
        << kManyLines << QStringList{} << "i16000:\\r\\n*4500";
    QTest::newRow("erase of one byte") << text << QStringList{} << "e5:1";
    QTest::newRow("Backspace that joins the run") << text << QStringList{"e6:1", "e5:1"} << "e4:1";
    QTest::newRow("Delete that joins the run") << text << QStringList{"e6:1"} << "e6:1";
    QTest::newRow("erase over several lines") << text << QStringList{} << "e2:12";
    QTest::newRow("erase over line blocks") << kManyLines << QStringList{} << "e15000:20000";
    QTest::newRow("erase of everything") << kManyLines << QStringList{} << "e0:36000";
    QTest::newRow("replace") << text << QStringList{} << "r2:6:X\\r\\nY";
    QTest::newRow("replace inside an open group")
        << text << QStringList{"(", "i0:a", "e9:2"} << "r3:4:\\n\\n";
    QTest::newRow("overtype") << text << QStringList{} << "o1:1:X";
    QTest::newRow("overtype that joins the run")
        << text << QStringList{"o1:1:X", "o2:1:Y"} << "o3:1:Z";
    QTest::newRow("overtype at the end") << text << QStringList{} << "o19:0:!";
    QTest::newRow("undo of an insert") << text << QStringList{"i15:\\n\\nA"} << "u";
    QTest::newRow("undo of a long erase") << text << QStringList{"e1:15"} << "u";
    QTest::newRow("undo of a Backspace run")
        << text << QStringList{"e8:1", "e7:1", "e6:1", "e5:1"} << "u";
    QTest::newRow("undo of a replace") << text << QStringList{"r4:3:\\r\\n\\r"} << "u";
    QTest::newRow("undo of a run of overtyping")
        << text << QStringList{"o2:1:\\n", "o3:1:a", "o4:1:b", "o5:1:\\r"} << "u";
    QTest::newRow("undo of a group")
        << text << QStringList{"(", "i0:a\\n", "e10:4", "i15:\\r", "r1:2:yy", ")"} << "u";
    QTest::newRow("undo of an erase over line blocks")
        << kManyLines << QStringList{"e100:30000"} << "u";
    // A long erase keeps the buffers its bytes lie in; its undo makes pieces of them again,
    // and copies what lies in an add buffer that has moved since.
    const QString typed = QString("xy\\r\\n").repeated(20);
    QTest::newRow("undo of an erase of loaded and inserted bytes")
        << kManyLines << QStringList{"i50:" + typed, "t", "e10:30000"} << "u";
    QTest::newRow("undo of an erase after its add buffer moved")
        << text << QStringList{"i3:" + typed, "t", "e3:70", "t", "i0:" + typed.repeated(4), "u"}
        << "u";
    QTest::newRow("redo of a group of erases and inserts")
        << kManyLines << QStringList{"(", "e10:20000", "i10:" + typed, "e5:40", ")", "u"} << "U";
    QTest::newRow("redo of an insert") << text << QStringList{"i3:\\nA\\nB", "u"} << "U";
    QTest::newRow("redo of a Backspace run")
        << text << QStringList{"e6:1", "e5:1", "e4:1", "u"} << "U";
    // Long enough that putting its bytes in order takes memory of their own.
    QStringList backspaces;
    for (int pos = 32; pos >= 2; --pos)
        backspaces << QString("e%1:1").arg(pos);
    const QByteArray longLine = "a\r\n" + QByteArray(30, 'b') + "c";
    QTest::newRow("undo of a long Backspace run") << longLine << backspaces << "u";
    QTest::newRow("redo of a group with a long Backspace run")
        << longLine << QStringList{"("} + backspaces + QStringList{"i1:\\n", ")", "u"} << "U";
    QTest::newRow("redo of a run of overtyping")
        << text << QStringList{"o0:1:\\n", "o1:1:\\r", "o2:1:x", "u"} << "U";
    QTest::newRow("redo of a group")
        << text << QStringList{"(", "i0:a\\n", "e10:4", "i15:\\r", "r1:2:yy", ")", "u"} << "U";
    QTest::newRow("redo of an insert of thousands of lines")
        << kManyLines << QStringList{"i16001:\\n*9000", "u"} << "U";
    const QStringList grown{"(", "i0:" + QString(40, 'x') + "\\n", "i41:yy\\r", "e3:9", ")"};
    QTest::newRow("undo of a group while a snapshot holds the add buffer")
        << text << grown + QStringList{"s"} << "u";
    QTest::newRow("redo of a group while a snapshot holds the add buffer")
        << text << grown + QStringList{"u", "s"} << "U";
    // Among other pieces: each erase in the middle of a piece adds one, and so does taking
    // one back; an undo of several erases does that several times over.
    const QByteArray shortLines = QByteArray("-\n").repeated(100);
    QStringList scattered;
    for (int n = 0; n <= 20; ++n) {
        if (n <= 2 || n == 20) {
            QStringList group{"t", "("};
            for (int i = 0; i < 8; ++i)
                group << QString("e%1:1").arg(110 + 3 * i);
            group << ")";
            QTest::addRow("replace among %d scattered erases", n)
                << shortLines << scattered + QStringList{"t"} << "r101:3:\\r\\r";
            QTest::addRow("undo of 8 erases among %d scattered erases", n)
                << shortLines << scattered + group << "u";
            QTest::addRow("redo of 8 erases among %d scattered erases", n)
                << shortLines << scattered + group + QStringList{"u"} << "U";
        }
        scattered << "t" << QString("e%1:1").arg(n % 2 ? 100 - n : n);
    }
}

void DocumentNoMemoryTest::editFailsWhole() {
    QFETCH(QByteArray, initial);
    QFETCH(QStringList, setup);
    QFETCH(QString, edit);
    const std::string bytes(initial.constData(), std::size_t(initial.size()));
    const Op op = parse(edit);
    for (const bool pooled : {false, true}) {
        editFailsWhole(bytes, setup, op, pooled);
        if (QTest::currentTestFailed()) {
            qWarning("with the line index in %s", pooled ? "a pool" : "memory from new");
            return;
        }
    }
}

void DocumentNoMemoryTest::editFailsWhole(const std::string& bytes, const QStringList& setup,
                                          const Op& op, bool pooled) {
    snapshots.clear();

    // The references: the document that never saw the edit, and the one that saw it once.
    Document untouched = prepare(bytes, setup, pooled);
    const std::string before = untouched.bytes();
    const std::uint64_t revision = untouched.revision();
    const QStringList historyBefore = historyTexts(untouched);
    Document edited = prepare(bytes, setup, pooled);
    const Change expected = run(edited, op);
    const std::string after = edited.bytes();
    const QStringList historyAfter = historyTexts(edited);
    QVERIFY(after != before);

    // Fails from the k-th allocation on, then lets allocations through again.
    const auto tryEdit = [&](Document& doc, long long k, Change& change) {
        allocationsLeft = k;
        try {
            change = run(doc, op);
        } catch (const std::bad_alloc&) {
            allocationsLeft = -1;
            return false;
        }
        allocationsLeft = -1;
        return true;
    };
    long long k = 0;
    for (;; ++k) {
        Document doc = prepare(bytes, setup, pooled);
        Change change;
        if (tryEdit(doc, k, change)) {
            QVERIFY(change == expected);
            QCOMPARE(doc.bytes(), after);
            QCOMPARE(historyTexts(doc), historyAfter);
            break;
        }
        const QByteArray when = "failing from allocation " + QByteArray::number(k);
        QVERIFY2(doc.check(), when.constData());
        QVERIFY2(doc.bytes() == before, when.constData());
        QVERIFY2(doc.revision() == revision, when.constData());
        // Once more with memory to spare: as if the failure had never been.
        QVERIFY2(run(doc, op) == expected, when.constData());
        QVERIFY2(doc.bytes() == after, when.constData());
        QCOMPARE(historyTexts(doc), historyAfter);

        Document failed = prepare(bytes, setup, pooled);
        QVERIFY2(!tryEdit(failed, k, change), when.constData());
        QCOMPARE(historyTexts(failed), historyBefore);
    }
    // An edit that allocates nothing cannot fail, and its row would show nothing.
    QVERIFY2(k > 0, "the edit never allocated");
}

QTEST_APPLESS_MAIN(DocumentNoMemoryTest)
#include "document_nomemory_test.moc"
