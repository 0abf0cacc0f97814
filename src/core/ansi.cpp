// The ANSI interpreter: a byte-at-a-time state machine over three modes (text, after ESC,
// inside ESC [ ... final), drawing into a screen of rows shared copy-on-write.
#include "ansi.h"
#include "sauce.h"

#include <algorithm>
#include <utility>

namespace ansi {

// Masking with 15 maps any index into the table, negative ones too: 17 reads entry 1, and -1 reads
// entry 15.
std::uint32_t paletteRgb(int index) {
    static constexpr std::uint32_t kPalette[16] = {
        0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
        0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
    };
    return kPalette[index & 15];
}

// A 24-bit colour keeps its low 24 bits and drops kRgbBit, so rgb(255, 0, 0), which is 0x1FF0000,
// gives 0xFF0000. Anything else is taken as a palette index.
std::uint32_t toRgb(Colour c) {
    return isRgb(c) ? (c & 0xFFFFFF) : paletteRgb(int(c));
}

// --- Screen

Screen::Screen(int width, std::pmr::memory_resource* memory)
    : width_(std::clamp(width, 1, kMaxWidth)),
      memory_(memory ? memory : std::pmr::get_default_resource()) {}

// allocate_shared value-initialises every cell to the default Cell, so the fill loop runs only for
// another fill. eraseRows passes an erased cell here, and makeWritable passes a default one.
Screen::Row Screen::newRow(const Cell& fill) const {
    Row row = std::allocate_shared<Cell[]>(std::pmr::polymorphic_allocator<Cell>(memory_),
                                           std::size_t(width_));
    if (fill != Cell{})
        std::fill(row.get(), row.get() + width_, fill);
    return row;
}

// A row number splits into a block (row >> 6) and a slot in it (row & 63): row 130 is block 2,
// slot 2. The result is null outside [0, height) or for a block never allocated; a non-null result
// may still hold an empty Row.
const Screen::Row* Screen::storedRow(int row) const {
    if (row < 0 || row >= height_)
        return nullptr;
    const Block* block = blocks_[std::size_t(row >> kBlockShift)].get();
    return block ? &block->rows[row & (kBlockRows - 1)] : nullptr;
}

// Unstored rows and out-of-range columns read as one static default cell, so a caller may probe
// any coordinate.
const Cell& Screen::at(int row, int column) const {
    static const Cell kBlank;
    const Cell* cells = this->row(row);
    return cells && column >= 0 && column < width_ ? cells[column] : kBlank;
}

const Cell* Screen::row(int row) const {
    const Row* stored = storedRow(row);
    return stored ? stored->get() : nullptr;
}

// Height only rises. The table gets ceil(height / 64) entries, each null until written: height 65
// gives 2 blocks.
void Screen::grow(int height) {
    if (height <= height_)
        return;
    height_ = height;
    blocks_.resize(std::size_t((height + kBlockRows - 1) >> kBlockShift));
}

// The screen grows to include the row, and the row's block is made private. An absent block is
// allocated empty. A block shared with another screen gets its 64 row pointers copied, and that
// copy is counted in copiedBytes_. The cells stay shared, so makeWritable may still copy the row.
Screen::Row& Screen::rowSlot(int row) {
    grow(row + 1);
    BlockRef& block = blocks_[std::size_t(row >> kBlockShift)];
    const std::pmr::polymorphic_allocator<Block> alloc(memory_);
    if (!block) {
        block = std::allocate_shared<Block>(alloc);
    } else if (block.use_count() > 1) {
        // The rows stay shared: each is copied when it is written.
        block = std::allocate_shared<Block>(alloc, *block);
        copiedBytes_ += std::int64_t(sizeof(Block));
    }
    return block->rows[row & (kBlockRows - 1)];
}

// This is the slow path of writableRow. An empty slot gets a blank row. A row shared with another
// screen is copied; the for_overwrite allocation skips initialisation because std::copy fills
// every cell. The copy is counted as width_ × 16 bytes, so 1280 for 80 columns.
Cell* Screen::makeWritable(int row) {
    Row& cells = rowSlot(row);
    if (!cells) {
        cells = newRow(Cell{});
    } else if (cells.use_count() > 1) {
        Row copy = std::allocate_shared_for_overwrite<Cell[]>(
            std::pmr::polymorphic_allocator<Cell>(memory_), std::size_t(width_));
        std::copy(cells.get(), cells.get() + width_, copy.get());
        cells = std::move(copy);
        copiedBytes_ += std::int64_t(width_) * std::int64_t(sizeof(Cell));
    }
    return cells.get();
}

namespace {
// The erased cell has default colours and a space glyph. The flags are replaced, so a blink flag
// is dropped. The offset records the erasing sequence, so mergeOnto can tell which reading erased
// the cell.
Cell erasedBy(Position by) {
    Cell c;
    c.offset = by;
    c.flags = kErased;
    return c;
}
} // namespace

// The column range is clamped to [0, width), and rows at or past height() are ignored, so a K
// never grows the screen. writableRow stores the row if it was missing. On width 80, from 78 to 80
// blanks two cells.
void Screen::eraseRow(int row, int from, int to, Position by) {
    from = std::max(from, 0);
    to = std::min(to, width_);
    if (row < 0 || row >= height() || from >= to)
        return;
    Cell* cells = writableRow(row);
    std::fill(cells + from, cells + to, erasedBy(by));
}

// The range is clamped to the height. Every slot, stored before or not, is pointed at the same
// blank row through rowSlot.
void Screen::eraseRows(int from, int to, Position by) {
    from = std::max(from, 0);
    to = std::min(to, height());
    if (from >= to)
        return;
    // One blank row shared by all: a later write copies the row it writes to.
    const Row blank = newRow(erasedBy(by));
    for (int r = from; r < to; ++r)
        rowSlot(r) = blank;
}

std::int64_t Screen::takeCopiedBytes() {
    return std::exchange(copiedBytes_, 0);
}

// Only the block pointers count here; the rows are shared with copies. 130 rows means 3 blocks.
std::int64_t Screen::tableBytes() const {
    return std::int64_t(blocks_.size()) * std::int64_t(sizeof(BlockRef));
}

// The screen first grows to base's height, so every base row is visited. A block whose pointer
// equals base's is skipped whole. Every other row is judged by its cells' offsets against `from`.
void Screen::mergeOnto(const Screen& base, Position from, Position shift) {
    grow(base.height());
    for (int r = 0; r < height_; ++r) {
        const std::size_t b = std::size_t(r >> kBlockShift);
        // This test is made only at a block's first row. After r += 63, the loop's ++r lands on
        // the next block: 0 becomes 64.
        if ((r & (kBlockRows - 1)) == 0 && b < base.blocks_.size() &&
            blocks_[b] == base.blocks_[b]) {
            r += kBlockRows - 1; // the same rows
            continue;
        }
        const Row none;
        const Row* mine = storedRow(r);
        const Row& own = mine ? *mine : none;
        const Row* stored = base.storedRow(r);
        const Row& theirs = stored ? *stored : none;
        // If both screens hold the same row pointer, or both lack the row, nothing changes.
        if (own == theirs)
            continue;
        // Whether this screen's reading drew or erased any of the row's cells after `from`,
        // and whether it did all of them.
        bool any = false, all = true;
        // The scan stops once it has seen both a cell kept by this reading and one that is not,
        // because the answer is then settled. A missing row has no kept cells.
        if (const Cell* cells = own.get())
            for (int c = 0; c < width_ && (all || !any); ++c) {
                const bool kept = cells[c].offset >= from;
                any = any || kept;
                all = all && kept;
            }
        else
            all = false;
        // Nothing in this row is from this reading, so base's row is shared as it is.
        if (!any) {
            rowSlot(r) = theirs;
            continue;
        }
        if (all && shift == 0)
            continue;
        Row& slot = rowSlot(r);
        const Cell* other = theirs.get();
        // A row held by this screen alone is edited in place; a shared one gets a new merged row,
        // so other screens keep theirs. Example with from = 100 and shift = 5: a cell at offset
        // 120 becomes 125. A cell at offset 40 takes base's cell, or a default one if base lacks
        // the row.
        if (slot.use_count() == 1) { // changed in place: only the offsets of the kept cells
            Cell* cells = slot.get();
            for (int c = 0; c < width_; ++c) {
                if (cells[c].offset >= from)
                    cells[c].offset += shift;
                else
                    cells[c] = other ? other[c] : Cell{};
            }
            continue;
        }
        Row merged = newRow(Cell{});
        const Cell* ownCells = slot.get();
        Cell* out = merged.get();
        for (int c = 0; c < width_; ++c) {
            Cell m = ownCells[c];
            if (m.offset >= from)
                m.offset = m.offset + shift;
            else
                m = other ? other[c] : Cell{};
            out[c] = m;
        }
        slot = std::move(merged);
    }
}

// The comparison runs up to the taller height, and at() reads unstored rows as blank. A screen
// with blank unstored rows below equals one without them. Rows with the same pointer skip the cell
// loop.
bool Screen::operator==(const Screen& other) const {
    if (width_ != other.width_)
        return false;
    const int rows = std::max(height(), other.height());
    for (int r = 0; r < rows; ++r) {
        const Cell* a = row(r);
        const Cell* b = other.row(r);
        if (a == b)
            continue;
        for (int c = 0; c < width_; ++c)
            if (at(r, c) != other.at(r, c))
                return false;
    }
    return true;
}

// --- Interpreter

Interpreter::Interpreter(Options options, std::pmr::memory_resource* memory)
    : options_(options), screen_(options.width, memory), rowLimit_(maxRows(screen_.width())) {
    // The clamped width is stored, so options() and sameState see the width actually used.
    // rowLimit_ comes from the same width: 80 columns gives 2^21 / 80 = 26214 rows.
    options_.width = screen_.width();
}

// A palette foreground gains 8 when bold; a palette background gains 8 when blinking under iCE
// colours; 24-bit colours never change. Reverse swaps the two. With fg 1, bold, bg 4 and reverse,
// foreground() is 4 and background() is 9.
Colour Interpreter::foreground() const {
    const Colour fg = isRgb(fg_) ? fg_ : fg_ + (bold_ ? 8 : 0);
    const Colour bg = isRgb(bg_) ? bg_ : bg_ + (blink_ && options_.iceColours ? 8 : 0);
    return reverse_ ? bg : fg;
}

Colour Interpreter::background() const {
    const Colour fg = isRgb(fg_) ? fg_ : fg_ + (bold_ ? 8 : 0);
    const Colour bg = isRgb(bg_) ? bg_ : bg_ + (blink_ && options_.iceColours ? 8 : 0);
    return reverse_ ? fg : bg;
}

// Everything but the screen is compared. rowLimit_ follows from the width inside options_.
bool Interpreter::sameState(const Interpreter& o) const {
    return options_ == o.options_ && row_ == o.row_ && column_ == o.column_ &&
           savedRow_ == o.savedRow_ && savedColumn_ == o.savedColumn_ && fg_ == o.fg_ &&
           bg_ == o.bg_ && bold_ == o.bold_ && blink_ == o.blink_ && reverse_ == o.reverse_ &&
           ended_ == o.ended_ && mode_ == o.mode_ && privateSequence_ == o.privateSequence_ &&
           subParameter_ == o.subParameter_ && paramCount_ == o.paramCount_ &&
           std::equal(params_, params_ + kMaxParams, o.params_);
}

// The row never passes rowLimit_ - 1. On the last row, a line feed only returns to column 0, and
// later text overwrites that row.
void Interpreter::lineFeed() {
    column_ = 0;
    if (row_ + 1 < rowLimit_)
        ++row_;
}

// A run of bytes drawn as glyphs, from p[i] on: the attributes are worked out once, and the
// cells are written a row's piece at a time. Returns the index of the run's last byte.
std::size_t Interpreter::drawRun(const std::uint8_t* p, std::size_t i, std::size_t n,
                                 Position offset) {
    // The run's end is found first, so the attributes are worked out once. Each pass writes
    // min(remaining, width - column) cells. On width 80 at column 78, five bytes put 2 cells here,
    // then 3 on the next row, leaving column 3.
    std::size_t end = i + 1;
    while (end < n && drawn(p[end]))
        ++end;
    Cell drawnCell;
    drawnCell.fg = foreground();
    drawnCell.bg = background();
    drawnCell.flags = blink_ && !options_.iceColours ? kBlink : 0;
    const int width = screen_.width();
    while (i < end) {
        // Drawing wraps as soon as it reaches the edge, so column_ equals width here only after a
        // C.
        if (column_ == width) // moved there by ESC[C
            lineFeed();
        Cell* cells = screen_.writableRow(row_) + column_;
        const std::size_t count = std::min(end - i, std::size_t(width - column_));
        for (std::size_t k = 0; k < count; ++k) {
            Cell c = drawnCell;
            // Each cell records its own byte's offset: the piece's offset plus the byte's index in
            // it.
            c.offset = offset + Position(i + k);
            c.glyph = p[i + k];
            cells[k] = c;
        }
        i += count;
        column_ += int(count);
        if (column_ == width)
            lineFeed();
    }
    // feed's ++i then resumes at the first byte that is not drawn.
    return end - 1;
}

// A zero counts as missing, so ESC[0A moves up one like ESC[A. Parameters past those kept also
// give the fallback.
int Interpreter::param(int i, int fallback) const {
    if (i >= std::min(paramCount_, kMaxParams) || params_[i] == 0)
        return fallback;
    return params_[i];
}

void Interpreter::select() {
    if (paramCount_ == 0) {
        fg_ = 7, bg_ = 0, bold_ = blink_ = reverse_ = false;
        return;
    }
    // Parameters apply in order, so ESC[1;0m ends with bold off. For 38 or 48, the loop skips two
    // more parameters after 5, or four after 2. ESC[38;5;196;1m still reaches the 1 and sets bold.
    for (int i = 0; i < std::min(paramCount_, kMaxParams); ++i) {
        const int v = params_[i];
        if (v == 0)
            fg_ = 7, bg_ = 0, bold_ = blink_ = reverse_ = false;
        else if (v == 1)
            bold_ = true;
        else if (v == 5)
            blink_ = true;
        else if (v == 7)
            reverse_ = true;
        else if (v == 22)
            bold_ = false;
        else if (v == 25)
            blink_ = false;
        else if (v == 27)
            reverse_ = false;
        else if (v >= 30 && v <= 37)
            fg_ = Colour(v - 30);
        else if (v == 39)
            fg_ = 7;
        else if (v >= 40 && v <= 47)
            bg_ = Colour(v - 40);
        else if (v == 49)
            bg_ = 0;
        else if ((v == 38 || v == 48) && i + 1 < kMaxParams)
            // Another terminal's 256-colour (5;n) or 24-bit (2;r;g;b) colour: not a VGA
            // colour; its numbers are skipped so they are not read as attributes.
            i += params_[i + 1] == 5 ? 2 : params_[i + 1] == 2 ? 4 : 0;
    }
}

// The mode returns to Text first, so private and unknown sequences also end here. Private ones
// then do nothing. Moves clamp to rowLimit_, not to height(), so H may reach a row not yet stored.
void Interpreter::endSequence(std::uint8_t final, Position at) {
    mode_ = Mode::Text;
    if (privateSequence_)
        return;
    const int lastRow = rowLimit_ - 1;
    const int lastColumn = screen_.width() - 1;
    switch (final) {
    case 'A':
        row_ = std::max(0, row_ - param(0, 1));
        break;
    case 'B':
        row_ = std::min(lastRow, row_ + param(0, 1));
        break;
    case 'C':
        // Forward may reach one past the last column, like the end of a full row, so that the
        // next glyph goes to the next row; a jump past the right edge does not land on it.
        column_ = std::min(lastColumn + 1, column_ + param(0, 1));
        break;
    case 'D':
        // The column is first pulled back from one past the edge. After a C to the edge on width
        // 80, D1 lands on 78.
        column_ = std::max(0, std::min(column_, lastColumn) - param(0, 1));
        break;
    case 'H':
    case 'f':
        // Parameters are 1-based, and missing or 0 means 1, so the result is never negative.
        // ESC[5;10H goes to row 4, column 9, clamped to the last row and column.
        row_ = std::min(lastRow, param(0, 1) - 1);
        column_ = std::min(lastColumn, param(1, 1) - 1);
        break;
    case 's':
        savedRow_ = row_, savedColumn_ = column_;
        break;
    case 'u':
        // Without an earlier s, this returns to 0,0.
        row_ = savedRow_, column_ = savedColumn_;
        break;
    case 'J':
        // Mode 0 erases from the cursor to the end of the screen's height, 1 from the start
        // through the cursor's cell, 2 everything and homes the cursor. Other values are ignored.
        // Each erased cell records `at`, the final byte.
        switch (param(0, 0)) {
        case 0:
            screen_.eraseRow(row_, column_, lastColumn + 1, at);
            screen_.eraseRows(row_ + 1, screen_.height(), at);
            break;
        case 1:
            screen_.eraseRows(0, row_, at);
            screen_.eraseRow(row_, 0, column_ + 1, at);
            break;
        case 2:
            screen_.eraseRows(0, screen_.height(), at);
            row_ = column_ = 0;
            break;
        }
        break;
    case 'K':
        switch (param(0, 0)) {
        case 0:
            screen_.eraseRow(row_, column_, lastColumn + 1, at);
            break;
        case 1:
            screen_.eraseRow(row_, 0, column_ + 1, at);
            break;
        case 2:
            screen_.eraseRow(row_, 0, lastColumn + 1, at);
            break;
        }
        break;
    case 'm':
        select();
        break;
    case 't':
        // Four parameters are required, and a first of 0 selects the background, 1 the foreground.
        // Channels saturate at 255: ESC[1;300;0;0t sets the foreground to rgb(255, 0, 0).
        if (paramCount_ >= 4 && params_[0] <= 1) {
            const Colour c = rgb(std::min(params_[1], 255), std::min(params_[2], 255),
                                 std::min(params_[3], 255));
            (params_[0] == 0 ? bg_ : fg_) = c;
        }
        break;
    default:
        break;
    }
}

// Parameters are zeroed, because digits accumulate into them by v * 10 + digit.
void Interpreter::beginSequence() {
    mode_ = Mode::Sequence;
    privateSequence_ = false;
    subParameter_ = false;
    paramCount_ = 0;
    std::fill(params_, params_ + kMaxParams, 0);
}

// The bytes of an ESC [ sequence from p[i] on, up to its final byte (which ends it), a byte
// that breaks it (left to be read afresh) or the end of the input. Returns the index of the
// last byte it took.
std::size_t Interpreter::sequence(const std::uint8_t* p, std::size_t i, std::size_t n,
                                  Position offset) {
    for (; i < n; ++i) {
        const std::uint8_t b = p[i];
        if (b >= '0' && b <= '9') {
            if (subParameter_)
                continue;
            if (paramCount_ == 0)
                paramCount_ = 1;
            // Digits of parameters past the sixteenth are dropped. A value saturates: 1234567
            // stops at 999999, and v * 10 + 9 stays well inside int.
            if (paramCount_ <= kMaxParams) {
                int& v = params_[paramCount_ - 1];
                v = std::min(v * 10 + (b - '0'), kMaxParam);
            }
        } else if (b == ';') {
            subParameter_ = false;
            // A leading ';' counts an empty first parameter: ESC[;5H makes parameters [0, 5], so
            // row 0, column 4. The count stops at kMaxParams + 1, one past the last kept.
            paramCount_ = std::min(std::max(paramCount_, 1) + 1, kMaxParams + 1);
        } else if (b >= 0x40 && b <= 0x7E) {
            // The final byte's offset is passed, so erased cells point at it.
            endSequence(b, offset + Position(i));
            return i;
        } else if (b == ':') {
            // Digits after ':' are ignored until the next ';', so the parameter keeps its value
            // from before.
            subParameter_ = true;
            paramCount_ = std::max(paramCount_, 1);
        } else if (b >= 0x3C && b <= 0x3F) {
            privateSequence_ = true;
        } else if (b >= 0x20 && b <= 0x2F) {
            // an intermediate byte: part of the sequence, meaning nothing here
        } else {
            // Returning i - 1 makes feed's ++i reread this byte in Text mode.
            mode_ = Mode::Text; // broken: dropped, and the byte is read afresh
            return i - 1;
        }
    }
    // If the input ends mid-sequence, the mode stays Sequence, and the next feed continues the
    // same sequence; a split input reads the same as a whole one.
    return n - 1;
}

void Interpreter::feed(std::string_view bytes, Position offset) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n && !ended_; ++i) {
        const std::uint8_t b = p[i];
        switch (mode_) {
        case Mode::Text:
            if (drawn(b)) {
                i = drawRun(p, i, n, offset);
            } else if (b == 0x1B) {
                // An ESC at the end of a piece sets Escape mode, so an ESC and '[' split across
                // pieces still start a sequence.
                if (i + 1 < n && p[i + 1] == '[') {
                    beginSequence();
                    i = sequence(p, i + 2, n, offset);
                } else {
                    mode_ = Mode::Escape;
                }
            } else if (b == '\r') {
                column_ = 0;
            } else if (b == '\n') {
                lineFeed();
            } else if (b == '\t') {
                // A tab goes to the next multiple of 8, held to the last column and never
                // wrapping: 5 goes to 8, 8 goes to 16.
                column_ = std::min(screen_.width() - 1, (column_ / 8 + 1) * 8);
            } else {
                // Every other byte that is not drawn is handled above, so only SUB reaches this
                // branch.
                ended_ = true;
            }
            break;
        case Mode::Escape:
            if (b == '[') {
                beginSequence();
                i = sequence(p, i + 1, n, offset);
            } else {
                mode_ = Mode::Text; // the ESC is dropped; the byte is read as text
                // The byte after the ESC is read again as text on the next turn.
                --i;
            }
            break;
        case Mode::Sequence:
            i = sequence(p, i, n, offset);
            break;
        }
    }
}

Screen interpret(std::string_view bytes, Options options) {
    Interpreter interpreter(options);
    interpreter.feed(bytes, 0);
    return interpreter.screen();
}

// The width is taken only from a positive character width, capped at kMaxWidth; otherwise it stays
// at 80.
Options optionsFor(const sauce::Record* record) {
    Options options;
    if (record) {
        if (record->characterWidth() > 0)
            options.width = std::min(int(record->characterWidth()), kMaxWidth);
        options.iceColours = record->iceColours();
    }
    return options;
}

// The bytes from record->start on, the record and its comment block, are left out of the picture.
Screen interpretFile(std::string_view file) {
    const std::optional<sauce::Record> record = sauce::readSauce(file);
    return interpret(file.substr(0, record ? record->start : file.size()),
                     optionsFor(record ? &*record : nullptr));
}

} // namespace ansi
