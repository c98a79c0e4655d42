// The appearance file reader: the input up to its first NUL byte is the vehicle type's "dynamic/f/t.mmd", the next
// piece "dynamic/f/part.txt" for it to include. The model files it may name are there, empty, and read by a reader
// that builds a fixed model with every kind of moving part, so the model cache serves models without the model
// formats; the sound files are small waves, decoded by a fake audio renderer, and a few textures stand in the
// vehicle's folder. Each input loads a powered rail vehicle made afresh with a skin, changes its load and gives it a
// destination.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/globals.h"
#include "core/utilities.h"
#include "fuzz/support/fuzz_support.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "model/model3d.h"
#include "model/model_hooks.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/fake_audio.h"
#include "tests/support/model_tree.h"
#include "tests/support/wave_file.h"
#include "vehicle/dynamic_object.h"

namespace
{

// Wheels, doors, steps, mirrors on both sides, a wiper, a pendulum, two pantographs (the second with a scaled
// head) and two levers.
void build_model(TModel3d& Model, std::string const&, bool)
{
    auto& root = add_model_node(Model, nullptr, "body", glm::vec3(0.f));
    for (char const* name : {"wheel1", "wheel2", "door1", "step1", "wiper1_p1", "wiper1_p2", "wiper1_p3", "pend1",
                             "pend4", "lever", "handle", "pe1", "pg1", "ph1", "sl1", "sl2"})
    {
        add_model_node(Model, &root, name, glm::vec3(0.f, 1.f, 0.f));
    }
    add_model_node(Model, &root, "mirror1", {1.f, 2.f, 0.5f});
    add_model_node(Model, &root, "mirror2", {1.f, 2.f, -0.5f});
    add_pantograph_arms(Model, root, "pd1", {0.4f, 3.2f, 4.f}, {0.f, 1.2f, -0.5f}, {0.f, -1.5f, 0.3f}, 0.2f);
    add_pantograph_arms(Model, root, "pd2", {0.f, 0.f, -4.f}, {0.f, 1.f, 0.f}, {0.f, 1.f, 1.f}, 0.f, {1.5f, 1.f, 1.f});
}

void prepare()
{
    static bool const ready = []
    {
        fuzz::quiet_log();
        fuzz::scratch_folder();
        model_hooks::set_file_reader(".t3d", build_model);
        model_hooks::set_file_reader(".e3d", build_model);
        fuzz::write_files("", {"dynamic/f/body.t3d", "dynamic/f/inside.t3d", "dynamic/f/a1.t3d", "dynamic/f/coal.t3d",
                               "dynamic/f/t_wood.t3d", "dynamic/f/red,1.dds", "dynamic/f/red,2.png",
                               "dynamic/f/nowhere.dds", "dynamic/f/hel@t.tga"});
        static fake_audio_renderer audio;
        std::string const wave = pcm_wave_file({0, 200, -200, 0}, 8000);
        for (char const* name : {"dynamic/f/a.wav", "dynamic/f/b.wav", "dynamic/f/c.wav", "sounds/curve.wav",
                                 "sounds/couplerattach_default.wav"})
        {
            auto const path = fuzz::scratch_folder() / name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary | std::ios::trunc) << wave;
        }
        // one renderer for the run: the cached models keep what their set-up gave them
        current_renderer = std::make_unique<null_renderer>();
        return true;
    }();
    (void)ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    prepare();
    fuzz::write_files(fuzz::text(Data, Size), {"dynamic/f/t.mmd", "dynamic/f/part.txt"});
    {
        TDynamicObject vehicle;
        vehicle.Name = "v1";
        vehicle.AssetFolder = "dynamic/f/";
        vehicle.Physics = std::make_unique<TVehicleParameters>(0.0, "t", "v1", 0);
        auto& physics = *vehicle.Physics;
        physics.H = 4.5;
        physics.D = 1.25f;
        physics.Axle = "1B1";
        physics.LoadAccepted = {{"coal", 0.f}, {"wood", 0.f}};
        physics.LoadType = "coal";
        physics.PWR = 1000.0;
        physics.nmax = 20.0;
        physics.Vmax = 120.0;
        physics.L = 20.0;
        physics.MotorBlowers[0].Speed = -2.f;
        vehicle.LoadMmd("t", "red");
        physics.LoadType = "wood";
        physics.LoadTypeChanged = true;
        vehicle.UpdateLoadModel();
        KQ29_FUZZ_CHECK(Global.texture_path == "textures/");
        KQ29_FUZZ_CHECK(Global.current_asset_path.empty());
        for (auto const& end : vehicle.CouplerSounds)
        {
            for (auto const& sound : end)
            {
                KQ29_FUZZ_CHECK(sound.offset().y == 1.f && std::abs(sound.offset().z) == 10.f);
            }
        }
        KQ29_FUZZ_CHECK(std::is_sorted(vehicle.ClatterPoints.begin(), vehicle.ClatterPoints.end(),
                                       [](auto const& A, auto const& B) { return A.offset < B.offset; }));
        // a script never leaves the data tree
        KQ29_FUZZ_CHECK(inside_data_tree(vehicle.DestinationSign.script));
        vehicle.DestinationSign.SignSubModel = vehicle.MainModel != nullptr ? vehicle.MainModel->root : nullptr;
        vehicle.DestinationSignTextureName("Hel", "hel-sign");
        vehicle.DestinationSignTextureName("none", "none");
        KQ29_FUZZ_CHECK(Global.texture_path == "textures/");
        KQ29_FUZZ_CHECK(vehicle.AnimationTotal == static_cast<int>(vehicle.Animations.size()));
        for (auto const& animation : vehicle.Animations)
        {
            KQ29_FUZZ_CHECK(animation.FirstSlot + animation.SlotCount() <=
                            static_cast<int>(vehicle.AnimationSlots.size()));
        }
    }
    return 0;
}
