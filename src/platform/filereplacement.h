// Writing a file whole, so that its old bytes are whole until the new ones are.
//
// Two roads. Usually the new bytes go to a new, nameless file in the target's folder, which is
// synced, given a short name of its own and renamed over the old one in one step: a failure,
// or the program's death, leaves the old file as it was and nothing beside it. A file that
// other hard links share, or one in a folder that refuses new files, is written in place
// instead (another file would part it from its links, or cannot be made): the space for the
// new size is reserved first, and a copy of the old bytes is kept in the per-user folder
// ($XDG_CONFIG_HOME/Scrivora/, ~/.config/Scrivora/) until the new bytes are on disk. A failed
// write puts the old bytes back; should the program die in between, the copy stays there.
// Either way the file keeps its mode, its owner and group (where we may set them), its
// extended attributes and its ACLs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

class FileReplacement {
public:
    // What is left of the file that was at the path, once a replacement has failed.
    enum class OldFile {
        None,    // there was none
        Whole,   // it is as it was, never touched
        PutBack, // written in place in part, it has its old bytes back
        Kept,    // it holds part of the new bytes; its old bytes are whole in keptCopy()
    };

    // Opens the replacement of `path` by `size` bytes. A symbolic link is followed to the
    // file it names, which gets the bytes, and the link stays. Only a regular file is
    // replaced: anything else at the path leaves the replacement closed.
    FileReplacement(const std::filesystem::path& path, std::uint64_t size);
    // Without a commit, the old file stays as it was (its bytes put back, on the in-place road).
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Whether the file could be created (or, in place, opened for writing).
#ifdef _WIN32
    bool isOpen() const { return handle_ != nullptr; }
#else
    bool isOpen() const { return fd_ >= 0; }
#endif
    // Whether the bytes go into the file itself rather than a new one.
    bool inPlace() const { return inPlace_; }
    // Writes all `size` bytes, or fails: a short write (a full disk, a size limit) is a failure,
    // and so is an earlier one, or a failure to reserve the space or keep the old bytes.
    bool write(const char* data, std::size_t size);
    // Syncs the bytes and makes them the file's. False when anything failed on the way.
    bool commit();

    // After a failure: the system's reason ("No space left on device"), what became of the
    // old file, and where its bytes are kept when they could not be put back.
    std::string reason() const;
    OldFile oldFile() const { return oldFile_; }
    const std::string& keptCopy() const { return keptCopy_; }
    // Where the copy of the old bytes was to go, when making it is what failed; empty otherwise.
    const std::string& copyRefusedIn() const { return copyRefusedIn_; }

private:
#ifdef _WIN32
    // The Windows side writes a new file beside the target and puts it in the target's place,
    // or, where the folder refuses a new file, writes the target in place with a copy of its
    // old bytes kept in the per-user folder (%APPDATA%\Scrivora) until the new ones are on disk.
    std::filesystem::path target_;
    std::filesystem::path temporary_; // empty when writing in place
    void* handle_ = nullptr;          // a Win32 HANDLE; null when none is open
    bool inPlace_ = false;
    bool failed_ = false;
    bool touched_ = false; // in place: a byte of the file was written
    unsigned long error_ = 0; // GetLastError() of the first failure
    OldFile oldFile_ = OldFile::None;
    std::uint64_t oldSize_ = 0;
    std::filesystem::path copy_; // in place: the kept copy of the old bytes
    std::string keptCopy_;
    std::string copyRefusedIn_;
    void fail(unsigned long error);
    bool keepOldBytes();
    void putOldBytesBack();
#else
    void openInPlace(std::uint64_t size, const struct stat& old);
    bool keepOldBytes();
    void putOldBytesBack();
    void restoreMode();
    void fail(int error);
    bool commitNew();
    bool commitInPlace();

    std::string target_;    // the file that gets the bytes, links followed
    std::string base_;      // its name in its folder
    int folder_ = -1;       // its folder
    int fd_ = -1;           // the new file, or the target itself in place
    std::string temporary_; // the new file's name, where it could not be made without one
    bool inPlace_ = false;
    bool failed_ = false;
    bool committed_ = false;
    int error_ = 0; // errno of the first failure; -1: not a regular file
    OldFile oldFile_ = OldFile::None;
    std::uint64_t oldSize_ = 0;
    unsigned oldMode_ = 0;
    std::uint64_t reserved_ = 0;
    std::uint64_t written_ = 0;
    bool touched_ = false; // in place: a byte of the file was written
    int copy_ = -1;        // in place: the kept copy of the old bytes
    int copyFolder_ = -1;
    std::string copyName_;
    std::string copyPath_;
    std::string keptCopy_;
    std::string copyRefusedIn_;
#endif
};
