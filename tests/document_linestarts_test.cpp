// The line index's block structure, run with tiny blocks so that every split, every emptied
// block and every edit across block edges happens, against a plain vector of starts.
#include "linestarts.h"

#include <QtTest>

#include <memory>
#include <memory_resource>
#include <random>
#include <vector>

namespace {

// The first difference between the index and the reference starts and end, or "".
QString mismatch(const LineStarts& index, const std::vector<Position>& starts, Position end) {
    if (!index.check())
        return "check() failed";
    if (index.lines() != Line(starts.size()))
        return QString("lines %1, expected %2").arg(index.lines().value).arg(starts.size());
    if (index.end() != end)
        return QString("end %1, expected %2").arg(index.end()).arg(end);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const Line line(i);
        if (index.start(line) != starts[i])
            return QString("start(%1) = %2, expected %3")
                .arg(line.value)
                .arg(index.start(line))
                .arg(starts[i]);
        for (const Position p : {starts[i], starts[i] + 1}) {
            const auto expected =
                Position(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin()) - 1;
            if (index.lineOf(p) != Line(expected))
                return QString("lineOf(%1) = %2, expected %3")
                    .arg(p)
                    .arg(index.lineOf(p).value)
                    .arg(expected);
        }
    }
    return {};
}

} // namespace

class LineStartsTest : public QObject {
    Q_OBJECT

private slots:
    void randomEdits_data();
    void randomEdits();
};

void LineStartsTest::randomEdits_data() {
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<qint64>("spacing"); // between the loaded starts
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<bool>("pooled"); // the blocks' memory from a pool, as a big file's
    for (const int size : {1, 2, 3, 8})
        QTest::addRow("blocks of %d", size) << size << qint64(1000) << unsigned(size * 11) << false;
    // Starts more than 4 GiB apart do not fit a block's 32-bit offsets.
    for (const int size : {2, 8})
        QTest::addRow("blocks of %d, 3 GB lines", size)
            << size << qint64(3000000000) << 5u << false;
    // A pool hands back the arrays the edits gave up, with what they held before.
    for (const int size : {3, 8})
        QTest::addRow("blocks of %d, pooled", size) << size << qint64(1000) << 7u << true;
    QTest::addRow("blocks of 2, 3 GB lines, pooled") << 2 << qint64(3000000000) << 9u << true;
}

void LineStartsTest::randomEdits() {
    QFETCH(int, blockSize);
    QFETCH(qint64, spacing);
    QFETCH(unsigned, seed);
    QFETCH(bool, pooled);
    std::mt19937 rng(seed);
    const auto below = [&](Position n) { return n > 0 ? Position(rng() % std::uint64_t(n)) : 0; };

    // Loaded: starts appended in order, one by one and in a batch.
    std::shared_ptr<std::pmr::memory_resource> memory;
    if (pooled)
        memory = std::make_shared<std::pmr::unsynchronized_pool_resource>();
    LineStarts index(blockSize, memory);
    memory.reset(); // the index keeps it as long as it needs it
    std::vector<Position> ref{0};
    for (int i = 1; i < 30; ++i) {
        index.append(i * spacing);
        ref.push_back(i * spacing);
    }
    std::vector<Position> batch;
    for (int i = 30; i < 60; ++i)
        batch.push_back(i * spacing);
    index.append(batch.data(), Position(batch.size()));
    ref.insert(ref.end(), batch.begin(), batch.end());
    Position end = 60 * spacing;
    index.setEnd(end);
    QCOMPARE(mismatch(index, ref, end), QString());

    for (int step = 0; step < 3000; ++step) {
        if (step == 1500) { // the rest on a copy, which takes its memory where the index does
            LineStarts copy(index);
            index = LineStarts(1);
            index = std::move(copy);
        }
        const unsigned kind = rng() % 4;
        if (kind == 0) { // new starts between two lines, one or a batch
            const Position line = 1 + below(Position(ref.size()));
            const Position low = ref[std::size_t(line - 1)];
            const Position high = line < Position(ref.size()) ? ref[std::size_t(line)] : end + 1;
            std::vector<Position> fresh;
            const Position wanted = rng() % 8 == 0 ? 40 : 1 + below(3);
            const Position step = std::max<Position>(2, (high - low) / 4);
            for (Position p = low + 1; p < high && Position(fresh.size()) < wanted;
                 p += 1 + below(step))
                fresh.push_back(p);
            index.insert(Line(line), fresh.data(), Position(fresh.size()));
            ref.insert(ref.begin() + line, fresh.begin(), fresh.end());
        } else if (kind == 1 && ref.size() > 1) { // starts removed, often across blocks
            const Position line = 1 + below(Position(ref.size()) - 1);
            const Position count =
                1 + below(std::min<Position>(Position(ref.size()) - line, rng() % 8 == 0 ? 30 : 3));
            index.remove(Line(line), count);
            ref.erase(ref.begin() + line, ref.begin() + line + count);
        } else if (kind == 3) { // one edit: starts give way to others, the rest move
            const Position size = Position(ref.size());
            const Position line = 1 + below(size);
            const Position removed =
                below(std::min<Position>(size - line, rng() % 8 == 0 ? 30 : 3) + 1);
            const Position low = ref[std::size_t(line - 1)];
            const Position next = line + removed < size ? ref[std::size_t(line + removed)] : end;
            // Where `next` goes: after the start before, up to two spacings further on.
            const Position delta = low + 1 + below(2 * spacing) - next;
            std::vector<Position> fresh;
            const Position wanted = rng() % 8 == 0 ? 40 : below(4);
            const Position step = std::max<Position>(2, (next + delta - low) / 4);
            for (Position p = low + 1 + below(step);
                 p < next + delta && Position(fresh.size()) < wanted; p += 1 + below(step))
                fresh.push_back(p);
            index.replace(Line(line), removed, fresh.data(), Position(fresh.size()), delta);
            ref.erase(ref.begin() + line, ref.begin() + line + removed);
            for (std::size_t i = std::size_t(line); i < ref.size(); ++i)
                ref[i] += delta;
            ref.insert(ref.begin() + line, fresh.begin(), fresh.end());
            end += delta;
        } else { // the lines after one move: never past the start before them
            const Position line = below(Position(ref.size()));
            const Position room =
                (line + 1 < Position(ref.size()) ? ref[std::size_t(line + 1)] : end) -
                ref[std::size_t(line)];
            const Position delta = below(room + 2 * spacing) - room + 1;
            if (line + 1 == Position(ref.size()) && end + delta < ref.back())
                continue;
            index.shift(Line(line), delta);
            for (std::size_t i = std::size_t(line) + 1; i < ref.size(); ++i)
                ref[i] += delta;
            end += delta;
        }
        const QString problem = mismatch(index, ref, end);
        QVERIFY2(problem.isEmpty(), qPrintable(QString("step %1: %2").arg(step).arg(problem)));
    }
}

QTEST_APPLESS_MAIN(LineStartsTest)
#include "document_linestarts_test.moc"
