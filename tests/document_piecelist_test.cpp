// The piece table's list of pieces, run with tiny blocks so that every cut of a full block,
// every emptied block and every merge happens, against a plain vector of pieces.
#include "piecelist.h"

#include <QtTest>

#include <random>
#include <vector>

namespace {

using Piece = PieceList::Piece;

// The piece of the reference that holds `pos`.
std::size_t holding(const std::vector<Piece>& ref, Position pos) {
    std::size_t i = 0;
    while (i + 1 < ref.size() && ref[i + 1].start <= pos)
        ++i;
    return i;
}

// The first difference between the list and the reference pieces, or "".
QString mismatch(const PieceList& list, const std::vector<Piece>& ref) {
    if (!list.check())
        return "check() failed";
    if (list.count() != Position(ref.size()))
        return QString("count %1, expected %2").arg(list.count()).arg(ref.size());
    const Position end = ref.empty() ? 0 : ref.back().start + ref.back().length;
    if (list.end() != end)
        return QString("end %1, expected %2").arg(list.end()).arg(end);
    for (std::size_t i = 0; i < ref.size(); ++i) {
        const Piece p = list.piece(Position(i));
        if (p.start != ref[i].start || p.length != ref[i].length || p.source != ref[i].source)
            return QString("piece %1 = {%2, %3, %4}, expected {%5, %6, %7}")
                .arg(i)
                .arg(p.start)
                .arg(p.length)
                .arg(p.source)
                .arg(ref[i].start)
                .arg(ref[i].length)
                .arg(ref[i].source);
    }
    // Found from both ends of each piece, in an order that defeats the last-block hint.
    for (std::size_t n = 0; n < 2 * ref.size(); ++n) {
        const std::size_t i = n % 2 ? ref.size() - 1 - n / 2 : n / 2;
        for (const Position pos : {ref[i].start, ref[i].start + ref[i].length - 1}) {
            if (list.find(pos) != Position(i))
                return QString("find(%1) = %2, expected %3").arg(pos).arg(list.find(pos)).arg(i);
        }
    }
    return {};
}

// What cut() does, on the reference: the index of the piece that starts at `pos`.
std::size_t cutAt(std::vector<Piece>& ref, Position pos) {
    if (ref.empty() || pos >= ref.back().start + ref.back().length)
        return ref.size();
    const std::size_t r = holding(ref, pos);
    if (ref[r].start == pos)
        return r;
    const Position into = pos - ref[r].start;
    ref.insert(ref.begin() + std::ptrdiff_t(r) + 1,
               {pos, ref[r].length - into, ref[r].source + into});
    ref[r].length = into;
    return r + 1;
}

// Moves the pieces from `i` on by `delta`.
void moveFrom(std::vector<Piece>& ref, std::size_t i, Position delta) {
    for (; i < ref.size(); ++i)
        ref[i].start += delta;
}

} // namespace

class PieceListTest : public QObject {
    Q_OBJECT

private slots:
    void randomEdits_data();
    void randomEdits();
};

void PieceListTest::randomEdits_data() {
    QTest::addColumn<int>("capacity");
    QTest::addColumn<qint64>("length"); // of the loaded piece
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("steps");
    // 2 and 3 never merge (a block of one is not a quarter), the others do.
    for (const int capacity : {2, 3, 4, 5, 8})
        QTest::addRow("blocks of %d", capacity)
            << capacity << qint64(5000) << unsigned(capacity) << 4000;
    // Pieces of many gigabytes: no offset is cut down to 32 bits.
    QTest::addRow("blocks of 4, 20 GB") << 4 << qint64(20000000000) << 9u << 4000;
    QTest::addRow("blocks of 64") << 64 << qint64(100000) << 13u << 1500;
}

void PieceListTest::randomEdits() {
    QFETCH(int, capacity);
    QFETCH(qint64, length);
    QFETCH(unsigned, seed);
    QFETCH(int, steps);
    std::mt19937_64 rng(seed);
    const auto below = [&](Position n) { return n > 0 ? Position(rng() % std::uint64_t(n)) : 0; };

    PieceList list(capacity);
    std::vector<Piece> ref;
    QCOMPARE(mismatch(list, ref), QString());
    list.insert(0, 0, length); // a loaded file
    ref.push_back({0, length, 0});
    Position added = Position(1) << 50; // sources of inserted pieces, apart from the file's

    for (int step = 0; step < steps; ++step) {
        const Position end = ref.empty() ? 0 : ref.back().start + ref.back().length;
        const unsigned kind = rng() % 10;
        if (kind <= 2 || ref.empty()) { // bytes inserted: a new piece where a cut was made
            const Position pos = below(end + 1);
            const Position count = 1 + below(rng() % 4 == 0 ? length : 9);
            const Position i = list.cut(pos);
            const std::size_t at = cutAt(ref, pos);
            QCOMPARE(i, Position(at));
            list.insert(i, added, count);
            ref.insert(ref.begin() + std::ptrdiff_t(at), {pos, count, added});
            moveFrom(ref, at + 1, count);
            added += count;
        } else if (kind <= 4) { // a range of bytes erased: the pieces between two cuts go
            const Position pos = below(end);
            const Position count = 1 + below(std::min(end - pos, rng() % 4 == 0 ? end : 20));
            const Position a = list.cut(pos);
            const Position b = list.cut(pos + count);
            QCOMPARE(a, Position(cutAt(ref, pos)));
            QCOMPARE(b, Position(cutAt(ref, pos + count)));
            list.remove(a, b - a);
            ref.erase(ref.begin() + a, ref.begin() + b);
            moveFrom(ref, std::size_t(a), -count);
        } else if (kind <= 6) { // a piece grows or shrinks
            const std::size_t i = std::size_t(below(Position(ref.size())));
            const Position delta = below(20) - std::min<Position>(ref[i].length - 1, 10);
            list.grow(Position(i), delta);
            ref[i].length += delta;
            moveFrom(ref, i + 1, delta);
        } else if (kind == 7 && ref.size() > 1) { // two pieces joined
            const std::size_t i = 1 + std::size_t(below(Position(ref.size()) - 1));
            list.join(Position(i));
            ref[i - 1].length += ref[i].length;
            ref.erase(ref.begin() + std::ptrdiff_t(i));
        } else if (kind == 8) { // pieces removed, often across several blocks
            const std::size_t i = std::size_t(below(Position(ref.size())));
            const std::size_t n = 1 + std::size_t(below(std::min<Position>(
                                          Position(ref.size() - i), rng() % 4 == 0 ? 40 : 3)));
            Position gone = 0;
            for (std::size_t j = i; j < i + n; ++j)
                gone += ref[j].length;
            list.remove(Position(i), Position(n));
            ref.erase(ref.begin() + std::ptrdiff_t(i), ref.begin() + std::ptrdiff_t(i + n));
            moveFrom(ref, i, -gone);
        } else { // cuts close together, as a paste of many small pieces leaves them
            const Position pos = below(end);
            for (Position p = pos; p < std::min(end, pos + 3 * capacity); p += 1 + below(3))
                QCOMPARE(list.cut(p), Position(cutAt(ref, p)));
        }
        const QString problem = mismatch(list, ref);
        QVERIFY2(problem.isEmpty(), qPrintable(QString("step %1: %2").arg(step).arg(problem)));
    }
}

QTEST_APPLESS_MAIN(PieceListTest)
#include "document_piecelist_test.moc"
