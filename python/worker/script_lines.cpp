/*
 * Routes text to one sink shared by the whole process, empty until set; log and error test it
 * first, since calling an empty std::function throws.
 */
#include "python/worker/script_lines.h"

#include <utility>

namespace script_lines
{

namespace
{

sink& current()
{
    static sink lines;
    return lines;
}

} // namespace

sink set(sink Lines)
{
    return std::exchange(current(), std::move(Lines));
}

void log(std::string const& Text)
{
    if (current())
        current()(Text, false);
}

void error(std::string const& Text)
{
    if (current())
        current()(Text, true);
}

} // namespace script_lines
