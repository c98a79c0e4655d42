// Scenery of the drawing tests: squares of two triangles with their texture coordinates, read through the
// scenery-text harness, and the fixture that draws them: a loaded scenario's flag, no post-processing, no shadow or
// environment map, the region emptied afterwards.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "scene/region.h"
#include "tests/renderer/opengl/frame_fixture.h"
#include "tests/support/scenery_text.h"

class scenery_frame_test : public frame_test
{
protected:
    void SetUp() override
    {
        frame_test::SetUp();
        simulation::is_ready = true;
        Global.gfx_skippipeline = true;
        Global.gfx_shadowmap_enabled = false;
        Global.gfx_envmap_enabled = false;
    }
    void TearDown() override
    {
        simulation::Region.reset();
        frame_test::TearDown();
    }
    static void read_scenery(std::string const& text)
    {
        auto const summary = scenery_text::read(text);
        ASSERT_EQ(summary.unknown_kinds, 0);
    }

    value_guard<bool> m_shadows{Global.gfx_shadowmap_enabled};
    value_guard<bool> m_envmap{Global.gfx_envmap_enabled};
};

namespace scenery_squares
{

// a square of two triangles facing +z (clockwise, the scenery's front faces), centred at (0, 0, z), with texture
// coordinates 0..1 from its lower left
inline std::string square_text(std::string const& name, std::string const& range, float z, float half,
                               std::string const& material)
{
    auto const corner = [&](float x, float y, float u, float v) {
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " 0 0 1 " + std::to_string(u) +
               " " + std::to_string(v);
    };
    return "node " + range + " " + name + " triangles " + material + "\n" + corner(-half, -half, 0, 0) + " end " +
           corner(-half, half, 0, 1) + " end " + corner(half, half, 1, 1) + " end " + corner(-half, -half, 0, 0) +
           " end " + corner(half, half, 1, 1) + " end " + corner(half, -half, 1, 0) + " endtri\n";
}

// a level square at the height, from z = near to z = far and x = -half to half, facing up and seen from both sides
inline std::string ground_text(std::string const& name, float height, float near, float far, float half,
                               std::string const& material)
{
    auto const corner = [&](float x, float z) {
        return std::to_string(x) + " " + std::to_string(height) + " " + std::to_string(z) + " 0 1 0 0 0";
    };
    auto const triangle = [&](float x0, float z0, float x1, float z1, float x2, float z2) {
        return corner(x0, z0) + " end " + corner(x1, z1) + " end " + corner(x2, z2) + " end ";
    };
    auto text = triangle(-half, near, -half, far, half, far) + triangle(-half, near, half, far, half, near) +
                triangle(-half, near, half, far, -half, far) + triangle(-half, near, half, near, half, far);
    // the last corner closes the list without an "end" of its own, which would swallow the node after it
    text.resize(text.size() - std::string("end ").size());
    return "node -1 0 " + name + " triangles " + material + "\n" + text + "endtri\n";
}

} // namespace scenery_squares
