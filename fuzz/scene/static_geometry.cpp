// The triangle and line nodes of the scenery text over arbitrary text, read through the scenery-text reader with
// their placement in the region. After each reading the region's static geometry must write into a cache that reads
// back whole and writes again to as many bytes, and every section builds its render chunks.
#include <memory>

#include "fuzz/scene/region_fuzz.h"
#include "tests/scene/material_renderer.h"
#include "tests/scene/static_geometry_kinds.h"
#include "tests/support/scenery_text_fuzz.h"

namespace
{

// A fresh renderer for each input, so that materials and geometry do not pile up; one material has a texture that
// clamps and is translucent.
void fresh_renderer()
{
    auto renderer = std::make_unique<material_renderer>();
    renderer->define_texture("fence@alpha", "fence@alpha", "st", true);
    current_renderer = std::move(renderer);
}

bool const renderer_ready = (fresh_renderer(), true);

void check_region(scene::scratch_data&)
{
    fuzz::check_region_cache(*simulation::Region);
}

// after the post-load steps of the other kinds
scenery_text::post_load_step const region_checked{1000, &check_region};
scenery_text::after_input const renderer_renewed{&fresh_renderer};

} // namespace
