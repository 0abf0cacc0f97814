// Finding bytes in a document: forwards, backwards, wrapping around the end, with and
// without case, across the boundaries of the pieces edits leave, and in steps.
#include "document.h"
#include "search.h"

#include <QTest>

#include <cstring>
#include <random>

namespace {

// Allocates one byte more than the contents; make_unique value-initializes it, so that extra byte
// is zero. It copies the bytes and hands the buffer to Document with the true length. An empty
// array gives a one-byte buffer and length 0.
Document makeDocument(const QByteArray& bytes) {
    auto buffer = std::make_unique<char[]>(std::size_t(bytes.size()) + 1);
    std::memcpy(buffer.get(), bytes.constData(), std::size_t(bytes.size()));
    return Document(std::move(buffer), bytes.size());
}

// A whole search run in steps of `budget` start positions.
qint64 runSearch(const Document& doc, const QByteArray& needle, bool matchCase, bool backward,
                 qint64 from, Position budget = Search::kStepBytes) {
    Search s(needle.toStdString(), matchCase,
             backward ? Search::Direction::Backward : Search::Direction::Forward, from,
             doc.length());
    // step returns true once the search is over. Past a million unfinished steps the run gives -2,
    // which matches no expected value, so a search that never ends fails the comparison instead of
    // hanging the test.
    int steps = 0;
    while (!s.step(doc, budget))
        if (++steps > 1000000)
            return -2;
    return s.match() ? *s.match() : -1;
}

// The plain reference: every start position compared byte by byte.
bool matchesAt(const std::string& hay, std::size_t at, const std::string& needle, bool matchCase) {
    const auto fold = [&](char c) {
        // Only 'A' to 'Z' fold, by setting bit 0x20. Every other byte compares as it is, so '['
        // never equals '{', even though they also differ only in that bit.
        return !matchCase && c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
    };
    // The caller must make sure at + needle.size() fits in hay, because nothing here checks it.
    for (std::size_t i = 0; i < needle.size(); ++i)
        if (fold(hay[at + i]) != fold(needle[i]))
            return false;
    return true;
}

} // namespace

// QTest pairs search_data with search by name, running search once for each row.
class SearchTest : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void acrossPiecesAfterEdits();
    void stepsAndProgress();
};

void SearchTest::search_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("expected"); // -1: no match

    // "two" starts at 4 and at 12 in these 15 bytes.
    const QByteArray text("one two one two");
    QTest::newRow("forward from the start")
        << text << QByteArray("two") << true << false << 0ll << 4ll;
    QTest::newRow("forward skips what starts before the place")
        << text << QByteArray("two") << true << false << 5ll << 12ll;
    QTest::newRow("a match right at the place")
        << text << QByteArray("two") << true << false << 12ll << 12ll;
    // From 13, no start of 13 or later fits (13 + 3 > 15), so the search wraps to 4.
    QTest::newRow("forward wraps around the end")
        << text << QByteArray("two") << true << false << 13ll << 4ll;
    // Backwards from 12, the match at 12 itself is not taken, so the result is 4.
    QTest::newRow("backward: the last match starting before the place")
        << text << QByteArray("two") << true << true << 12ll << 4ll;
    // Nothing starts before 4, so the search wraps to the last match, at 12.
    QTest::newRow("backward wraps around the start")
        << text << QByteArray("two") << true << true << 4ll << 12ll;
    QTest::newRow("the only match is found again after wrapping")
        << QByteArray("xx abc xx") << QByteArray("abc") << true << false << 6ll << 3ll;
    // The result 1 shows a match may overlap the one that starts at 0.
    QTest::newRow("overlapping matches")
        << QByteArray("aaaa") << QByteArray("aa") << true << false << 1ll << 1ll;
    QTest::newRow("a match ending at the document's end")
        << QByteArray("abcab") << QByteArray("ab") << true << false << 1ll << 3ll;
    QTest::newRow("no match") << text << QByteArray("three") << true << false << 0ll << -1ll;
    QTest::newRow("needle longer than the document")
        << QByteArray("ab") << QByteArray("abc") << true << false << 0ll << -1ll;
    QTest::newRow("empty needle") << text << QByteArray() << true << false << 0ll << -1ll;
    QTest::newRow("case matters") << QByteArray("Hello HELLO") << QByteArray("hello") << true
                                  << false << 0ll << -1ll;
    // Starting at 1 skips "Hello" at 0, leaving "HELLO" at 6.
    QTest::newRow("without case") << QByteArray("Hello HELLO") << QByteArray("hello") << false
                                  << false << 1ll << 6ll;
    QTest::newRow("without case, one letter")
        << QByteArray("xyzA") << QByteArray("a") << false << false << 0ll << 3ll;
    QTest::newRow("without case, blanks and digits compare as they are")
        << QByteArray("x-1-y X-1-Y") << QByteArray("-1-") << false << false << 2ll << 7ll;
    QTest::newRow("[ is not a capital {")
        << QByteArray("{x}") << QByteArray("[x]") << false << false << 0ll << -1ll;
    QTest::newRow("@ is not a capital backtick")
        << QByteArray("`") << QByteArray("@") << false << false << 0ll << -1ll;
    // Bytes above 127 are never folded, so these two differ without case too.
    QTest::newRow("DOS letters do not fold: C cedilla")
        << QByteArray("\x80") << QByteArray("\x87") << false << false << 0ll << -1ll;
    QTest::newRow("a glyph's byte")
        << QByteArray("ab\xB0\xB1") << QByteArray("\xB0") << true << false << 0ll << 2ll;
    // The sizes are given explicitly, because byte 0 would otherwise end the literal.
    QTest::newRow("bytes 0 and CR LF")
        << QByteArray("a\0b\r\nc", 6) << QByteArray("\0b\r\n", 4) << false << false << 0ll << 1ll;

    // Longer than one block of the case-blind scan, with near misses before the match.
    QByteArray longText(300, 'x');
    // Writes "ABx" at 0, 7, ..., 273. Without case each one matches the needle's first two bytes
    // and then fails at 'x'.
    for (int i = 0; i < 280; i += 7)
        longText.replace(i, 3, "ABx"); // starts like the needle, never ends like it
    // Overwrites 250..254, which covers the "ABx" written at 252. The ones at 245 and 259 stay as
    // near misses.
    longText.replace(250, 5, "aBcDe");
    QTest::newRow("without case, past the first blocks")
        << longText << QByteArray("AbCdE") << false << false << 0ll << 250ll;
    // Backwards from 299, the last match starting before it is 250.
    QTest::newRow("without case, backwards past blocks")
        << longText << QByteArray("abcde") << false << true << 299ll << 250ll;
}

void SearchTest::search() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, needle);
    QFETCH(bool, matchCase);
    QFETCH(bool, backward);
    QFETCH(qint64, from);
    QFETCH(qint64, expected);
    const Document doc = makeDocument(bytes);
    QCOMPARE(runSearch(doc, needle, matchCase, backward, from), expected);
    // One start position per step gives the same.
    QCOMPARE(runSearch(doc, needle, matchCase, backward, from, 1), expected);
}

// Random edits leave the bytes in many pieces; every way of searching agrees with a plain
// comparison at every start position.
void SearchTest::acrossPiecesAfterEdits() {
    // A fixed seed, so every run makes the same documents and queries.
    std::mt19937 rng(16);
    // Gives a value in [0, n).
    const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const std::string alphabet = "abAB\r\n\xB0";
    for (int round = 0; round < 40; ++round) {
        std::string text;
        for (int i = 0, n = 20 + pick(400); i < n; ++i)
            text.push_back(alphabet[std::size_t(pick(int(alphabet.size())))]);
        Document doc = makeDocument(QByteArray::fromStdString(text));
        for (int e = 0; e < 30; ++e) {
            const Position at = pick(int(doc.length()) + 1);
            // About one edit in three erases 1 to 4 bytes. The rest insert 1 to 6 bytes from the
            // alphabet, so the document ends up as many pieces.
            if (pick(3) == 0 && doc.length() > 0) {
                doc.erase(at, 1 + pick(4));
            } else {
                std::string bytes;
                for (int i = 0, n = 1 + pick(6); i < n; ++i)
                    bytes.push_back(alphabet[std::size_t(pick(int(alphabet.size())))]);
                doc.insert(at, bytes);
            }
        }
        // The flattened bytes are the reference that every search below is checked against.
        const std::string hay = doc.bytes();
        const Position len = Position(hay.size());
        for (int q = 0; q < 30; ++q) {
            // Mostly a piece of the text itself, with its case changed here and there.
            std::string needle;
            const int n = 1 + pick(8);
            // Three queries in four take a slice of the text, when it is long enough. About a
            // third of its 'a' and 'b' are made capital, so they only match without case.
            if (len >= n && pick(4) != 0) {
                needle = hay.substr(std::size_t(pick(int(len) - n + 1)), std::size_t(n));
                for (char& c : needle)
                    if (pick(3) == 0 && (c == 'a' || c == 'b'))
                        c = char(c - 32);
            } else {
                for (int i = 0; i < n; ++i)
                    needle.push_back(alphabet[std::size_t(pick(int(alphabet.size())))]);
            }
            const bool matchCase = pick(2) == 0;
            const Position begin = pick(int(len) + 1);
            // begin falls in [0, len] and end in [begin, len].
            const Position end = begin + pick(int(len - begin) + 1);
            Position first = -1, last = -1;
            // Starts are limited to [begin, end), but a match only has to fit inside the whole
            // document, so it may run past end.
            for (Position p = begin; p < end && p + Position(needle.size()) <= len; ++p)
                if (matchesAt(hay, std::size_t(p), needle, matchCase)) {
                    if (first < 0)
                        first = p;
                    last = p;
                }
            const QString what = QStringLiteral("round %1 query %2").arg(round).arg(q);
            QVERIFY2(search::firstIn(doc, needle, matchCase, begin, end).value_or(-1) == first,
                     qPrintable(what));
            QVERIFY2(search::lastIn(doc, needle, matchCase, begin, end).value_or(-1) == last,
                     qPrintable(what));
            // The whole search from `begin`: the first match from there on, else from the
            // start; backwards the last one before it, else the last of all.
            Position forward = -1, backward = -1;
            // Tries at most len starts, beginning with begin itself and taking positions modulo
            // len. begin == len therefore starts at 0, and an empty document gives -1.
            for (Position i = 0; i < len && forward < 0; ++i) {
                const Position p = (begin + i) % len;
                if (p + Position(needle.size()) <= len &&
                    matchesAt(hay, std::size_t(p), needle, matchCase))
                    forward = p;
            }
            for (Position i = 1; i <= len && backward < 0; ++i) {
                // Starts at begin - 1 and comes back to begin last. The second modulo keeps
                // negatives in range: begin 0 with len 10 gives (-1 % 10 + 10) % 10 = 9.
                const Position p = ((begin - i) % len + len) % len;
                if (p + Position(needle.size()) <= len &&
                    matchesAt(hay, std::size_t(p), needle, matchCase))
                    backward = p;
            }
            const QByteArray nb = QByteArray::fromStdString(needle);
            // Step sizes of 1 to 50 start positions.
            const Position budget = 1 + pick(50);
            // The needle is shown in hex, because it may hold CR, LF or bytes above 127.
            const QString asked = what + QStringLiteral(": %1 from %2 in %3 bytes, steps of %4")
                                             .arg(QString::fromLatin1(nb.toHex()))
                                             .arg(begin)
                                             .arg(len)
                                             .arg(budget);
            QVERIFY2(runSearch(doc, nb, matchCase, false, begin, budget) == forward,
                     qPrintable(asked));
            QVERIFY2(runSearch(doc, nb, matchCase, true, begin, budget) == backward,
                     qPrintable(asked));
        }
    }
}

void SearchTest::stepsAndProgress() {
    // 1006 bytes, with the only "needle" at 1000.
    const Document doc = makeDocument(QByteArray(1000, 'x') + "needle");
    Search s("needle", true, Search::Direction::Forward, 500, doc.length());
    // 100 positions from 500 do not reach 1000, so the first step ends unfinished.
    QVERIFY(!s.step(doc, 100));
    QVERIFY(!s.done());
    QVERIFY(!s.match());
    // About 100 of the 1006 positions are done, roughly 0.1.
    QVERIFY(s.progress() > 0.0 && s.progress() < 0.2);
    // The next 1000 positions reach 1000 and end the search.
    QVERIFY(s.step(doc, 1000));
    QCOMPARE(s.match().value_or(-1), 1000);
    QCOMPARE(s.progress(), 1.0);

    // Not there: the whole document once, then over.
    Search miss("pin", true, Search::Direction::Backward, 500, doc.length());
    int steps = 0;
    while (!miss.step(doc, 100))
        ++steps;
    QVERIFY(!miss.match());
    // steps counts only the steps that returned false. The 11th step, which covers the last of the
    // 1006 positions, returns true.
    QCOMPARE(steps + 1, 11); // 1006 start positions, 100 per step
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(SearchTest)
#include "search_test.moc"
