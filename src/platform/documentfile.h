// Reading a file into a document and writing a document to a file, byte for byte.
#pragma once

#include "document.h"

#include <atomic>
#include <filesystem>
#include <functional>

// Paths are names as the system holds them: the bytes of a name that is not UTF-8 reach the
// system unchanged. Messages show them as UTF-8.

// What a load running on one thread shares with the thread that watches it: how far it got,
// and a request to stop.
struct LoadProgress {
    std::atomic<Position> bytesRead{0};
    std::atomic<Position> bytesExpected{0}; // the file's size as it was opened
    std::atomic<bool> cancelled{false};
};

// Thrown by loadDocument() when its LoadProgress asked it to stop.
struct LoadCancelled {};

// Reads the whole file at `path` into a new document; the caller's document is replaced only
// when this returns. Only regular files are read; anything else (a directory, a FIFO, a
// socket, a device) is refused at once, without blocking. Throws ScrivoraError:
// "Cannot open file <path>" when the file cannot be opened or is not a regular file,
// "Failed to Load Stream" when reading it fails, or it is larger than the memory of the
// machine, or memory runs out. With `progress`, the load reports the bytes read as it goes
// and throws LoadCancelled soon after `progress->cancelled` is set.
Document loadDocument(const std::filesystem::path& path, LoadProgress* progress = nullptr);

// Writes the document's bytes to `path` so that the old bytes are whole unless the new ones
// are (see FileReplacement): as a new file renamed over the old one, or, for a file with other
// hard links or in a folder that refuses new files, in place with the old bytes kept aside
// until the new ones are on disk. Mode, owner and group (where we may set them), extended
// attributes and ACLs are kept; a symbolic link keeps pointing at its target, which gets the
// new content. Only a regular file is replaced: a directory, FIFO or device at `path` is
// refused. Throws ScrivoraError: "Cannot create file <path>." when the file cannot be created,
// "Failed to Save Stream." when writing or committing it fails, each followed on a line of its
// own by the system's reason and what became of the old file ("No space left on device. The
// old file is whole.").
// With `progress`, it is told the bytes written so far after each block.
void saveDocument(const Document& document, const std::filesystem::path& path,
                  const std::function<void(Position written, Position total)>& progress = {});
