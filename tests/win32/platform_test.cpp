// Loading and saving on Windows: bytes exactly under wide names, the refusals with their
// messages, and what a failed save leaves. Failures are made real the way Windows makes them: a
// folder or a pipe where a file should be, a handle that shares no deletion, a name with no room
// for a longer one beside it.
#include "documentfile.h"
#include "filereplacement.h"
#include "scrivoraerror.h"
#include "testfiles.h"
#include "win32names.h"
#include "wintest.h"

#include <filesystem>
#include <memory>
#include <set>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

using wintest::readFile;
using wintest::TempFolder;
using wintest::writeFile;

Document documentOf(const std::string& bytes) {
    auto buffer = std::make_unique<char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    return Document(std::move(buffer), Position(bytes.size()));
}

// The message of the ScrivoraError that `f` throws, or a note that it threw none.
template <typename F> std::string errorOf(F&& f) {
    try {
        f();
    } catch (const ScrivoraError& e) {
        return e.what();
    }
    return "<no error>";
}

std::string allByteValues() {
    std::string b;
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b;
}

// Names as a user might give them: plain, with letters outside any ANSI code page, and one
// outside the Basic Multilingual Plane (a surrogate pair in UTF-16).
const std::wstring kNames[] = {L"plain.txt", L"\u00dcbers\u00e4tze \u0444\u0430\u0439\u043b.nfo",
                               L"\u65e5\u672c \U0001F600.txt"};

} // namespace

TEST(roundTripsEveryByteUnderWideNames) {
    std::string big;
    for (int i = 0; big.size() < (std::size_t(5) << 20); ++i) // past a read block or two
        big += char(i * 7 + i / 256);
    const std::string contents[] = {"", allByteValues(), "a\r\nb\nc\rd\r\n\r\n", big};
    TempFolder folder;
    for (const std::wstring& name : kNames) {
        for (const std::string& bytes : contents) {
            const fs::path file = folder / name;
            writeFile(file, bytes);
            const Document loaded = loadDocument(file);
            CHECK_EQ(loaded.length(), Position(bytes.size()));
            CHECK(loaded.bytes() == bytes);
            // Saved under a second wide name, and over the first file.
            saveDocument(loaded, folder / (L"copy " + name));
            CHECK(readFile(folder / (L"copy " + name)) == bytes);
            saveDocument(documentOf(bytes + "tail"), file);
            CHECK(readFile(file) == bytes + "tail");
        }
    }
    // Nothing but the files themselves: no new file beside them was left.
    CHECK_EQ(folder.names().size(), std::size(kNames) * 2);
}

TEST(loadRefusesWhatIsNoFile) {
    TempFolder folder;
    const fs::path missing = folder / kNames[1];
    CHECK_EQ(errorOf([&] { loadDocument(missing); }), "Cannot open file " + utf8Name(missing));
    CHECK_EQ(utf8Name(missing).substr(utf8Name(folder.path()).size()),
             "\\\xc3\x9c"
             "bers\xc3\xa4tze \xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.nfo");
    const fs::path sub = folder / L"folder";
    fs::create_directory(sub);
    CHECK_EQ(errorOf([&] { loadDocument(sub); }), "Cannot open file " + utf8Name(sub));
    CHECK_EQ(errorOf([&] { loadDocument(fs::path()); }), "Cannot open file ");
    // A pipe opens like a file but is not one: reading it could wait for ever.
    const std::wstring pipeName =
        L"\\\\.\\pipe\\scrivora-test-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1,
                                           4096, 4096, 0, nullptr);
    CHECK(server != INVALID_HANDLE_VALUE);
    const std::string error = errorOf([&] { loadDocument(pipeName); });
    CloseHandle(server);
    CHECK_EQ(error, "Cannot open file " + utf8Name(pipeName));
}

TEST(loadReportsProgressAndStops) {
    TempFolder folder;
    const fs::path file = folder / L"big.bin";
    writeFile(file, std::string(std::size_t(6) << 20, 'x'));
    LoadProgress progress;
    const Document doc = loadDocument(file, &progress);
    CHECK_EQ(progress.bytesExpected.load(), Position(6) << 20);
    CHECK_EQ(progress.bytesRead.load(), Position(6) << 20);
    CHECK_EQ(doc.length(), Position(6) << 20);
    LoadProgress cancelled;
    cancelled.cancelled = true;
    bool stopped = false;
    try {
        loadDocument(file, &cancelled);
    } catch (const LoadCancelled&) {
        stopped = true;
    }
    CHECK(stopped);
}

// The copies of old bytes in the per-user folder.
std::vector<std::wstring> keptCopies() {
    wchar_t appdata[MAX_PATH] = {};
    GetEnvironmentVariableW(L"APPDATA", appdata, MAX_PATH);
    std::vector<std::wstring> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fs::path(appdata) / L"Scrivora", ignored))
        if (entry.path().filename().native().find(L".kept.") != std::wstring::npos)
            found.push_back(entry.path().filename().native());
    return found;
}

// A failed save's message: its first line, and on the next the system's reason (in the
// system's own words) and what became of the old file.
std::pair<std::string, std::string> linesOf(const std::string& error) {
    const std::size_t nl = error.find('\n');
    if (nl == std::string::npos)
        return {error, ""};
    return {error.substr(0, nl), error.substr(nl + 1)};
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(saveRefusesWhereNoFileCanBe) {
    TempFolder folder;
    const fs::path sub = folder / L"\u0444older";
    fs::create_directory(sub);
    const auto [first, second] = linesOf(errorOf([&] { saveDocument(documentOf("x"), sub); }));
    CHECK_EQ(first, "Cannot create file " + utf8Name(sub) + ".");
    CHECK(second.size() > 24 && endsWith(second, ". The old file is whole."));
    CHECK(fs::is_directory(sub));
    const fs::path nowhere = folder / L"missing" / L"file.txt";
    const auto [first2, second2] =
        linesOf(errorOf([&] { saveDocument(documentOf("x"), nowhere); }));
    CHECK_EQ(first2, "Cannot create file " + utf8Name(nowhere) + ".");
    CHECK(second2.size() > 1 && endsWith(second2, ".") &&
          second2.find("old file") == std::string::npos);
    CHECK(folder.names() == std::set<std::wstring>{L"\u0444older"});
}

TEST(saveWhileAnotherProgramReadsTheFile) {
    // Another editor or viewer keeps the file open, sharing everything: the save replaces it.
    TempFolder folder;
    const fs::path file = folder / kNames[2];
    writeFile(file, "old");
    const HANDLE reader = CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(reader != INVALID_HANDLE_VALUE);
    saveDocument(documentOf("new bytes"), file);
    CloseHandle(reader);
    CHECK_EQ(readFile(file), std::string("new bytes"));
    CHECK_EQ(folder.names().size(), std::size_t(1));
}

TEST(failedReplaceKeepsTheOldFileWhole) {
    // A program holding the file without sharing its deletion stops the replacement: the old
    // bytes stay, and the new file written beside it goes.
    TempFolder folder;
    const fs::path file = folder / kNames[1];
    writeFile(file, "the old file");
    const HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(holder != INVALID_HANDLE_VALUE);
    const std::string error =
        errorOf([&] { saveDocument(documentOf(std::string(1 << 20, 'n')), file); });
    CloseHandle(holder);
    const auto [first, second] = linesOf(error);
    CHECK_EQ(first, std::string("Failed to Save Stream."));
    CHECK(second.size() > 24 && endsWith(second, ". The old file is whole."));
    CHECK_EQ(readFile(file), std::string("the old file"));
    CHECK(folder.names() == std::set<std::wstring>{kNames[1]});
}

TEST(saveInPlaceWhereNoNameIsLeftBeside) {
    // A name as long as a name may be leaves no room for the new file's longer one: the file is
    // written in place.
    TempFolder folder;
    const std::wstring name = std::wstring(251, L'n') + L".txt";
    const fs::path file = folder / name;
    writeFile(file, "old bytes, longer than the new");
    saveDocument(documentOf("new"), file);
    CHECK_EQ(readFile(file), std::string("new"));
    CHECK(folder.names() == std::set<std::wstring>{name});
    CHECK(keptCopies().empty()); // the copy of the old bytes went with the commit
}

// In place, a copy of the old bytes is kept in the per-user folder until the new ones are on
// disk: a replacement written in part and dropped puts them back; where no copy can be kept,
// the file is not touched and the message says where the copy was to go.
TEST(saveInPlaceKeepsTheOldBytesUntilDone) {
    TempFolder folder;
    const std::wstring name = std::wstring(251, L'k') + L".txt";
    const fs::path file = folder / name;
    const std::string old = "the old bytes, all of them";
    writeFile(file, old);
    {
        FileReplacement replacement(file, 3);
        CHECK(replacement.isOpen() && replacement.inPlace());
        CHECK_EQ(keptCopies().size(), std::size_t(1));
        CHECK(replacement.write("new", 3));
        // Read while the replacement holds the file open for writing.
        const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        char head[3] = {};
        DWORD got = 0;
        CHECK(h != INVALID_HANDLE_VALUE && ReadFile(h, head, 3, &got, nullptr));
        CloseHandle(h);
        CHECK_EQ(std::string(head, got), std::string("new"));
    } // no commit
    CHECK_EQ(readFile(file), old);
    CHECK(keptCopies().empty());

    // APPDATA naming a file: no folder can be made there.
    wchar_t appdata[MAX_PATH] = {};
    GetEnvironmentVariableW(L"APPDATA", appdata, MAX_PATH);
    const fs::path blocker = folder / L"not a folder";
    writeFile(blocker, "");
    SetEnvironmentVariableW(L"APPDATA", blocker.c_str());
    const std::string error = errorOf([&] { saveDocument(documentOf("new"), file); });
    SetEnvironmentVariableW(L"APPDATA", appdata);
    const auto [first, second] = linesOf(error);
    CHECK_EQ(first, std::string("Failed to Save Stream."));
    const std::string where =
        "Cannot keep a copy of the old bytes in " + utf8Name(blocker / L"Scrivora") + ": ";
    CHECK(second.starts_with(where));
    CHECK(endsWith(second, ". The old file is whole."));
    CHECK_EQ(readFile(file), old);
}

TEST(saveReportsProgress) {
    TempFolder folder;
    const std::string bytes(std::size_t(20) << 20, 'p');
    Position last = 0, total = 0;
    int calls = 0;
    saveDocument(documentOf(bytes), folder / L"p.bin", [&](Position written, Position all) {
        CHECK(written > last);
        last = written;
        total = all;
        ++calls;
    });
    CHECK(calls >= 2);
    CHECK_EQ(last, Position(bytes.size()));
    CHECK_EQ(total, Position(bytes.size()));
}

int main(int argc, char** argv) {
    return wintest::run(argc, argv);
}
