// Reads a file's first bytes into a buffer on a thread of its own, so that reading one block
// overlaps the scan of the block before it; a file of one block, with nothing to overlap, is
// read at once without a thread (starting one costs more than reading a small file, the more
// so under Wine). It stops at the end of the buffer, at the end of the file, at an error, or
// when it is destroyed. The system's read call is given as `read`: it fills at most `size`
// bytes at `into` and returns how many, 0 at the end, -1 on an error.
#pragma once

#include "position.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

class ReadAhead {
public:
    using ReadCall = std::function<long long(char* into, std::size_t size)>;
    static constexpr Position kBlock = Position(2) << 20; // stays in the cache until scanned

    ReadAhead(ReadCall read, char* into, Position size) : read_(std::move(read)) {
        if (size <= kBlock)
            run(into, size);
        else
            thread_ = std::thread([=, this] { run(into, size); });
    }
    ~ReadAhead() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        if (thread_.joinable())
            thread_.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Waits until more than `have` bytes are in the buffer or reading has ended; returns how
    // many are there.
    Position wait(Position have) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return done_ > have || ended_; });
        return done_;
    }
    // Whether reading ended in an error; valid once wait() returned no more bytes.
    bool failed() {
        const std::lock_guard lock(mutex_);
        return failed_;
    }

private:
    void run(char* into, Position size) {
        Position done = 0;
        bool failed = false;
        while (done < size) {
            {
                const std::lock_guard lock(mutex_);
                if (stop_)
                    break;
            }
            const long long n = read_(into + done, std::size_t(std::min(size - done, kBlock)));
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            done += n;
            const std::lock_guard lock(mutex_);
            done_ = done;
            ready_.notify_one();
        }
        const std::lock_guard lock(mutex_);
        ended_ = true;
        failed_ = failed;
        ready_.notify_one();
    }

    ReadCall read_;
    std::mutex mutex_;
    std::condition_variable ready_;
    Position done_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool stop_ = false;
    std::thread thread_; // started once the fields above are there
};
