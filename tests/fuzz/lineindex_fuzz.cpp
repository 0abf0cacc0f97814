// The document under a random script of edits, undos and redos, checked after every step
// against a plain string: the bytes, every line's start, end and terminator, the report of
// what changed, and the document's own invariants (pieces, line index, history). At the end
// undoing everything gives the first bytes back and redoing everything the last bytes that
// were edited. The first bytes are loaded in random blocks, as a file is read; an edit may
// insert thousands of line breaks at once, so that the index's blocks are cut and merged.
#include "document.h"
#include "fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The line starts of `s`: after every LF, and after every CR not followed by an LF.
std::vector<Position> lineStarts(const std::string& s) {
    std::vector<Position> starts{0};
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')))
            starts.push_back(Position(i + 1));
    return starts;
}

// `everyLine`: also every line's start, end, terminator and lineOf() through the document's
// API; otherwise the index is left to check(), which compares it with the bytes.
void checkAgainst(const Document& doc, const std::string& model, bool everyLine = true) {
    FUZZ_CHECK(doc.check());
    FUZZ_CHECK(doc.length() == Position(model.size()));
    FUZZ_CHECK(doc.bytes() == model);
    const std::vector<Position> starts = lineStarts(model);
    FUZZ_CHECK(doc.lineCount() == Line(Position(starts.size())));
    for (std::size_t i = 0; everyLine && i < starts.size(); ++i) {
        const Line line{Position(i)};
        FUZZ_CHECK(doc.lineStart(line) == starts[i]);
        const Position next = i + 1 < starts.size() ? starts[i + 1] : Position(model.size());
        const int terminator =
            i + 1 == starts.size()                                                        ? 0
            : next >= starts[i] + 2 && model[next - 2] == '\r' && model[next - 1] == '\n' ? 2
                                                                                          : 1;
        FUZZ_CHECK(doc.terminatorLength(line) == terminator);
        FUZZ_CHECK(doc.lineEnd(line) == next - terminator);
        FUZZ_CHECK(doc.lineOf(starts[i]) == line);
        FUZZ_CHECK(doc.lineOf(next - (next > starts[i] ? 1 : 0)) == line || next == starts[i]);
    }
    // Chunks cover the bytes in order.
    Position pos = 0;
    while (pos < doc.length()) {
        const std::string_view c = doc.chunk(pos);
        FUZZ_CHECK(!c.empty() && c == std::string_view(model).substr(std::size_t(pos), c.size()));
        pos += Position(c.size());
    }
}

// The report says which bytes and lines gave way to which.
void checkChange(const Change& c, const std::string& before, const std::string& after) {
    if (c.empty()) {
        FUZZ_CHECK(before == after);
        return;
    }
    const std::size_t p = std::size_t(c.position);
    FUZZ_CHECK(p + std::size_t(c.removed) <= before.size());
    FUZZ_CHECK(p + std::size_t(c.inserted) <= after.size());
    FUZZ_CHECK(before.compare(0, p, after, 0, p) == 0);
    FUZZ_CHECK(before.compare(p + std::size_t(c.removed), std::string::npos, after,
                              p + std::size_t(c.inserted)) == 0);
    const auto b = lineStarts(before), a = lineStarts(after);
    FUZZ_CHECK(c.linesAdded - c.linesRemoved == std::int64_t(a.size()) - std::int64_t(b.size()));
    // `line` holds the byte before the change, in both.
    const Position anchor = std::max<Position>(c.position - 1, 0);
    const auto lineIn = [](const std::vector<Position>& starts, Position pos) {
        return std::int64_t(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) -
               1;
    };
    FUZZ_CHECK(c.line.value == lineIn(b, anchor));
    FUZZ_CHECK(c.line.value + c.linesAdded == lineIn(a, c.position + c.inserted));
    FUZZ_CHECK(c.line.value + c.linesRemoved == lineIn(b, c.position + c.removed));
}

// Bytes rich in line breaks, so that CR LF pairs are joined and split often.
std::string someBytes(FuzzedDataProvider& in, std::size_t most) {
    const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, most);
    std::string s;
    for (std::size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        const std::uint8_t b = in.ConsumeIntegral<std::uint8_t>();
        s.push_back(b < 64 ? '\r' : b < 128 ? '\n' : char(b));
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);

    // Loading: the first bytes in blocks of random sizes.
    const std::string first = someBytes(in, 512);
    DocumentBuilder builder(in.ConsumeIntegralInRange<Position>(0, Position(first.size())));
    for (std::size_t at = 0; at < first.size();) {
        const std::size_t n =
            std::min(first.size() - at, in.ConsumeIntegralInRange<std::size_t>(1, 64));
        std::memcpy(builder.space(Position(n)), first.data() + at, n);
        builder.append(Position(n));
        at += n;
    }
    Document doc = builder.finish();
    std::string model = first;
    checkAgainst(doc, model);

    std::string tip = model; // the bytes after the last edit
    for (int step = 0; step < 32 && in.remaining_bytes() > 0; ++step) {
        const Position length = doc.length();
        const Position pos = in.ConsumeIntegralInRange<Position>(0, length);
        const Position count = in.ConsumeIntegralInRange<Position>(0, length - pos);
        const std::string before = model;
        Change change;
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0:
        case 1: {
            const std::string bytes = someBytes(in, 16);
            change = doc.insert(pos, bytes);
            model.insert(std::size_t(pos), bytes);
            break;
        }
        case 2: {
            // Many lines at once: more than one of the index's blocks holds (4096), so
            // blocks are cut, and merged when they go. Not past a few of them, to keep each
            // run quick.
            const std::size_t n =
                length > 12000 ? 1 : in.ConsumeIntegralInRange<std::size_t>(1, 5000);
            const std::string bytes =
                in.ConsumeBool() ? std::string(n, '\n') : std::string(n, '\r');
            change = doc.insert(pos, bytes);
            model.insert(std::size_t(pos), bytes);
            break;
        }
        case 3:
        case 4:
            change = doc.erase(pos, count);
            model.erase(std::size_t(pos), std::size_t(count));
            break;
        case 5: {
            const std::string bytes = someBytes(in, 8);
            change = doc.replace(pos, count, bytes);
            model.replace(std::size_t(pos), std::size_t(count), bytes);
            break;
        }
        case 6: {
            const std::string bytes = someBytes(in, 2);
            const Position n = std::min<Position>(Position(bytes.size()), length - pos);
            change = doc.overtype(pos, n, bytes);
            model.replace(std::size_t(pos), std::size_t(n), bytes);
            break;
        }
        case 7:
            change = doc.undo();
            model = doc.bytes(); // which step is undone follows the merge rules
            break;
        case 8:
            change = doc.redo();
            model = doc.bytes();
            break;
        case 9:
            doc.endTypingRun();
            break;
        }
        checkChange(change, before, model);
        // Every line when there are few; with thousands, at the end.
        checkAgainst(doc, model, doc.lineCount() < Line(1000));
        if (!doc.canRedo())
            tip = model;
    }
    checkAgainst(doc, model);
    while (doc.canUndo())
        doc.undo();
    checkAgainst(doc, first);
    while (doc.canRedo())
        doc.redo();
    checkAgainst(doc, tip);
    return 0;
}
