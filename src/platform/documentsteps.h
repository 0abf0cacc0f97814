// The steps of loading and saving that are the same on every system: documentfile.cpp (POSIX)
// and documentfile_win32.cpp open the file their system's way and hand over its read call or
// its FileReplacement. No system header here.
#pragma once

#include "documentfile.h"
#include "filereplacement.h"
#include "readahead.h"
#include "scrivoraerror.h"

#include <functional>
#include <memory>
#include <memory_resource>
#include <string>

namespace documentsteps {

// Reads an open file that had `size` bytes into a new document through `read`: those bytes
// on a thread of their own, one block ahead of the indexing, then on past that size into a
// small buffer, for files that grow while they are read (or say they are empty and are not);
// a file that shrank ends where reading ended. `prepare` is shown the buffer the first `size`
// bytes go to, before they are read; the line index takes its memory from `indexMemory` when
// there is one. Throws "Failed to Load Stream" when reading fails or
// memory runs out, LoadCancelled soon after `progress->cancelled` is set.
Document read(const ReadAhead::ReadCall& read, Position size, LoadProgress* progress,
              const std::function<void(char* buffer, Position size)>& prepare = {},
              std::shared_ptr<std::pmr::memory_resource> indexMemory = {});

// Writes the document's bytes through `file` (opened by the caller for `displayName`) and
// commits them. Throws "Cannot create file NAME." or "Failed to Save Stream.", each followed
// on a line of its own by the system's reason and what became of the old file.
void write(const Document& document, FileReplacement& file, const std::string& displayName,
           const std::function<void(Position written, Position total)>& progress);

ScrivoraError loadFailed();

} // namespace documentsteps
