/*
 * Stores serialized frame records in a locked file and hands them back through a std::istream.
 * Writing uses pwrite at `size_` and reading uses pread at `position_`, so neither moves the
 * other's place. `size_` grows only after a whole record is written, so a reader that stops there
 * meets complete records only.
 */
#include "network/backbuffer.h"

#include "core/log.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace network
{

backbuffer::backbuffer(std::filesystem::path const& path, std::uint64_t limit)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)), limit_(limit), buffer_(fd_),
      reader_(&buffer_)
{
    if (fd_ < 0)
    {
        throw std::runtime_error("net: cannot open the backbuffer \"" + path.string() + "\": " + std::strerror(errno));
    }
    // The lock comes before the truncation: emptying the file first, or opening it with O_TRUNC,
    // would wipe the records of a server that already holds it.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd_);
        throw std::runtime_error("net: the backbuffer \"" + path.string() + "\" is in use by another server");
    }
    if (::ftruncate(fd_, 0) != 0)
    {
        ::close(fd_);
        throw std::runtime_error("net: cannot empty the backbuffer \"" + path.string() + "\": " + std::strerror(errno));
    }
}

backbuffer::~backbuffer()
{
    ::close(fd_);
}

void backbuffer::append(message const& record)
{
    if (!complete_)
    {
        return;
    }
    std::ostringstream bytes;
    record.serialize_typed(bytes);
    auto const text = bytes.str();
    // A record that ends exactly at the limit still fits: with a limit of 100 and 90 bytes stored,
    // 10 more are taken, while 11 end the recording for good.
    if (size_ + text.size() > limit_)
    {
        complete_ = false;
        write_error_log("net: backbuffer full, new clients are refused", log_type::net);
        return;
    }
    std::size_t done = 0;
    while (done < text.size())
    {
        // pwrite may take only part of the data, so the loop goes on from `done`. What a failed
        // record leaves behind lies beyond `size_`.
        auto const written = ::pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(size_ + done));
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            complete_ = false;
            write_error_log(std::string("net: backbuffer write failed, new clients are refused: ") +
                                std::strerror(errno),
                            log_type::net);
            return;
        }
        done += static_cast<std::size_t>(written);
    }
    size_ += text.size();
}

backbuffer::file_buffer::int_type backbuffer::file_buffer::underflow()
{
    if (gptr() < egptr())
    {
        return traits_type::to_int_type(*gptr());
    }
    ssize_t got;
    do
    {
        got = ::pread(fd_, buffer_, sizeof(buffer_), static_cast<off_t>(position_));
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
    {
        return traits_type::eof();
    }
    position_ += static_cast<std::uint64_t>(got);
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
}

backbuffer::file_buffer::pos_type backbuffer::file_buffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                                    std::ios_base::openmode mode)
{
    // `position_` is already past the buffered bytes, so the unread ones are taken off: 16384 read
    // with 16000 unread gives 384.
    auto const current = static_cast<off_type>(position_) - (egptr() - gptr());
    if (direction == std::ios_base::cur)
    {
        return seekpos(current + offset, mode);
    }
    if (direction == std::ios_base::beg)
    {
        return seekpos(offset, mode);
    }
    return pos_type(off_type(-1));
}

backbuffer::file_buffer::pos_type backbuffer::file_buffer::seekpos(pos_type position, std::ios_base::openmode)
{
    if (off_type(position) < 0)
    {
        return pos_type(off_type(-1));
    }
    position_ = static_cast<std::uint64_t>(off_type(position));
    // The empty get area makes the next read call underflow at the new position instead of serving
    // old bytes.
    setg(buffer_, buffer_, buffer_);
    return position;
}

} // namespace network
