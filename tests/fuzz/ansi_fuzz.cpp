// The ANSI interpreter on any bytes. The first bytes of the input choose the screen and the
// edit; the rest is the art. What must hold:
// - the screen has the width asked for (held to 1..kMaxWidth) and no more rows than the
//   interpreter's bound for it, and the cursor stays on it;
// - every drawn cell names a byte of the input that shows the cell's glyph and that is read as
//   text: not ESC, SUB, CR, LF or TAB, not a byte of an escape sequence, not after SUB; every
//   erased cell is blank and names the J or K that ended its erase;
// - fed in two pieces, split anywhere, the interpreter ends in the same state with the same
//   screen as fed in one;
// - the checkpointed picture, read part-way, then edited (bytes replaced at a point the input
//   gives) and brought up to date, equals a full reading of the edited bytes; so does the
//   picture before the edit, and after a second edit and after both are undone.
#include "ansi.h"
#include "ansipicture.h"
#include "document.h"
#include "fuzzcheck.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kHeader = 10;

// Which bytes are read as text, worked out here on their own from the rules of the format:
// ESC [ opens a sequence, parameter bytes 0x30-0x3F and intermediate bytes 0x20-0x2F go on
// with it, a final byte 0x40-0x7E ends it, any other byte breaks it off and is read afresh;
// ESC before anything but '[' is dropped; SUB ends the picture.
std::vector<bool> textBytes(std::string_view bytes) {
    std::vector<bool> text(bytes.size(), false);
    enum { Text, Escape, Sequence } mode = Text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = std::uint8_t(bytes[i]);
        if (mode == Escape) {
            mode = b == '[' ? Sequence : Text;
            if (mode == Sequence)
                continue;
        } else if (mode == Sequence) {
            if (b >= 0x20 && b <= 0x3F)
                continue;
            mode = Text;
            if (b >= 0x40 && b <= 0x7E)
                continue;
        }
        if (b == 0x1A)
            break;
        if (b == 0x1B)
            mode = Escape;
        else
            text[i] = b != '\r' && b != '\n' && b != '\t';
    }
    return text;
}

void checkScreen(const ansi::Screen& s, int width, std::string_view bytes) {
    FUZZ_CHECK(s.width() == std::clamp(width, 1, ansi::kMaxWidth));
    FUZZ_CHECK(s.height() <= ansi::maxRows(s.width()));
    const std::vector<bool> text = textBytes(bytes);
    for (int r = 0; r < s.height(); ++r) {
        const ansi::Cell* row = s.row(r);
        if (!row)
            continue;
        for (int c = 0; c < s.width(); ++c) {
            const ansi::Cell& cell = row[c];
            if (cell.offset < 0) {
                FUZZ_CHECK(cell == ansi::Cell{});
                continue;
            }
            FUZZ_CHECK(cell.offset < Position(bytes.size()));
            if (cell.flags & ansi::kErased) {
                // Blanked by an erase: it names the sequence's final byte.
                FUZZ_CHECK(!text[std::size_t(cell.offset)]);
                FUZZ_CHECK(bytes[std::size_t(cell.offset)] == 'J' ||
                           bytes[std::size_t(cell.offset)] == 'K');
                FUZZ_CHECK(cell.glyph == ' ' && cell.fg == 7 && cell.bg == 0);
                continue;
            }
            FUZZ_CHECK(text[std::size_t(cell.offset)]);
            FUZZ_CHECK(cell.glyph == std::uint8_t(bytes[std::size_t(cell.offset)]));
        }
    }
}

int u16(const std::uint8_t* p) {
    return p[0] | p[1] << 8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader)
        return 0;
    // The header: width, iCE colours, where to split, where and how to edit, checkpoint
    // spacing.
    const int width = 1 + u16(data) % ansi::kMaxWidth;
    const bool ice = data[2] & 1;
    const std::string_view art(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);
    const std::size_t n = art.size();
    const std::size_t split = std::size_t(u16(data + 3)) % (n + 1);
    const std::size_t editAt = std::size_t(u16(data + 5)) % (n + 1);
    const std::size_t erase = std::min<std::size_t>(data[7] & 15, n - editAt);
    const std::size_t from = std::size_t(data[8]) * 7 % (n + 1);
    const std::string insert(art.substr(from, std::size_t(data[7] >> 4)));
    // Checkpoints 1 to 64 bytes apart, with the picture's own bound on their memory or with
    // 4 KiB, 128 KiB or 4 MiB, so that it stops making them part of the way. (A checkpoint
    // copies the row table: after a jump to a far row that is megabytes, and the full bound
    // on every input makes the fuzzing several times slower.)
    const Position spacing = 1 + data[9] % 64;
    const int budget = data[9] >> 6;
    const std::int64_t checkpointBytes =
        budget == 3 ? ansi::Picture::Limits{}.checkpointBytes : std::int64_t(4096) << (5 * budget);

    // One piece. The art ends where libFuzzer's buffer ends, so a read past it shows.
    const ansi::Options options{width, ice};
    ansi::Interpreter whole(options);
    whole.feed(art, 0);
    checkScreen(whole.screen(), width, art);
    FUZZ_CHECK(whole.cursorRow() >= 0 && whole.cursorRow() < ansi::maxRows(whole.screen().width()));
    FUZZ_CHECK(whole.cursorColumn() >= 0 && whole.cursorColumn() <= whole.screen().width());
    FUZZ_CHECK(ansi::interpret(art, options) == whole.screen());

    // Two pieces.
    ansi::Interpreter pieces(options);
    pieces.feed(art.substr(0, split), 0);
    pieces.feed(art.substr(split), Position(split));
    FUZZ_CHECK(pieces.sameState(whole));
    FUZZ_CHECK(pieces.screen() == whole.screen());

    // The checkpointed picture: read part of the way, edited, brought up to date; it reads
    // the SAUCE record too, so it is compared with the whole-file reading.
    Document doc;
    doc.insert(0, art);
    ansi::Picture picture({spacing, checkpointBytes});
    picture.sync(doc);
    picture.advance(doc, Position(split));
    if (data[2] & 2) {
        picture.update(doc);
        FUZZ_CHECK(picture.complete());
        FUZZ_CHECK(picture.screen() == ansi::interpretFile(art));
    }
    doc.replace(Position(editAt), Position(erase), insert);
    const std::string edited = doc.bytes();
    picture.update(doc);
    FUZZ_CHECK(picture.complete());
    FUZZ_CHECK(picture.screen() == ansi::interpretFile(edited));
    // A second edit at another place, after a complete reading, and the first one undone:
    // the readings after them meet the ones before.
    const std::size_t second = std::size_t(u16(data + 3)) % (doc.bytes().size() + 1);
    doc.insert(Position(second), art.substr(from, std::size_t(data[7] & 15)));
    picture.update(doc);
    FUZZ_CHECK(picture.screen() == ansi::interpretFile(doc.bytes()));
    doc.undo();
    doc.undo();
    picture.update(doc);
    FUZZ_CHECK(picture.screen() == ansi::interpretFile(doc.bytes()));
    return 0;
}
