// A frozen copy of a run of a document's bytes, as the clipboard keeps a selection. It copies
// no bytes where it can help it: it holds the buffers the bytes lie in, which the document
// never writes again where a snapshot looks (see PieceTable), and a list of runs into them.
// So it costs a few words per piece, and it stays as it was while the document is edited,
// replaced or destroyed. Plain C++: no Qt.
#pragma once

#include "position.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ByteSnapshot {
public:
    ByteSnapshot() = default; // no bytes
    // A snapshot that owns a copy of `bytes`.
    explicit ByteSnapshot(std::string_view bytes);

    Position length() const { return d ? d->length : 0; }
    bool empty() const { return length() == 0; }
    // The bytes in order, as runs that are never empty. They stay valid as long as any copy
    // of this snapshot lives.
    const std::vector<std::string_view>& runs() const;
    // Whether it holds a document's buffers rather than a copy of its own.
    bool sharesStorage() const { return d && !d->owners.empty(); }

    void copy(char* out) const; // all length() bytes
    std::string bytes() const;

private:
    friend class PieceTable;
    struct Data {
        std::vector<std::shared_ptr<const char[]>> owners; // the buffers the runs point into
        std::string own;                                   // or the bytes themselves
        std::vector<std::string_view> runs;
        Position length = 0;
    };
    explicit ByteSnapshot(std::shared_ptr<const Data> data) : d(std::move(data)) {}
    std::shared_ptr<const Data> d; // copies share it; nothing changes it once made
};
