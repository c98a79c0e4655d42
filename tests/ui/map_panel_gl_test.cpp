// The map window drawn by the OpenGL 3.3 renderer in whole frames: a scenery read by the scenario loader (a track, a
// switch, a signal and a track with a vehicle on it), the map texture read back after a frame.

#include "tests/ui/map_frames.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "scene/region.h"
#include "track/track.h"
#include "ui/map_objects.h"
#include "ui/map_panel.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

class map_frames : public map_gl_frames
{
protected:
    using rgb = std::array<int, 3>;

    // The 5 x 5 texels of the map texture about the map position (-1..1, vertical up) of an image of Size pixels.
    static std::vector<rgb> map_texels(ui::map_panel const& Map, glm::vec2 Position, glm::vec2 Size)
    {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               Map.map_texture()->native_handle(), 0);
        std::array<unsigned char, 5 * 5 * 4> rgba{};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(static_cast<GLint>((Position.x * 0.5f + 0.5f) * Size.x) - 2,
                     static_cast<GLint>((Position.y * 0.5f + 0.5f) * Size.y) - 2, 5, 5, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        std::vector<rgb> texels;
        for (std::size_t texel = 0; texel < 25; ++texel)
        {
            texels.push_back({rgba[texel * 4], rgba[texel * 4 + 1], rgba[texel * 4 + 2]});
        }
        return texels;
    }
    // A line of the colour crosses the texels: one of them holds the colour at half coverage or more over the black
    // background (a multisampled line shares its texels with the background).
    static bool shows(std::vector<rgb> const& Texels, rgb const& Colour)
    {
        int const brightest = std::max({Colour[0], Colour[1], Colour[2]});
        return std::any_of(Texels.begin(), Texels.end(),
                           [&](rgb const& Texel)
                           {
                               float const coverage =
                                   static_cast<float>(std::max({Texel[0], Texel[1], Texel[2]})) / brightest;
                               for (std::size_t channel = 0; channel < 3; ++channel)
                               {
                                   if (std::abs(Texel[channel] - coverage * Colour[channel]) > 3.f)
                                   {
                                       return false;
                                   }
                               }
                               return coverage >= 0.45f;
                           });
    }
};

// Tracks along z: a plain one at x = 0, a switch at x = 100 whose branch 0 runs straight, one at x = -100 that will
// hold a vehicle, and a signal off the tracks at x = 200.
std::string const scenery =
    "node -1 0 plain track normal 200 1.435 0.15 -1 20 0 flat unvis 0 0 -100 0  0 0 0  0 0 0  0 0 100 0  0 "
    "endtrack\n"
    "node -1 0 occupied track normal 200 1.435 0.15 -1 20 0 flat unvis -100 0 -100 0  0 0 0  0 0 0  -100 0 100 0  0 "
    "endtrack\n"
    "node -1 0 points track switch 100 1.435 0.15 25 20 0 flat unvis 100 0 -50 0  0 0 0  0 0 0  100 0 50 0 0  "
    "100 0 -50 0  0 0 10  0 0 -10  130 0 50 0 300 endtrack\n"
    "event points+ multiple 0 none endevent\nevent points- multiple 0 none endevent\n"
    "node -1 0 s_sem_mem memcell 200 0 0 x 0 0 none endmemcell\n";

class map_pixels : public map_frames, public ::testing::WithParamInterface<int>
{
};

TEST_P(map_pixels, the_map_texture_shows_tracks_switches_occupied_tracks_and_icons)
{
    Global.multisampling = GetParam();
    start_modern();
    read_scenery(scenery);
    // a vehicle on the track at x = -100
    auto vehicle = std::make_unique<TDynamicObject>();
    vehicle->Name = "train";
    vehicle->Position = {-100.0, 0.0, 0.0};
    auto* occupied = simulation::path_table.find("occupied");
    ASSERT_NE(occupied, nullptr);
    occupied->occupants.push_back(vehicle.get());
    simulation::Vehicles.insert(std::move(vehicle));

    ui::map_panel map("Map", true);
    ASSERT_TRUE(map.ready());
    map.zoom = 1.f / 400.f; // 800 m across a square image
    map_layer layer(map);
    frames(layer, 3);
    EXPECT_FALSE(map.section_lines().empty());
    EXPECT_FALSE(map.lists().switches.empty());
    EXPECT_FALSE(map.lists().tracks.occupied.empty());
    glm::vec2 const size = map.last_size();
    ASSERT_GT(size.x, 100.f);
    ASSERT_GT(size.y, 100.f);
    auto const texels_at = [&](glm::vec3 const& Point)
    { return map_texels(map, on_map(map.last_projection(), Point), size); };

    EXPECT_TRUE(shows(texels_at({0.f, 0.f, 20.f}), rgb{128, 128, 128})) << "grey along the plain track";
    auto const beside = texels_at({50.f, 0.f, 20.f});
    EXPECT_TRUE(std::all_of(beside.begin(), beside.end(), [](rgb const& Texel) { return Texel == rgb{0, 0, 0}; }))
        << "black beside it";
    EXPECT_TRUE(shows(texels_at({-100.f, 0.f, 20.f}), rgb{255, 0, 0})) << "red on the occupied track";
    EXPECT_FALSE(shows(texels_at({-100.f, 0.f, 20.f}), rgb{128, 128, 128})) << "drawn over its grey";
    EXPECT_TRUE(shows(texels_at({100.f, 0.f, 30.f}), rgb{0, 255, 0})) << "green on the switch's current branch";
    EXPECT_TRUE(shows(texels_at({126.f, 0.f, 45.f}), rgb{128, 128, 128})) << "the other branch grey";
    auto const icon = texels_at({200.f, 0.f, 0.f});
    EXPECT_TRUE(std::all_of(icon.begin(), icon.end(), [](rgb const& Texel) { return Texel != rgb{0, 0, 0}; }))
        << "the signal's icon";
}

INSTANTIATE_TEST_SUITE_P(multisampling, map_pixels, ::testing::Values(0, 2));

} // namespace
