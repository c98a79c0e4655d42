// What the harnesses of the static geometry ask of a region after their input: its cache writes, reads back whole
// and writes again to as many bytes, and every section builds its render chunks.
#pragma once

#include <string>

#include "fuzz/support/fuzz_support.h"
#include "scene/region.h"

namespace fuzz
{

inline void check_region_cache(scene::region& Region)
{
    std::string written;
    Region.write_cache(written);
    scene::region again;
    KQ29_FUZZ_CHECK(again.read_cache(written, "written.sbt"));
    std::string rewritten;
    again.write_cache(rewritten);
    KQ29_FUZZ_CHECK(rewritten.size() == written.size());
    for (auto const& [slot, section] : Region.made_sections())
    {
        section->create_geometry();
    }
}

} // namespace fuzz
