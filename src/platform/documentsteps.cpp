#include "documentsteps.h"

#include "messagetexts.h"

#include <algorithm>
#include <cstring>

namespace documentsteps {

namespace {

constexpr Position kProbe = Position(16) << 10;     // reading on past the size the file had
constexpr Position kWriteBlock = Position(8) << 20; // a save reports its progress per block

// The second line of a failed save: anything about the copy of the old bytes, the system's
// reason, and what became of the old file.
std::string whatHappened(const FileReplacement& file) {
    std::string text;
    if (!file.copyRefusedIn().empty())
        text = messagetexts::cannotKeepCopy(file.copyRefusedIn());
    text += file.reason() + '.';
    switch (file.oldFile()) {
    case FileReplacement::OldFile::None:
        break;
    case FileReplacement::OldFile::Whole:
        text += messagetexts::OldFileWhole;
        break;
    case FileReplacement::OldFile::PutBack:
        text += messagetexts::OldBytesPutBack;
        break;
    case FileReplacement::OldFile::Kept:
        text += messagetexts::oldBytesKept(file.keptCopy());
        break;
    }
    return text;
}

// The window's error box ends a message with a full stop where its last character sorts after
// one; the first line gets the same.
std::string firstLine(std::string text) {
    if (!text.empty() && text.back() > '.')
        text += '.';
    return text;
}

ScrivoraError failed(const std::string& first, const FileReplacement& file) {
    return ScrivoraError(firstLine(first) + '\n' + whatHappened(file));
}

// Reads the first `size` bytes of the file into the builder and indexes them, the reading
// one block ahead of the scan. Returns how many bytes the file had: fewer when it shrank.
Position readAndScan(const ReadAhead::ReadCall& read, DocumentBuilder& builder, Position size,
                     LoadProgress& watch,
                     const std::function<void(char* buffer, Position size)>& prepare) {
    char* const buffer = builder.space(size);
    if (prepare)
        prepare(buffer, size);
    ReadAhead reader(read, buffer, size);
    for (;;) {
        if (watch.cancelled)
            throw LoadCancelled{};
        const Position have = builder.length();
        const Position got = reader.wait(have);
        if (got == have)
            break;
        builder.append(got - have);
        watch.bytesRead = got;
    }
    if (reader.failed())
        throw loadFailed();
    return builder.length();
}

} // namespace

ScrivoraError loadFailed() {
    return ScrivoraError(messagetexts::FailedToLoad);
}

Document read(const ReadAhead::ReadCall& read, Position size, LoadProgress* progress,
              const std::function<void(char* buffer, Position size)>& prepare,
              std::shared_ptr<std::pmr::memory_resource> indexMemory) {
    LoadProgress unwatched;
    LoadProgress& watch = progress ? *progress : unwatched;
    watch.bytesExpected = size;
    try {
        DocumentBuilder builder(size, std::move(indexMemory));
        if (size > 0 && readAndScan(read, builder, size, watch, prepare) < size)
            return builder.finish(); // the file shrank: it ends where reading ended
        char probe[kProbe];
        for (;;) {
            if (watch.cancelled)
                throw LoadCancelled{};
            const long long n = read(probe, sizeof probe);
            if (n < 0)
                throw loadFailed();
            if (n == 0)
                break;
            std::memcpy(builder.space(n), probe, std::size_t(n));
            builder.append(n);
            watch.bytesRead = builder.length();
        }
        return builder.finish();
    } catch (const std::bad_alloc&) {
        throw loadFailed();
    }
}

void write(const Document& document, FileReplacement& file, const std::string& displayName,
           const std::function<void(Position written, Position total)>& progress) {
    if (!file.isOpen())
        throw failed(messagetexts::cannotCreateFile(displayName), file);
    for (Position pos = 0; pos < document.length();) {
        const std::string_view chunk = document.chunk(pos);
        const std::size_t n = std::min(chunk.size(), std::size_t(kWriteBlock));
        if (!file.write(chunk.data(), n))
            throw failed(messagetexts::FailedToSave, file);
        pos += Position(n);
        if (progress)
            progress(pos, document.length());
    }
    if (!file.commit())
        throw failed(messagetexts::FailedToSave, file);
}

} // namespace documentsteps
