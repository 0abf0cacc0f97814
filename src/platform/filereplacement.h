// Writing a file whole: the new bytes go to a new file beside the old one, which is synced and
// renamed over it in one step, so a failed write leaves the old file as it was. Where the
// folder refuses a new file (its user may not write it, or the file's name is as long as a
// name may be) but the file itself may be written,
// the bytes are written into the file in place instead: a failure then leaves it cut short,
// and is reported all the same.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

class FileReplacement {
public:
    // Opens the replacement of `path`. A symbolic link is
    // followed to the file it names, which gets the bytes, and the link stays. An existing
    // file keeps its mode bits and, where we may set it, its owner. Only a regular file is
    // replaced: anything else at the path leaves the replacement closed.
    explicit FileReplacement(const std::filesystem::path& path);
    // Removes the new file unless it was committed; the old file stays as it was.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Whether the file could be created (or, in place, opened for writing).
    bool isOpen() const { return fd_ >= 0; }
    // Writes all `size` bytes, or fails: a short write (a full disk, a size limit) is a failure.
    bool write(const char* data, std::size_t size);
    // Syncs the bytes and puts the new file in the old one's place. False when any write
    // failed, or the sync, the close or the rename fails.
    bool commit();

private:
    std::string target_;    // the file that gets the bytes, links followed
    std::string temporary_; // the new file beside it; empty when writing in place
    int fd_ = -1;
    bool failed_ = false;
};
