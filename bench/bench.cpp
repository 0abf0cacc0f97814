// Scrivora's benchmark. It generates, in a temporary folder, a file of the size asked for
// (in MiB, default 1024) made of 80-byte CR LF lines, and measures the document model on it
// next to plain reads and writes of the same bytes; then the editor control's figures.
// Each figure is one `name: value` line. The goals, on a warm page cache:
//   load_vs_read_ratio <= 1.3          loading with the line index vs. a plain read
//   load_vs_read_ratio_warm <= 1.15    the same, the median of turns taken in pairs
//   load_vs_read_ratio_cold <= 1.15    the same, the file dropped from the page cache each time
//   load_vs_best_read_ratio{,_warm,_cold} <= 1.15   the same against a read into memory
//                                      advised as the load's (huge pages, sequential)
//   peak_rss_mib <= peak_rss_goal_mib  1.15 x the file + 64 MiB
//   edit_middle_us <= 50               one byte inserted in the middle, and undone
//   edit_many_pieces_us <= 50          the same near either end, among 200,000 pieces
//   save_vs_write_ratio <= 1.2         saving over a file vs. a plain write to a new one, synced
//   save_vs_best_write_ratio <= 1.2    the same against writes of the save's size
//   find_vs_memmem_ratio <= 1.5        a search for a missing string vs. memmem
//   copy_all_peak_rss_over_file_ratio <= 1.2 (+ 64 MiB)    Select All + Copy
//   delete_all_peak_rss_over_file_ratio <= 1.2 (+ 64 MiB)  Select All + Delete
// Usage: scrivora_bench [--load | --edit | --long-line] [SIZE_MIB]   (scripts/bench builds it
// and runs it; --load: only the load against the plain reads, --edit: the load and then the
// edits, --long-line: only the figures of one long line of SIZE_MIB)
//        scrivora_bench --ansi         the art view's figures alone
//        scrivora_bench --ansi-first [TURNS]   the art view's first screen alone, TURNS times
#include "ansibench.h"
#include "clipboardbench.h"
#include "document.h"
#include "documentfile.h"
#include "editorbench.h"
#include "figure.h"
#include "idlebench.h"
#include "memory.h"
#include "nativepath.h"
#include "pollerbench.h"
#include "searchbench.h"
#include "timing.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A step that cannot go on: unwinds to main, so that the temporary folder is removed.
struct Failure {
    std::string what;
};
[[noreturn]] void die(const char* what) {
    throw Failure{std::string(what) + ": " + std::strerror(errno)};
}

// --- Test files

// `size` bytes of 80-byte lines (78 characters and CR LF), each a little different.
void generateLines(const QString& path, Position size) {
    std::string block;
    const int linesPerBlock = 13107; // about 1 MiB
    for (int i = 0; i < linesPerBlock; ++i) {
        char line[81];
        std::snprintf(line, sizeof line, "%07d %-70.*s\r\n", i, 70 - i % 50,
                      "The quick brown fox jumps over the lazy dog; pack my box with five dozen.");
        block += line;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        die("generating the test file");
    for (Position written = 0; written < size;) {
        const Position n = std::min<Position>(size - written, Position(block.size()));
        if (f.write(block.data(), n) != n)
            die("generating the test file");
        written += n;
    }
}

// `size` bytes of words and spaces, without a single line break.
void generateLongLine(const QString& path, Position size) {
    std::string block;
    while (block.size() < (1u << 20))
        block += "lorem ipsum dolor sit amet consectetur adipiscing elit ";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        die("generating the long-line file");
    for (Position written = 0; written < size;) {
        const Position n = std::min<Position>(size - written, Position(block.size()));
        if (f.write(block.data(), n) != n)
            die("generating the long-line file");
        written += n;
    }
}

// Drops the file's pages from the page cache, so that the next read of it comes from the disk.
void dropFromCache(const QString& path) {
    ::sync(); // dirty pages are not dropped
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0)
        die("dropping the file from the cache");
    ::close(fd);
}

// --- Baselines: what the system does without us

// How a plain read treats its buffer and its file.
enum class ReadAs {
    Plain, // a buffer allocated for the file's size, read into in one call after another
    // The same, as the load reads (documentfile.cpp): the buffer advised to take huge pages,
    // the file to be read sequentially, and read in the load's blocks of 2 MiB. The best a
    // plain read can do here, and so the fair baseline of the load. One thread: the load
    // reads on one too (its other thread indexes what came in). Nothing is faulted in
    // beforehand, as the load does not: faulting the buffer in is part of any read into new
    // memory, and most of its cost.
    Advised,
};

// The size of each read call the load makes (documentfile.cpp).
constexpr Position kLoadReadBlock = Position(2) << 20;

// Reads the whole file into one buffer allocated for its size: the least any loader has to do.
double plainReadMs(const QString& path, ReadAs how = ReadAs::Plain) {
    const auto start = Clock::now();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        die("plain read");
    auto buffer = std::make_unique_for_overwrite<char[]>(std::size_t(st.st_size));
    if (how == ReadAs::Advised) {
        const auto page = std::uintptr_t(4095);
        const auto at = reinterpret_cast<std::uintptr_t>(buffer.get());
        const auto first = (at + page) & ~page;
        const auto last = (at + std::uintptr_t(st.st_size)) & ~page;
        if (last > first)
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    const Position block = how == ReadAs::Advised ? kLoadReadBlock : st.st_size;
    for (Position done = 0; done < st.st_size;) {
        const ssize_t n =
            ::read(fd, buffer.get() + done, std::size_t(std::min(st.st_size - done, block)));
        if (n <= 0)
            die("plain read");
        done += n;
    }
    ::close(fd);
    const double ms = msSince(start);
    buffer.reset();
    return ms;
}

// Reads the whole file through one small buffer used over and over, as `cat FILE > /dev/null`
// does: the speed of copying out of the page cache, with no new memory to fault in.
double pageCacheCopyMs(const QString& path) {
    const auto start = Clock::now();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        die("page cache copy");
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    static char buffer[128 << 10];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0)
            die("page cache copy");
        if (n == 0)
            break;
    }
    ::close(fd);
    return msSince(start);
}

// The size of each write call the save makes (documentfile.cpp).
constexpr Position kSaveWriteBlock = Position(8) << 20;

// A plain write of the document's bytes to a new file, as a save makes one: an old file of the
// name is removed first, and its blocks freed, before the clock starts. With `sync`, also
// waits until they are on disk, as an atomic save must before it renames its file into place.
// Each write call hands over at most `block` bytes (a whole piece when 0).
double plainWriteMs(const Document& doc, const QString& path, bool sync, Position block = 0) {
    QFile::remove(path);
    ::sync();
    const auto start = Clock::now();
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        die("plain write");
    for (Position pos = 0; pos < doc.length();) {
        const std::string_view c = doc.chunk(pos);
        for (std::size_t done = 0; done < c.size();) {
            const std::size_t most = block > 0 ? std::size_t(block) : c.size();
            const ssize_t n = ::write(fd, c.data() + done, std::min(c.size() - done, most));
            if (n <= 0)
                die("plain write");
            done += std::size_t(n);
        }
        pos += Position(c.size());
    }
    if (sync && ::fsync(fd) != 0)
        die("plain write");
    ::close(fd);
    return msSince(start);
}

// The page faults this process has taken so far (those that found the page in memory).
long minorFaults() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// --- The document model

// Loading: the plain read, the load with its line index, and the memory the load takes.
// Reads and loads take turns, and the best time of each counts: the machine may be shared.
Document benchLoad(const QString& path, Position fileBytes) {
    const double fileMib = double(fileBytes) / (1 << 20);
    figure("file_mib", fileMib);
    plainReadMs(path); // warms the page cache
    bool peakReset = true;
    double readMs = 1e300, bestReadMs = 1e300, copyMs = 1e300, loadMs = 1e300, baseMib = 0,
           peakMib = 0;
    std::vector<double> warmRatios, warmBestRatios;
    long bestReadFaults = 0, loadFaults = 0; // of the last turn
    Document doc;
    for (int i = 0; i < 5; ++i) {
        const double read = plainReadMs(path);
        copyMs = std::min(copyMs, pageCacheCopyMs(path));
        // The best read and the load each take memory right after the other gave it back.
        // A new buffer's first touch is what costs most here (a fault per page, and on a
        // virtual machine the host's own fault when the memory was not in use lately); the
        // memory just freed is the cheapest to fault in again, so whichever ran after a big
        // free of huge pages won by seconds when the plain read came between them.
        doc = Document(); // never a loaded document and a plain read at once
        const long faultsBefore = minorFaults();
        const double bestRead = plainReadMs(path, ReadAs::Advised);
        bestReadFaults = minorFaults() - faultsBefore;
        peakReset = resetPeakRss() && peakReset;
        baseMib = std::max(baseMib, statusMib("VmHWM:"));
        const long loadFaultsBefore = minorFaults();
        const auto start = Clock::now();
        doc = loadDocument(nativeName(path));
        const double load = msSince(start);
        loadFaults = minorFaults() - loadFaultsBefore;
        peakMib = std::max(peakMib, statusMib("VmHWM:"));
        readMs = std::min(readMs, read);
        bestReadMs = std::min(bestReadMs, bestRead);
        loadMs = std::min(loadMs, load);
        warmRatios.push_back(load / read);
        warmBestRatios.push_back(load / bestRead);
    }
    if (!peakReset)
        std::printf("note: cannot reset the peak memory figure; it includes the plain read\n");
    figure("plain_read_ms", readMs);
    figure("load_ms", loadMs);
    figure("load_vs_read_ratio", loadMs / readMs);
    figure("load_vs_read_ratio_warm", median(warmRatios));
    // Against the best a plain read does: into memory advised as the load's is.
    figure("best_read_ms", bestReadMs);
    figure("load_vs_best_read_ratio", loadMs / bestReadMs);
    figure("load_vs_best_read_ratio_warm", median(warmBestRatios));
    figure("best_read_page_faults", double(bestReadFaults));
    figure("load_page_faults", double(loadFaults));
    // And against copying the bytes out of the page cache into one small buffer.
    figure("page_cache_copy_ms", copyMs);
    figure("load_vs_page_cache_copy_ratio", loadMs / copyMs);
    figure("lines", double(doc.lineCount().value));
    figure("rss_before_load_mib", baseMib);
    figure("peak_rss_mib", peakMib);
    figure("peak_rss_goal_mib", 1.15 * fileMib + 64);
    figure("peak_rss_over_file_ratio", peakMib / fileMib);

    // From the disk: each timed step starts with the file out of the page cache.
    std::vector<double> coldRatios, coldBestRatios, coldReads, coldBestReads, coldLoads;
    for (int i = 0; i < 3; ++i) {
        dropFromCache(path);
        const double read = plainReadMs(path);
        doc = Document(); // as above: the best read and the load in the same place
        dropFromCache(path);
        const double bestRead = plainReadMs(path, ReadAs::Advised);
        dropFromCache(path);
        const auto start = Clock::now();
        doc = loadDocument(nativeName(path));
        const double load = msSince(start);
        coldReads.push_back(read);
        coldLoads.push_back(load);
        coldRatios.push_back(load / read);
        coldBestReads.push_back(bestRead);
        coldBestRatios.push_back(load / bestRead);
    }
    figure("plain_read_cold_ms", median(coldReads));
    figure("load_cold_ms", median(coldLoads));
    figure("load_vs_read_ratio_cold", median(coldRatios));
    figure("best_read_cold_ms", median(coldBestReads));
    figure("load_vs_best_read_ratio_cold", median(coldBestRatios));
    return doc;
}

// Editing: one byte in the middle and its undo, many times; a run of typing; and the price
// of an edit far from an edit that was not undone (the line index catches up in between).
void benchEdit(Document& doc) {
    const Position middle = doc.lineStart(Line(doc.lineCount().value / 2)) + 40;
    const Position length = doc.length();
    std::vector<double> us;
    for (int i = 0; i < 2000; ++i) {
        const auto start = Clock::now();
        doc.insert(middle, "x");
        doc.undo();
        us.push_back(msSince(start) * 1000);
    }
    if (doc.length() != length)
        die("edit and undo changed the length");
    const double first = us.front();
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (const double u : us)
        sum += u;
    figure("edit_middle_us", sum / double(us.size()));
    figure("edit_middle_first_us", first);
    figure("edit_middle_median_us", us[us.size() / 2]);
    figure("edit_middle_max_us", us.back());

    const int keys = 1000;
    auto start = Clock::now();
    for (Position i = 0, pos = middle; i < keys; ++i) {
        const std::string_view key = i % 40 == 39 ? "\r\n" : "y";
        doc.insert(pos, key);
        pos += Position(key.size());
    }
    figure("typing_middle_us_per_key", msSince(start) * 1000 / keys);
    start = Clock::now();
    doc.undo();
    figure("undo_typing_run_us", msSince(start) * 1000);

    doc.insert(middle, "z");
    start = Clock::now();
    doc.insert(doc.length() / 4, "w");
    figure("edit_quarter_after_middle_us", msSince(start) * 1000);
    doc.undo();
    doc.undo();
    if (doc.length() != length)
        die("the edits were not all undone");

    // After a long session: 100,000 bytes inserted far apart, each cutting a piece, then a
    // byte inserted and undone near the start and near the end in turns, each of which moves
    // what lies after it.
    const int scattered = 100000;
    for (Position i = 0, pos = 0; i < scattered; ++i) {
        pos = (pos + 7919 * 4099) % doc.length();
        doc.insert(pos, "s");
    }
    us.clear();
    for (int i = 0; i < 2000; ++i) {
        const Position pos = i % 2 ? doc.length() - 1000 : 1000 + i;
        doc.endTypingRun();
        start = Clock::now();
        doc.insert(pos, "x");
        doc.undo();
        us.push_back(msSince(start) * 1000);
    }
    sum = 0;
    for (const double u : us)
        sum += u;
    figure("edit_many_pieces_us", sum / double(us.size()));
    while (doc.canUndo())
        doc.undo();
    if (doc.length() != length)
        die("the scattered edits were not all undone");
}

// A save over an existing file leaves the old one's blocks to be freed after it returns. Waits
// until the folder's free space stops changing, so that the next timed step does not pay for
// that freeing.
void waitForFreeSpaceToSettle(const QString& dir) {
    const QByteArray name = QFile::encodeName(dir);
    fsblkcnt_t last = 0;
    for (int stable = 0, turn = 0; stable < 3 && turn < 200; ++turn) {
        struct statvfs fs {};
        if (::statvfs(name.constData(), &fs) != 0)
            return;
        stable = fs.f_bfree == last ? stable + 1 : 0;
        last = fs.f_bfree;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Saving writes beside the target, syncs it to disk and renames it into place. From the second
// turn on it replaces the file the turn before saved, as saving an open document does. The
// fair plain write is synced too; the unsynced one is printed beside it.
void benchSave(const Document& doc, const QString& dir) {
    const QString plain = dir + "/plain.out";
    const QString saved = dir + "/saved.out";
    double writeMs = 1e300, writeNoSyncMs = 1e300, bestWriteMs = 1e300, saveMs = 1e300;
    // Each step starts with nothing left to write back, so that no step pays for the dirty
    // pages of the one before it, and with no file of an earlier step in the page cache: on a
    // virtual machine a page of memory touched for the first time costs far more than one
    // used before, and a file left cached would make the next step write into fresh pages.
    ::sync();
    for (int i = 0; i < 5; ++i) { // taking turns, as for loading
        writeMs = std::min(writeMs, plainWriteMs(doc, plain, true));
        dropFromCache(plain);
        writeNoSyncMs = std::min(writeNoSyncMs, plainWriteMs(doc, plain, false));
        dropFromCache(plain);
        // The best plain write: the save's write size, synced as the save syncs (the save
        // gives the system no advice, so neither does this).
        bestWriteMs = std::min(bestWriteMs, plainWriteMs(doc, plain, true, kSaveWriteBlock));
        dropFromCache(plain);
        const auto start = Clock::now();
        saveDocument(doc, nativeName(saved));
        saveMs = std::min(saveMs, msSince(start));
        waitForFreeSpaceToSettle(dir);
        dropFromCache(saved);
    }
    QFile::remove(plain);
    if (QFile(saved).size() != doc.length())
        die("the saved file has the wrong size");
    QFile::remove(saved);
    figure("plain_write_ms", writeMs);
    figure("plain_write_nosync_ms", writeNoSyncMs);
    figure("save_ms", saveMs);
    figure("save_vs_write_ratio", saveMs / writeMs);
    figure("save_vs_write_nosync_ratio", saveMs / writeNoSyncMs);
    figure("best_write_ms", bestWriteMs);
    figure("save_vs_best_write_ratio", saveMs / bestWriteMs);
}

void benchModel(const QString& linesFile, Position fileBytes, const QString& dir) {
    Document doc = benchLoad(linesFile, fileBytes);
    runSearchBench(doc);
    benchEdit(doc);
    benchSave(doc, dir);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv); // the editor's figures need one
    // --ansi: only the art view's figures (they do not depend on SIZE_MIB).
    if (argc > 1 && std::strcmp(argv[1], "--ansi") == 0) {
        QTemporaryDir dir;
        runAnsiBench(dir.path());
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--ansi-first") == 0) {
        QTemporaryDir dir;
        runAnsiFirstBench(dir.path(), argc > 2 ? std::atoi(argv[2]) : 9);
        return 0;
    }
    // --x11: the clipboard's figures against another program, on the X11 platform.
    // --load: only the load against the plain reads; --edit: the load and the edits after it;
    // --long-line: only the long line's figures.
    const std::string mode = argc > 1 && argv[1][0] == '-' ? argv[1] : "";
    const bool x11 = mode == "--x11";
    const int sizeArg = mode.empty() ? 1 : 2;
    const long long sizeMib = argc > sizeArg ? std::atoll(argv[sizeArg]) : 1024;
    if (sizeMib <= 0 ||
        !(mode.empty() || x11 || mode == "--load" || mode == "--edit" || mode == "--long-line")) {
        std::fprintf(stderr,
                     "usage: scrivora_bench [--x11|--load|--edit|--long-line] [SIZE_MIB]\n");
        return 2;
    }
    if (x11) {
        QTemporaryDir dir;
        const QString linesFile = dir.filePath("lines.txt");
        try {
            generateLines(linesFile, Position(sizeMib) << 20);
        } catch (const Failure& f) {
            std::fprintf(stderr, "scrivora_bench: %s\n", f.what.c_str());
            return 1;
        }
        runForeignPollerBench(100);
        runPasteOutBench(linesFile);
        return 0;
    }
    try {
        QTemporaryDir dir;
        if (!dir.isValid())
            die("temporary folder");
        const Position fileBytes = Position(sizeMib) << 20;
        if (mode == "--long-line") {
            const QString longLineFile = dir.filePath("longline.txt");
            generateLongLine(longLineFile, fileBytes);
            runEditorBench({}, longLineFile);
            return 0;
        }
        const QString linesFile = dir.filePath("lines.txt");
        generateLines(linesFile, fileBytes);
        if (mode == "--load") {
            benchLoad(linesFile, fileBytes);
            return 0;
        }
        if (mode == "--edit") {
            Document doc = benchLoad(linesFile, fileBytes);
            benchEdit(doc);
            return 0;
        }

        benchModel(linesFile, fileBytes, dir.path());
        runClipboardBench(linesFile);

        // One single line of up to 1 GiB serves every long-line figure.
        const QString longLineFile = dir.filePath("longline.txt");
        generateLongLine(longLineFile, std::min<Position>(fileBytes, Position(1) << 30));
        runEditorBench(linesFile, longLineFile);
        runIdleBench(linesFile);
        runPollerBench(100);
        runAnsiBench(dir.path());
    } catch (const Failure& f) {
        std::fprintf(stderr, "scrivora_bench: %s\n", f.what.c_str());
        return 1;
    }
    return 0;
}
