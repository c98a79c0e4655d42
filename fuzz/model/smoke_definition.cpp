// Smoke definition files: every input is written as the definition "data/fuzz.txt" and read by a new particle
// manager for a source of a scenery model at both fidelities; the sources then run a few frames with smoke on and
// off, near and far, and their particles are checked against the limit.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/globals.h"
#include "core/timer.h"
#include "fuzz/support/fuzz_support.h"
#include "model/anim_model.h"
#include "model/particles.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    static bool const ready = []()
    {
        fuzz::quiet_log();
        fuzz::scratch_folder();
        std::filesystem::create_directories("data");
        return true;
    }();
    (void)ready;
    {
        std::ofstream file("data/fuzz.txt", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<char const*>(Data), static_cast<std::streamsize>(Size));
    }
    TAnimModel owner{scene::node_data{}};
    owner.angles = glm::vec3(10.f, 45.f, -5.f);
    for (float const fidelity : {1.f, 2.f})
    {
        Global.gfx_smoke_fidelity = fidelity;
        particle_manager manager;
        if (!manager.insert_for_model("Fuzz", &owner, glm::dvec3(1.0, 2.0, 3.0)) ||
            !manager.insert("fuzz", glm::dvec3(0.0)))
        {
            continue;
        }
        for (int frame = 0; frame < 6; ++frame)
        {
            Global.gfx_smoke = frame != 3;
            Global.camera.position = glm::dvec3(frame == 4 ? 1.0e5 : 0.0, 0.0, 0.0);
            timer_set_delta_override(frame == 5 ? 0.0 : 0.25 * frame);
            timer_update(false);
            manager.update();
            for (auto const& source : manager.sources())
            {
                KQ29_FUZZ_CHECK(source.particles.size() <= source.max_particles);
            }
        }
        manager.detach(&owner);
    }
    Global.gfx_smoke = true;
    Global.gfx_smoke_fidelity = 1.f;
    Global.camera.position = glm::dvec3(0.0);
    timer_set_delta_override(-1.0);
    timer_reset();
    return 0;
}
