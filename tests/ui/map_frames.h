// Whole frames of the map window under the OpenGL 3.3 renderer: the renderer started with the content tree's
// shaders and textures in the scratch folder, then the user-interface library, and a scenery read by the scenario
// loader; the settings the two touch given back afterwards.
#pragma once

#include "tests/ui/ui_frame.h"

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
        fs::create_directory("shaders");
        for (auto const& entry : fs::directory_iterator(content / "shaders"))
        {
            fs::create_symlink(entry.path(), fs::path("shaders") / entry.path().filename());
        }
        fs::create_directories("textures");
        fs::create_directory_symlink(content / "textures" / "fx", "textures/fx");
        fs::create_symlink(content / "textures" / "invalid.mat", "textures/invalid.mat");
        fs::create_symlink(content / "textures" / "map_icons.png", "textures/map_icons.png");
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
