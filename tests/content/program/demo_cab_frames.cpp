// Draws the player's cab of a scenario with the advanced renderer, offscreen on Vulkan's software rasteriser with the
// validation layers on, in the working folder (the tests give it a scratch copy of content/): the scenario loaded
// into the renderer, the driving mode entered and stepped until the camera sits in the cab, then the cab drawn at
// each time of day asked for on the first of January. Of each time it prints what the frame shows of the cab's walls
// (the pixels of the cab model's sub-model "cab", found by its colour in the G-buffer):
//   frame <hh:mm> walls <pixels> exact <pixels of them whose G-buffer colour is the sub-model's own>
//       energy <high-frequency energy of the shown brightness, 0..255, inside the walls' flat faces>
//       uneven <the share of those pixels more than 3 steps from their neighbours' mean>
//       wall <mean linear luminance of the walls in the lit image> sky <mean linear luminance of the sky in it>
// Validation messages go to the log as the program's do.
//     demo_cab_frames <scenario> <vehicle> <hh:mm>...
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "application/command_queue.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "model/model3d.h"
#include "renderer/d3d12/gbuffer.h"
#include "renderer/d3d12/gbuffer_blit_pass.h"
#include "renderer/d3d12/install.h"
#include "renderer/d3d12/renderer.h"
#include "simulation/install.h"
#include "simulation/simulation_state.h"
#include "simulation/world_environment.h"
#include "tests/content/program/scenario_load.h"
#include "tests/renderer/d3d12/flatness.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "ui/driver_mode.h"
#include "ui/install.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/install.h"
#include "vehicle/vehicle_table.h"

namespace
{

constexpr int width = 320;
constexpr int height = 180;

// One step of the main loop in the driving mode.
void step(ui::driver_mode& Mode)
{
    auto& mailbox = command_mailbox_instance();
    mailbox.push_batch(mailbox.take_pending());
    Mode.update();
}

struct frame_facts
{
    std::size_t walls = 0;
    std::size_t exact = 0;
    double energy = 0.0;
    double uneven = 0.0; // the share of those pixels that stand out from their neighbours by more than 3 steps
    double wall = 0.0;
    double sky = 0.0;
};

frame_facts look_at_frame(NvRenderer& Renderer, glm::vec3 const& Colour)
{
    auto& device = *Renderer.GetBackend()->GetDevice();
    auto* const backend = Renderer.GetBackend();
    device.wait_for_idle();
    auto const shown = vulkan_test::read_back(device, backend->GetBackBuffer(backend->GetCurrentBackBufferIndex()));
    auto const diffuse = vulkan_test::read_back(device, Renderer.GetGbuffer()->GetDiffuse());
    auto const normals = vulkan_test::read_back(device, Renderer.GetGbuffer()->GetNormal());
    auto const depth = vulkan_test::read_back(device, Renderer.GetGbufferBlit()->GetSceneDepth());
    auto const lit = vulkan_test::read_back(device, Renderer.GetGbufferBlit()->GetLitScene());
    auto const index = [](int X, int Y) { return static_cast<std::size_t>(Y) * width + static_cast<std::size_t>(X); };
    // 10:10:10:2, the colour the material wrote; a wall pixel is one within a few steps of the sub-model's colour
    auto const stored = [&](int X, int Y)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, diffuse.data() + index(X, Y) * 4, 4);
        return glm::vec3(word & 1023u, (word >> 10) & 1023u, (word >> 20) & 1023u) / 1023.f;
    };
    auto const distance = [&](int X, int Y) { return glm::length(stored(X, Y) - Colour); };
    auto const on_wall = [&](int X, int Y) { return distance(X, Y) < 0.03f; };
    // inside one flat face of the walls: the same normal as the four neighbours
    auto const normal = [&](int X, int Y)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, normals.data() + index(X, Y) * 4, 4);
        return word;
    };
    auto const inside_face = [&](int X, int Y)
    {
        return X > 0 && Y > 0 && X + 1 < width && Y + 1 < height && on_wall(X, Y) && normal(X, Y) == normal(X - 1, Y) &&
               normal(X, Y) == normal(X + 1, Y) && normal(X, Y) == normal(X, Y - 1) && normal(X, Y) == normal(X, Y + 1);
    };
    auto const luminance = [&](std::size_t At)
    {
        std::uint16_t halves[4];
        std::memcpy(halves, lit.data() + At * 8, 8);
        return 0.2126 * vulkan_test::half_to_float(halves[0]) + 0.7152 * vulkan_test::half_to_float(halves[1]) + 0.0722 * vulkan_test::half_to_float(halves[2]);
    };
    frame_facts facts;
    std::size_t sky_pixels = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            float depth_value = 0.f;
            std::memcpy(&depth_value, depth.data() + index(x, y) * 4, 4);
            if (depth_value <= 0.f)
            {
                facts.sky += luminance(index(x, y));
                ++sky_pixels;
            }
            else if (on_wall(x, y))
            {
                ++facts.walls;
                facts.exact += distance(x, y) < 1.5f / 1023.f ? 1 : 0;
                facts.wall += luminance(index(x, y));
            }
        }
    }
    facts.wall /= std::max<std::size_t>(facts.walls, 1);
    facts.sky /= std::max<std::size_t>(sky_pixels, 1);
    auto const even = flatness::high_frequency_energy(width, height, inside_face,
                                                      [&](int X, int Y)
                                                      {
                                                          auto const* texel = shown.data() + index(X, Y) * 4;
                                                          return (texel[0] + texel[1] + texel[2]) / 3.0;
                                                      });
    facts.energy = even.value;
    facts.uneven = even.pixels > 0 ? static_cast<double>(even.uneven) / static_cast<double>(even.pixels) : 1.0;
    return facts;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: %s <scenario> <vehicle> <hh:mm>...\n", argv[0]);
        return 2;
    }
    vulkan_test::software_driver const lavapipe;
    Global.debuglog = 1;
    Global.gfx_gldebug = true;
    Global.soundenabled = false;
    Global.python_enabled = false;
    Global.width = width;
    Global.height = height;
    Global.sceneryfile = argv[1];
    Global.humanctrlvehicle = argv[2];
    log_service_start();
    vehicle::install();
    simulation::install();
    ui::install();
    renderer_d3d12::install();
    current_renderer = std::make_unique<NvRenderer>(NvRenderer::device_kind::direct3d12);
    auto& renderer = static_cast<NvRenderer&>(*current_renderer);
    if (!renderer.init(nullptr))
    {
        std::fprintf(stderr, "the advanced renderer did not start\n");
        log_service_drain();
        return 1;
    }
    if (!read_scenario())
    {
        return 1;
    }
    timer_set_delta_override(0.02);
    timer_update(false);
    auto mode = std::make_unique<ui::driver_mode>();
    mode->init();
    mode->enter();
    for (int n = 0; n < 100 && !(simulation::is_ready && simulation::PlayerTrain != nullptr); ++n)
    {
        step(*mode);
    }
    auto const* const vehicle = simulation::PlayerTrain != nullptr ? simulation::PlayerTrain->Vehicle : nullptr;
    TSubModel const* const walls =
        vehicle != nullptr && vehicle->CabModel != nullptr ? vehicle->CabModel->FindSubModel("cab") : nullptr;
    if (walls == nullptr)
    {
        std::fprintf(stderr, "no cab with walls entered\n");
        log_service_drain();
        return 1;
    }
    glm::vec3 const colour(walls->diffuse);
    for (int i = 3; i < argc; ++i)
    {
        int hours = 0;
        int minutes = 0;
        if (std::sscanf(argv[i], "%d:%d", &hours, &minutes) != 2)
        {
            std::fprintf(stderr, "not a time of day: %s\n", argv[i]);
            return 2;
        }
        scenario_clock_instance().set_day_and_minute(1, hours * 60 + minutes);
        // the gathering frame, the one with the environment's faces, then the jitter's phases into the history
        for (int frame = 0; frame < 12; ++frame)
        {
            step(*mode);
            renderer.render();
            if (frame + 1 < 12)
            {
                renderer.swap_buffers();
            }
        }
        auto const facts = look_at_frame(renderer, colour);
        renderer.swap_buffers();
        std::printf("frame %s walls %zu exact %zu energy %.3f uneven %.4f wall %.6f sky %.6f\n", argv[i], facts.walls,
                    facts.exact, facts.energy, facts.uneven, facts.wall, facts.sky);
    }
    std::fflush(stdout);
    mode.reset();
    simulation::Trains.clear();
    current_renderer.reset();
    log_service_drain();
    return 0;
}
