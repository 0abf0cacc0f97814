// The document: a sequence of bytes, one byte per character, with no encoding. It keeps the
// bytes, the index of line starts and the undo history, and knows the document's line-break
// convention. Plain C++: no Qt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using Position = std::int64_t; // a byte offset into a document
using Line = std::int64_t;     // a line number, counted from 0

enum class LineBreak { CrLf, Lf, Cr };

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
    std::uint8_t at(Position pos) const;                   // 0 <= pos < length()
    void copy(Position start, Position count, char* out) const;
    std::string text(Position start, Position count) const;
    std::string bytes() const;                             // the whole document

    // --- Editing: the only two ways the bytes change. Both record undo.
    void insert(Position pos, std::string_view bytes);
    void erase(Position pos, Position count);

    // --- Lines. A line ends at LF, at CR LF (one terminator) or at a lone CR; the last line
    // has no terminator and may be empty. There is always at least one line.
    Line lineCount() const;
    Line lineOf(Position pos) const;        // 0 <= pos <= length()
    Position lineStart(Line line) const;
    Position lineEnd(Line line) const;      // where the line's terminator begins
    int terminatorLength(Line line) const;  // 0, 1 or 2

    LineBreak lineBreak() const;
    std::string_view lineBreakBytes() const; // "\r\n", "\n" or "\r"

    // --- Undo history. A step is one edit, a run of typing, or a group.
    struct Range {
        Position start;
        Position length;
    };
    bool canUndo() const;
    bool canRedo() const;
    Range undo(); // returns the bytes the step leaves in place of what it took back
    Range redo(); // returns the bytes the step puts back
    // Edits between begin and end (nestable) form one step.
    void beginUndoGroup();
    void endUndoGroup();
    // The next edit starts a new step, even where it would have joined the last one.
    void endTypingRun();
    void clearUndoHistory();

    // Grows by one at every change of the bytes.
    std::uint64_t revision() const;

    // Checks every internal invariant; for tests. Returns false when one is broken.
    bool check() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
