#pragma once

// The server's frame backbuffer: every frame record the server made, in order, so that a client joining late can be
// sent the game from its first frame. The file is opened without following a symbolic link, locked against a second
// server in the same folder and truncated. It grows up to a bound; past it, or after a failed write, it is no longer
// complete: the clients already live go on, new ones are refused.

#include "network/message.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <streambuf>

namespace network
{

inline constexpr std::uint64_t default_backbuffer_limit = std::uint64_t{1} << 30;

class backbuffer
{
public:
    // Throws std::runtime_error, its text the line to report, when the file cannot be made or is in use.
    backbuffer(std::filesystem::path const& path, std::uint64_t limit);
    ~backbuffer();
    backbuffer(backbuffer const&) = delete;
    backbuffer& operator=(backbuffer const&) = delete;

    // Appends one record; logs once and stops being complete when the bound is reached or the write fails.
    void append(message const& record);
    bool complete() const { return complete_; }
    std::uint64_t size() const { return size_; }
    // A reader of the records written so far; seek it before each use.
    std::istream& reader() { return reader_; }

private:
    class file_buffer : public std::streambuf
    {
    public:
        explicit file_buffer(int fd) : fd_(fd) {}

    protected:
        int_type underflow() override;
        pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode) override;

    private:
        int fd_;
        std::uint64_t position_ = 0; // of the byte after the buffered ones
        char buffer_[16384];
    };

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t limit_;
    bool complete_ = true;
    file_buffer buffer_;
    std::istream reader_;
};

} // namespace network
