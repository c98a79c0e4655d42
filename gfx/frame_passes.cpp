/*
 * Keeps one program-wide listener and hands it the name of each starting pass while one is set.
 */
#include "gfx/frame_passes.h"

#include <utility>

namespace frame_passes
{
namespace
{
listener& current()
{
    static listener heard;
    return heard;
}
} // namespace

void set_listener(listener heard)
{
    current() = std::move(heard);
}

void begin(std::string_view pass)
{
    if (auto const& heard = current())
    {
        heard(pass);
    }
}

} // namespace frame_passes
