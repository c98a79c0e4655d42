#include "simulation/system_memcells.h"

#include <memory>

#include "events/memcell.h"
#include "scene/region.h"
#include "scene/scene_node.h"

namespace simulation
{

void create_system_memcells()
{
    for (char const* name : {"__simulation.weather", "__simulation.time", "__simulation.date"})
    {
        scene::node_data data;
        // as the scenery line "node -1 0 <name> memcell" makes it
        data.range_max = -1.0;
        data.range_min = 0.0;
        data.name = name;
        data.type = "memcell";
        auto cell = std::make_unique<TMemCell>(data);
        auto* placed = cell.get();
        Memory.insert(std::move(cell), data.name);
        if (Region)
        {
            Region->insert(placed, *placed);
        }
    }
}

} // namespace simulation
