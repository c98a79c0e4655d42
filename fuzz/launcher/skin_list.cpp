// The lines of a "textures.txt" through the vehicle catalogue. Every skin's owner is the vehicle type that lists
// it, every vehicle of a texture group is in the catalogue, and every picture path is empty or one below
// "textures/mini/" that stays in the data tree.
#include "core/utilities.h"
#include "fuzz/support/fuzz_support.h"
#include "launcher/vehicle_scanner.h"

#include <sstream>

namespace
{

bool good_picture(std::string const& path)
{
    return path.empty() || (starts_with(path, "textures/mini/") && inside_data_tree(path));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    ui::vehicle_scanner catalogue;
    catalogue.current_folder = "road1/loco1";
    std::istringstream input{std::string(fuzz::text(Data, Size))};
    catalogue.read_skin_list(input);
    for (auto const& [path, vehicle] : catalogue.vehicles)
    {
        KQ29_FUZZ_CHECK(vehicle->path == path);
        KQ29_FUZZ_CHECK(vehicle->type < ui::vehicle_type::count);
        for (auto const& skin : vehicle->skins)
        {
            KQ29_FUZZ_CHECK(skin->owner.lock() == vehicle);
            KQ29_FUZZ_CHECK(good_picture(skin->thumbnail.texture_path));
        }
    }
    for (auto const& [group, members] : catalogue.texture_groups)
    {
        for (auto const& vehicle : members)
        {
            KQ29_FUZZ_CHECK(catalogue.vehicles.at(vehicle->path) == vehicle);
        }
    }
    for (auto const& [code, icon] : catalogue.type_icons)
    {
        KQ29_FUZZ_CHECK(code < ui::vehicle_type::count && good_picture(icon));
    }
    for (auto const& [group, picture] : catalogue.group_thumbnails)
    {
        KQ29_FUZZ_CHECK(good_picture(picture.texture_path));
    }
    return 0;
}
