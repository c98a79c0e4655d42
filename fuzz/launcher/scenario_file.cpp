// A scenario file through both passes of the scenario catalogue: the input, cut at its first NUL byte, gives
// "scenery/main.scn" and the file "scenery/part.inc" it may include. The vehicles are resolved against a small
// fixed vehicle catalogue. Every skin found belongs to the vehicle type found with it, and a picture path stays in
// the data tree.
#include "core/utilities.h"
#include "fuzz/support/fuzz_support.h"
#include "launcher/scenery_scanner.h"

namespace
{

ui::vehicle_scanner& vehicles()
{
    static ui::vehicle_scanner catalogue;
    if (catalogue.vehicles.empty())
    {
        catalogue.current_folder = "road1/loco1";
        catalogue.parse_line("Blue.dds=Loco1,g,");
        catalogue.parse_line("red=Loco1,g, // x,n,i,d,1.2.2000,c,t,p");
    }
    return catalogue;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    fuzz::write_files(fuzz::text(Data, Size), {"scenery/main.scn", "scenery/part.inc"});
    ui::scenery_scanner scenarios(vehicles());
    scenarios.add_scenery("main.scn");
    KQ29_FUZZ_CHECK(scenarios.scenarios.size() == 1);
    ui::scenery_desc const& scenario = scenarios.scenarios.front();
    KQ29_FUZZ_CHECK(scenario.image_path.empty() || inside_data_tree(scenario.image_path));
    for (ui::trainset_desc const& trainset : scenario.trainsets)
    {
        for (ui::dynamic_desc const& vehicle : trainset.vehicles)
        {
            KQ29_FUZZ_CHECK(vehicle.skin == nullptr || vehicle.skin->owner.lock() == vehicle.vehicle);
        }
    }
    return 0;
}
