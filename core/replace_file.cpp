#include "core/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

replacement_file::replacement_file(std::string path) : m_path(std::move(path)), m_temporary(m_path + ".tmp")
{
    // a file left by an earlier write, or a link planted there, is removed rather than written through: the
    // temporary file is always a new one (O_EXCL does not follow a link at the name either)
    ::unlink(m_temporary.c_str());
    m_file = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

replacement_file::~replacement_file()
{
    drop();
}

bool replacement_file::write(std::string_view bytes)
{
    while (m_file >= 0 && !bytes.empty())
    {
        auto const count = ::write(m_file, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            drop();
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return m_file >= 0;
}

bool replacement_file::commit()
{
    if (m_file < 0)
    {
        return false;
    }
    bool const closed = ::close(std::exchange(m_file, -1)) == 0;
    if (!closed || std::rename(m_temporary.c_str(), m_path.c_str()) != 0)
    {
        ::unlink(m_temporary.c_str());
        return false;
    }
    return true;
}

void replacement_file::drop()
{
    if (m_file >= 0)
    {
        ::close(std::exchange(m_file, -1));
        ::unlink(m_temporary.c_str());
    }
}

bool replace_file(std::string const& path, std::string_view bytes)
{
    replacement_file file(path);
    return file.write(bytes) && file.commit();
}
