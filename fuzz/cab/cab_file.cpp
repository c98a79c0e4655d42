// A vehicle's ".mmd" file as the cab reads it: the input is the file, read for the cab sounds of a vehicle in the
// scratch folder whose sound files are short waves.
#include <memory>
#include <string>

#include "cab/driver_cab.h"
#include "core/globals.h"
#include "fuzz/cab/cab_fuzz.h"
#include "fuzz/support/fuzz_support.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

void prepare()
{
    static bool const ready = []
    {
        fuzz::prepare_cab({"a.wav", "b.wav", "rainsound_default.wav"});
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
    TDriverCab cab;
    cab.SetVehicle(&vehicle);
    KQ29_FUZZ_CHECK(cab.LoadCabSounds("ep.mmd"));
    KQ29_FUZZ_CHECK(Global.current_asset_path.empty());
    for (auto const& saved : cab.SoundOffsets)
    {
        KQ29_FUZZ_CHECK(saved.slot != cab_sound::brakesound && cab.Sounds[saved.slot].has_value());
    }
    return 0;
}
