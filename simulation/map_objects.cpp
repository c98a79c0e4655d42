/*
 * Keeps one replaceable function pointer, null at start, and calls it on request; with null the
 * call does nothing.
 */
#include "simulation/map_objects.h"

#include <utility>

namespace map
{

namespace
{

build_operation installed_build = nullptr;

} // namespace

void build_map_objects()
{
    if (installed_build != nullptr)
    {
        installed_build();
    }
}

build_operation install_build_map_objects(build_operation Build)
{
    return std::exchange(installed_build, Build);
}

} // namespace map
