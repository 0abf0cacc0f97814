// The ANSI interpreter of the art view: the bytes of a document in, the picture they draw on a
// VGA text screen out, a grid of cells each knowing the byte that drew it. Plain C++, no global
// state; the interpreter is a value, copied cheaply (the screen's rows are shared until
// written), so a caller can keep its state at points of the input and go on from there.
//
// What it understands: printable bytes and control glyphs drawn at the cursor, wrapping at the
// screen width; CR, LF (down and to column 0), TAB (to the next multiple of 8); SUB ends the
// picture; ESC [ sequences: SGR m (0, 1, 5, 7, 22, 25, 27, 30-37, 39, 40-47, 49), cursor moves
// A B C D, H and f, save and restore s u, erase J and K, and PabloDraw's 24-bit colours
// ESC[0;R;G;Bt (background) and ESC[1;R;G;Bt (foreground). Anything else is skipped: an ESC
// not followed by '[' is dropped, a sequence broken by a byte that cannot belong to it is
// dropped and that byte is read afresh, unknown final bytes do nothing. A ':' inside a
// parameter starts sub-parameters (another terminal's 38:5:n colours): they are skipped, the
// parameter keeps the value before them.
//
// Bounds, whatever the input: a parameter saturates at 999999, only the first 16 parameters of
// a sequence are kept, the width is held to 1..kMaxWidth, and the screen has at most
// maxRows(width) rows (about kCellBudget cells): the cursor never goes below the last row, and
// text that would wrap or move past it stays on it. The screen keeps only rows that were drawn
// on, so a jump to a far row costs nothing until something is drawn there. Each input byte is
// looked at once (an erase touches at most the screen), so the time is linear in the input.
#pragma once

#include "position.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string_view>
#include <vector>

namespace ansi {

// A colour: 0..15 is an entry of the VGA palette, anything with kRgbBit is 24-bit 0xRRGGBB.
using Colour = std::uint32_t;
inline constexpr Colour kRgbBit = 0x1000000;
constexpr Colour rgb(int r, int g, int b) {
    return kRgbBit | Colour(r & 0xFF) << 16 | Colour(g & 0xFF) << 8 | Colour(b & 0xFF);
}
constexpr bool isRgb(Colour c) {
    return (c & kRgbBit) != 0;
}
// The 16 colours of the VGA text mode as 0xRRGGBB (the standard DAC values: 0x00, 0xAA, 0x55,
// 0xFF, with brown for 6).
std::uint32_t paletteRgb(int index);
// Any colour as 0xRRGGBB.
std::uint32_t toRgb(Colour c);

enum CellFlag : std::uint8_t {
    kBlink = 1,  // drawn with the blink attribute and no iCE colours: the view blinks it
    kErased = 2, // blanked by an erase (J or K): `offset` is the sequence's final byte
};

// 16 bytes: a picture of a few thousand rows is megabytes of them, written once as it is read.
// The offset keeps 48 bits (offsets up to 128 TiB), the glyph and the flags fill the rest of
// its 8 bytes; all three are declared with 8-byte types, so that every compiler (MinGW's
// Microsoft layout too) packs them into one unit.
struct Cell {
    Colour fg = 7;
    Colour bg = 0;
    // the byte that drew it, or erased it; -1 for a cell nothing touched
    std::int64_t offset : 48 = -1;
    std::uint64_t glyph : 8 = ' ';
    std::uint64_t flags : 8 = 0;
    bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 16);

inline constexpr int kMaxWidth = 4096;
inline constexpr std::int64_t kCellBudget = std::int64_t(1) << 21;
constexpr int maxRows(int width) {
    return int(kCellBudget / width);
}

struct Options {
    int width = 80;          // columns; held to 1..kMaxWidth
    bool iceColours = false; // blink selects a bright background instead of blinking
    bool operator==(const Options&) const = default;
};

// The grid. Rows never drawn on are not stored and read as blank cells. Rows are allocated
// from `memory` (the default resource when null), which must outlive every copy of the screen.
// A copy shares the rows, and the table of them in blocks of 64 rows, until one side writes:
// copying a screen of thousands of rows costs a pointer per block.
class Screen {
public:
    explicit Screen(int width = 80, std::pmr::memory_resource* memory = nullptr);
    int width() const { return width_; }
    // The rows up to the last one drawn on (an erase does not shrink it).
    int height() const { return height_; }
    const Cell& at(int row, int column) const;
    // The row's cells (width() of them), or null for a row never drawn on.
    const Cell* row(int row) const;
    bool operator==(const Screen& other) const; // same cells

    // For the interpreter. An erase marks the cells it blanks with the byte `by` (kErased).
    Cell& cell(int row, int column) { return writableRow(row)[std::size_t(column)]; }
    // The row's cells, made private to this screen (and stored, blank, if it was not).
    Cell* writableRow(int row) {
        if (row >= 0 && row < height_) { // most often: a row this screen alone holds
            const BlockRef& block = blocks_[std::size_t(row >> kBlockShift)];
            if (block && block.use_count() == 1) {
                const Row& cells = block->rows[row & (kBlockRows - 1)];
                if (cells && cells.use_count() == 1)
                    return cells.get();
            }
        }
        return makeWritable(row);
    }
    // Columns [from, to) of a row below height().
    void eraseRow(int row, int from, int to, Position by);
    // Rows [from, to), as far as they are below height(), stored or not.
    void eraseRows(int from, int to, Position by);
    // How many bytes of rows and of the row table this screen has copied away from a shared
    // one since this was last reset.
    std::int64_t takeCopiedBytes();
    // The bytes a copy of this screen holds alone: its part of the row table.
    std::int64_t tableBytes() const;

    // For a reading that went on from an earlier one over unchanged bytes: keeps the cells
    // this screen's reading drew or erased at or after byte `from` (their offsets moved by
    // `shift`), and takes every other cell from `base`, the screen of the reading of the
    // changed bytes up to where the two readings met. Rows that need no change are shared.
    void mergeOnto(const Screen& base, Position from, Position shift);

private:
    using Row = std::shared_ptr<Cell[]>;
    static constexpr int kBlockShift = 6;
    static constexpr int kBlockRows = 1 << kBlockShift;
    struct Block {
        Row rows[kBlockRows];
    };
    using BlockRef = std::shared_ptr<Block>;
    Row newRow(const Cell& fill) const;
    Cell* makeWritable(int row);
    const Row* storedRow(int row) const; // null when its block is not stored
    Row& rowSlot(int row);               // its block made private to this screen
    void grow(int height);

    int width_;
    int height_ = 0;
    std::pmr::memory_resource* memory_;
    std::vector<BlockRef> blocks_;
    std::int64_t copiedBytes_ = 0;
};

// The interpreter with its whole state: the screen, the cursor, the attributes, a sequence
// read part-way. Feed it the input in pieces of any size; the result does not depend on them.
class Interpreter {
public:
    explicit Interpreter(Options options = {}, std::pmr::memory_resource* memory = nullptr);
    // Reads `bytes`, the first of which is at offset `offset` in the input. Stops at SUB.
    void feed(std::string_view bytes, Position offset);
    // True once SUB was read: the picture is finished and feed() reads nothing more.
    bool ended() const { return ended_; }
    const Screen& screen() const { return screen_; }
    Screen& screen() { return screen_; }
    const Options& options() const { return options_; }
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    // The attributes text is drawn with now, as a cell would get them.
    Colour foreground() const;
    Colour background() const;
    // The same state apart from the screen (parser, cursor, attributes).
    bool sameState(const Interpreter& other) const;
    // From here on, the same bytes do the same to both screens: the same state, and screens
    // of the same height (an erase of the rows below the cursor reaches as far as the height).
    bool convergesWith(const Interpreter& other) const {
        return sameState(other) && screen_.height() == other.screen_.height();
    }

private:
    enum class Mode : std::uint8_t { Text, Escape, Sequence };
    static constexpr int kMaxParams = 16;
    static constexpr int kMaxParam = 999999;

    // True for the bytes drawn as glyphs: all but ESC, SUB, CR, LF and TAB.
    static constexpr bool drawn(std::uint8_t b) {
        constexpr std::uint32_t kControls =
            1u << 0x1B | 1u << 0x1A | 1u << '\r' | 1u << '\n' | 1u << '\t';
        return b >= 0x20 || !((kControls >> b) & 1);
    }
    std::size_t drawRun(const std::uint8_t* p, std::size_t i, std::size_t n, Position offset);
    void beginSequence();
    std::size_t sequence(const std::uint8_t* p, std::size_t i, std::size_t n, Position offset);
    void lineFeed();
    void endSequence(std::uint8_t final, Position at);
    void select(); // SGR
    int param(int i, int fallback) const;

    Options options_;
    Screen screen_;
    int rowLimit_;
    int row_ = 0, column_ = 0;
    int savedRow_ = 0, savedColumn_ = 0;
    Colour fg_ = 7, bg_ = 0; // 0..7 or 24-bit
    bool bold_ = false, blink_ = false, reverse_ = false;
    bool ended_ = false;
    Mode mode_ = Mode::Text;
    bool privateSequence_ = false; // a byte 0x3C..0x3F among the parameters
    bool subParameter_ = false;    // after ':' in a parameter: its digits are not kept
    int paramCount_ = 0;           // parameters begun (up to kMaxParams kept)
    int params_[kMaxParams] = {};
};

// The picture of `bytes` read from the start (up to SUB or the end), in one call.
Screen interpret(std::string_view bytes, Options options = {});

} // namespace ansi

namespace sauce {
struct Record;
}

namespace ansi {

// What the SAUCE record (if any) asks of the screen: its width for character files, iCE
// colours by its flags; 80 columns and blinking otherwise.
Options optionsFor(const sauce::Record* record);

// A whole file's picture: its SAUCE record read, the screen set up by it, the bytes before the
// record (and its comment block) interpreted.
Screen interpretFile(std::string_view file);

} // namespace ansi
