// A vehicle's ".mmd" file as the cab reads it: the input is the file, read for the cab sounds and then for the cab
// definition of each occupied cab of a vehicle in the scratch folder, whose sound files are short waves and whose
// cab models ("cab.t3d", "cab2.t3d") are read by a reader that builds a fixed small cab model in code.
#include <memory>
#include <string>

#include "cab/driver_cab.h"
#include "core/globals.h"
#include "core/utilities.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "model/model3d.h"
#include "model/model_hooks.h"
#include "tests/support/model_tree.h"
#include "fuzz/cab/cab_fuzz.h"
#include "fuzz/support/fuzz_support.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

// A cab with a lever, a lamp with both variants, a counter with digits and the clock's hands.
void build_cab(TModel3d& Model, std::string const&, bool)
{
    auto& root = add_model_node(Model, nullptr, "cab");
    for (char const* name : {"mainctrl", "scndctrl", "lamp_on", "lamp_off", "clockshand", "clockmhand", "clockhhand",
                             "battery", "brakectrl"})
    {
        add_model_node(Model, &root, name, {0.f, 1.f, 0.5f});
    }
    auto& counter = add_model_node(Model, &root, "counter");
    add_model_node(Model, &counter, "0a");
    add_model_node(Model, &counter, "1b");
}

void prepare()
{
    static bool const ready = []
    {
        fuzz::prepare_cab({"a.wav", "b.wav", "rainsound_default.wav"});
        model_hooks::set_file_reader(".t3d", build_cab);
        model_hooks::set_file_reader(".e3d", build_cab);
        fuzz::write_files("", {"cab.t3d", "cab2.t3d"});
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
    fuzz::write_files(fuzz::text(Data, Size), {"ep.mmd"});
    TDynamicObject vehicle;
    vehicle.Name = "v1";
    vehicle.Physics = std::make_unique<TVehicleParameters>(0.0, "ep", "v1", 0);
    vehicle.Physics->TypeName = "ep";
    vehicle.Physics->Vmax = Size % 3 == 0 ? -1.0 : 120.0;
    TModel3d main_model;
    build_cab(main_model, "", true);
    vehicle.MainModel = &main_model;
    TDriverCab cab;
    cab.SetVehicle(&vehicle);
    KQ29_FUZZ_CHECK(cab.LoadCabSounds("ep.mmd"));
    KQ29_FUZZ_CHECK(Global.current_asset_path.empty());
    for (auto const& saved : cab.SoundOffsets)
    {
        KQ29_FUZZ_CHECK(saved.slot != cab_sound::brakesound && cab.Sounds[saved.slot].has_value());
    }
    for (int const occupied : {1, -1, 0})
    {
        vehicle.Physics->CabOccupied = occupied;
        bool const loaded = cab.LoadCabDefinition(occupied, "ep.mmd");
        KQ29_FUZZ_CHECK(!loaded || cab.Loaded);
        KQ29_FUZZ_CHECK(Global.texture_path == "textures/");
        KQ29_FUZZ_CHECK(cab.Cab == (occupied == 1 ? 1 : occupied == -1 ? 2 : 0));
        for (auto& gauge : cab.Gauges)
        {
            gauge.UpdateFromBoundValue();
            gauge.Update(true);
        }
        for (auto& gauge : cab.Position().gauges)
        {
            gauge.UpdateFromBoundValue();
            gauge.Update(true);
        }
        for (auto& lamp : cab.Position().lamps)
        {
            lamp.Update(true);
        }
        // the screens read keep their names inside the data tree and refresh
        for (auto const& screen : cab.Screens())
        {
            KQ29_FUZZ_CHECK(inside_data_tree(screen.renderer));
            KQ29_FUZZ_CHECK(screen.render_target != nullptr && screen.touches != nullptr);
        }
        cab.RefreshScreens(1.0);
    }
    return 0;
}
