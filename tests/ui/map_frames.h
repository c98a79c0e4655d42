// Whole frames of the map window under the OpenGL 3.3 renderer: the renderer started with the content tree's
// shaders and textures in the scratch folder, then the user-interface library, and a scenery read by the scenario
// loader; the settings the two touch given back afterwards.
#pragma once

#include "tests/ui/ui_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "application/command_queue.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "tests/simulation/scenery_fixture.h"
#include "tests/support/files.h"
#include "tests/support/saved_value.h"
#include "ui/map_objects.h"
#include "ui/map_panel.h"
#include "vehicle/vehicle_table.h"

// Every record posted since the last call, in posting order, whoever it is for.
inline std::vector<queued_command> take_posted_commands()
{
    std::vector<queued_command> records;
    for (auto& [recipient, queue] : command_mailbox_instance().take_pending())
    {
        records.insert(records.end(), queue.begin(), queue.end());
    }
    return records;
}

namespace map_test
{

using rgb = std::array<int, 3>;

// The 5 x 5 texels of the map texture about the map position (-1..1, vertical up) of an image of Size pixels.
inline std::vector<rgb> map_texels(ui::map_panel const& Map, glm::vec2 Position, glm::vec2 Size)
{
    // The map was drawn into its texture through the map's own framebuffer. Read at once through another one, Mesa's
    // llvmpipe now and then hands back tiles its threads have not finished (about one run in a hundred with a dozen
    // programs drawing on the display): the last passes missing below a tile row. The read waits for the drawing.
    glFinish();
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Map.map_texture()->native_handle(),
                           0);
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

// The texels about a world point in the map's last frame.
inline std::vector<rgb> map_texels_at(ui::map_panel const& Map, glm::vec3 const& Point)
{
    glm::vec4 const placed = Map.last_projection() * glm::vec4(Point, 1.f);
    return map_texels(Map, {placed.x, placed.z}, Map.last_size());
}

// A line of the colour crosses the texels: one of them holds the colour at half coverage or more over the black
// background (a multisampled line shares its texels with the background).
inline bool shows(std::vector<rgb> const& Texels, rgb const& Colour)
{
    int const brightest = std::max({Colour[0], Colour[1], Colour[2]});
    return std::any_of(
        Texels.begin(), Texels.end(),
        [&](rgb const& Texel)
        {
            float const coverage = static_cast<float>(std::max({Texel[0], Texel[1], Texel[2]})) / brightest;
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

} // namespace map_test

// A layer that shows only the map.
class map_layer : public ui_layer
{
public:
    explicit map_layer(ui::map_panel& Map) { panels = {&Map}; }
};

class map_gl_frames : public ui_frames
{
protected:
    ~map_gl_frames() override
    {
        map::objects.clear();
        map::objects_changed = true;
        simulation::Vehicles.clear();
        simulation::release_scenario();
    }

    void start_modern()
    {
        namespace fs = std::filesystem;
        copy_fonts({"dejavusans.ttf", "dejavusansmono.ttf"});
        fs::path const content = fs::path(KQ29_SOURCE_DIR) / "content";
        // shaders and textures are copied: a file found through a link that leads out of the data tree is refused
        fs::copy(content / "shaders", "shaders", fs::copy_options::recursive);
        fs::create_directories("textures");
        fs::copy(content / "textures" / "fx", "textures/fx", fs::copy_options::recursive);
        fs::copy_file(content / "textures" / "invalid.mat", "textures/invalid.mat");
        fs::copy_file(content / "textures" / "map_icons.png", "textures/map_icons.png");
        Global.framebuffer_size = {width, height};
        start_on(std::make_unique<opengl33_renderer>());
    }

    // Reads the scenario text as the loader does.
    static void read_scenery(std::string const& Text)
    {
        Global.scenery_path = "scenery/";
        Global.file_binary_terrain = false;
        std::filesystem::create_directories("scenery");
        write_file("scenery/map.scn", Text);
        auto state = simulation::Serializer.deserialize_begin("map.scn");
        while (simulation::Serializer.deserialize_continue(state))
        {
        }
    }

    // The map position of a world point in the map's last projection.
    static glm::vec2 on_map(glm::mat4 const& Projection, glm::vec3 const& Point)
    {
        glm::vec4 const placed = Projection * glm::vec4(Point, 1.f);
        return {placed.x, placed.z};
    }

    reader_settings_guard reader_settings;
    saved_value<std::array<int, 2>> framebuffer_size{Global.framebuffer_size};
    saved_value<int> multisampling{Global.multisampling};
    saved_value<bool> manual{Global.map_manualswitchcontrol, true};
};
