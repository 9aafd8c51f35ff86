// A recording's file as a streaming reader takes it: read where the reader
// asks, so a file that shrinks or fails while it plays is seen at once. A
// read gives up (fails) once a stop is asked or its reader thread is told to
// end, and a signal that interrupts it is not waited through (readerthread.h).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "formats/bytesource.h"

namespace velkor::plat {

class FileBytes final : public ByteSource {
public:
    // The file at path; nothing and error (the system's reason) when it
    // cannot be opened or is a directory.
    static std::unique_ptr<FileBytes> open(const std::string& path, std::string& error);
    ~FileBytes() override;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    uint64_t size() const override { return size_; }
    int64_t read_at(uint64_t offset, std::span<uint8_t> out) override;
    std::string fault() const override;
    bool stop_asked() const override;

private:
    FileBytes(int fd, uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    uint64_t size_;
    mutable std::mutex m_;  // for fault_: reads may come from several threads
    std::string fault_;
};

}  // namespace velkor::plat
