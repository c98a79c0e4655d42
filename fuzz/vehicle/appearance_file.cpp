// The appearance file reader: the input up to its first NUL byte is the vehicle type's "dynamic/f/t.mmd", the next
// piece "dynamic/f/part.txt" for it to include. The model files it may name are there, empty, and read by a reader
// that builds a fixed model with every kind of moving part, so the model cache serves models without the model
// formats. Each input loads a vehicle made afresh, then changes its load.
#include <memory>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "model/model3d.h"
#include "model/model_hooks.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/model_tree.h"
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
                               "dynamic/f/t_wood.t3d"});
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
        vehicle.LoadMmd("t", "none");
        physics.LoadType = "wood";
        physics.LoadTypeChanged = true;
        vehicle.UpdateLoadModel();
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
