// The document: a sequence of bytes, one byte per character, with no encoding. It keeps the
// bytes, the index of line starts and the undo history, and knows the document's line-break
// convention. Plain C++: no Qt.
#pragma once

#include "bytesnapshot.h"
#include "position.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>

enum class LineBreak { CrLf, Lf, Cr };

// What one edit, undo or redo changed, so that a view redoes only that. The bytes
// [position, position + removed) gave way to [position, position + inserted); the bytes
// before them stayed, the bytes after them moved by inserted - removed. In lines: `line`
// holds the byte before `position` (line 0 when it is 0) and stayed up to that byte; the
// `linesRemoved` lines after it, up to the one that held position + removed, gave way to
// `linesAdded` lines, up to the one that holds position + inserted; the lines after those
// moved by linesAdded - linesRemoved. An undo or redo of several edits reports the one range
// that covers them all.
struct Change {
    Position position = 0;
    Position removed = 0;
    Position inserted = 0;
    Line line;
    std::int64_t linesRemoved = 0;
    std::int64_t linesAdded = 0;

    bool empty() const { return removed == 0 && inserted == 0; }
    bool operator==(const Change&) const = default;
};

class Document {
public:
    // An empty document; its line-break convention is CR LF.
    Document();
    // A document holding `size` bytes, as read from a file; the line index is built here and
    // the convention is the first terminator in the bytes (CR LF when there is none).
    Document(std::unique_ptr<char[]> bytes, Position size);
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // --- Bytes
    Position length() const;
    std::uint8_t at(Position pos) const; // 0 <= pos < length(); 0 outside
    void copy(Position start, Position count, char* out) const;
    std::string text(Position start, Position count) const;
    std::string bytes() const; // the whole document
    // The `count` bytes from `start` on (cut at the end), frozen, without copying them when
    // they are a large part of the document: what Copy puts on the clipboard. It stays the
    // same whatever happens to the document afterwards, its destruction included.
    ByteSnapshot snapshot(Position start, Position count) const;
    // The bytes from `pos` on that are stored in one piece: at least one byte for
    // 0 <= pos < length(), none otherwise. Valid until the next change of the document.
    // Walking a document chunk by chunk reads it without copying (saving, searching).
    std::string_view chunk(Position pos) const;
    // The first TAB in [from, to), or `to` when there is none. The load notes which blocks
    // of the file hold a TAB, so the bytes that are still where the load put them are read
    // only in those blocks: a far column of a long line without TABs costs no scan.
    Position findTab(Position from, Position to) const;

    // --- Editing: the only ways the bytes change. Each records undo and reports what it
    // changed. A position outside 0..length() throws std::out_of_range; an erase past the
    // end stops at the end. An edit, undo or redo that runs out of memory throws
    // std::bad_alloc and leaves the bytes, the lines and the history as they were.
    Change insert(Position pos, std::string_view bytes);
    Change erase(Position pos, Position count);
    // Erases `count` bytes at `pos` and inserts `bytes` there, as one undo step.
    Change replace(Position pos, Position count, std::string_view bytes);
    // Replaces `count` bytes at `pos` with `bytes`, as a key press in overwrite mode: a run of
    // them, each where the last one ended, is one undo step.
    Change overtype(Position pos, Position count, std::string_view bytes);

    // --- Lines. A line ends at LF, at CR LF (one terminator) or at a lone CR; the last line
    // has no terminator and may be empty. There is always at least one line. A line number
    // below 0 is taken as 0; lineStart() past the last line gives length().
    Line lineCount() const;          // also the line after the last
    Line lineOf(Position pos) const; // 0 <= pos <= length()
    Position lineStart(Line line) const;
    Position lineEnd(Line line) const;     // where the line's terminator begins
    int terminatorLength(Line line) const; // 0, 1 or 2

    LineBreak lineBreak() const;
    std::string_view lineBreakBytes() const; // "\r\n", "\n" or "\r"

    // --- Undo history. A step is one edit, a run of typing, or a group. Undo and redo take
    // back or make again a whole step; nothing happens (an empty change) when there is none.
    bool canUndo() const;
    bool canRedo() const;
    Change undo();
    Change redo();
    // Edits between begin and end (nestable) form one step. UndoGroup below makes sure that
    // the end comes.
    void beginUndoGroup();
    void endUndoGroup();
    // Edits made while one lives form one step, which ends with it on every way out of the
    // scope, an exception's included.
    class UndoGroup {
    public:
        explicit UndoGroup(Document& doc) : doc_(doc) { doc_.beginUndoGroup(); }
        ~UndoGroup() { doc_.endUndoGroup(); }
        UndoGroup(const UndoGroup&) = delete;
        UndoGroup& operator=(const UndoGroup&) = delete;

    private:
        Document& doc_;
    };
    // The next edit starts a new step, even where it would have joined the last one.
    void endTypingRun();
    void clearUndoHistory();

    // Grows by one at every change of the bytes.
    std::uint64_t revision() const;

    // Checks every internal invariant; for tests. Returns false when one is broken.
    bool check() const;

private:
    friend class DocumentBuilder;
    struct Impl;
    explicit Document(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// Builds a document from bytes that arrive in blocks, as from a file being read: each block
// is indexed right after it came in, while it is still in the processor's cache.
//     DocumentBuilder b(expectedSize);
//     while (...) { n = read(fd, b.space(block), block); b.append(n); }
//     Document doc = b.finish();
// Allocation failures throw std::bad_alloc.
class DocumentBuilder {
public:
    // Allocates room for `expectedSize` bytes at once (not zero-filled). The line index takes
    // its memory from `indexMemory` (see LineStarts) when there is one.
    explicit DocumentBuilder(Position expectedSize,
                             std::shared_ptr<std::pmr::memory_resource> indexMemory = {});
    ~DocumentBuilder();
    DocumentBuilder(const DocumentBuilder&) = delete;
    DocumentBuilder& operator=(const DocumentBuilder&) = delete;

    // Room for at least `count` more bytes, after the bytes appended so far; grows the buffer
    // when more arrives than expected.
    char* space(Position count);
    // Takes in the next `count` bytes, which the caller has written at space().
    void append(Position count);
    Position length() const;
    // The document of all bytes appended; the builder is not used afterwards.
    Document finish();

private:
    friend class Document;
    // A builder that has taken in the `size` bytes of `bytes` already.
    DocumentBuilder(std::unique_ptr<char[]> bytes, Position size);

    struct Impl;
    std::unique_ptr<Impl> d;
};
