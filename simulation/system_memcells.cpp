/*
 * Keeps three named memory cells in step with the global settings. One function makes the cells
 * during a load; the other looks them up, takes over changes to the weather cell, writes the
 * settings into the cells and records what they then hold. That record lets the next call tell a
 * script's write from its own, so the order must stay.
 */
#include "simulation/system_memcells.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "core/globals.h"
#include "core/scenario_clock.h"
#include "events/memcell.h"
#include "scene/region.h"
#include "scene/scene_node.h"
#include "simulation/world_environment.h"

namespace simulation
{

namespace
{

constexpr std::array<char const*, 3> cell_names{"__simulation.weather", "__simulation.time", "__simulation.date"};

// What a cell held at the end of the last frame.
struct cell_values
{
    std::string text;
    double value_1{0.0};
    double value_2{0.0};
};

std::array<cell_values, 3> snapshots;

cell_values values_of(TMemCell const& Cell)
{
    return {Cell.Text(), Cell.Value1(), Cell.Value2()};
}

// What a script wrote into the weather cell since the last frame goes to the settings.
void take_weather_from(TMemCell const& Weather, cell_values const& Before)
{
    // Compared with the snapshot, not with the setting, so an overcast changed elsewhere is not
    // undone by the older number in the cell. A written 3.0 becomes 2.0.
    if (Weather.Value1() != Before.value_1)
    {
        Global.overcast = static_cast<float>(std::clamp(Weather.Value1(), 0.0, 2.0));
        Environment.update_weather_keyword();
    }
    if (Weather.Value2() != Before.value_2)
    {
        Global.fog_end = static_cast<float>(std::clamp(Weather.Value2(), 10.0, 25000.0));
    }
}

} // namespace

void create_system_memcells()
{
    for (char const* name : cell_names)
    {
        scene::node_data data;
        // as the scenery line "node -1 0 <name> memcell" makes it
        data.range_max = -1.0;
        data.range_min = 0.0;
        data.name = name;
        data.type = "memcell";
        auto cell = std::make_unique<TMemCell>(data);
        cell->exportable(false);
        // Taken before the move empties the unique_ptr; the table owns the cell.
        auto* placed = cell.get();
        Memory.insert(std::move(cell), data.name);
        if (Region)
        {
            Region->insert(placed, *placed);
        }
    }
}

void refresh_system_memcells()
{
    std::array<TMemCell*, 3> cells{};
    for (std::size_t index = 0; index < cells.size(); ++index)
    {
        // Looked up on each call, since a new load clears the table and a kept pointer would
        // dangle.
        cells[index] = Memory.find(cell_names[index]);
    }
    if (is_ready)
    {
        if (cells[0] != nullptr)
        {
            take_weather_from(*cells[0], snapshots[0]);
        }
    }
    else
    {
        // Before the start nothing is taken over: the cells are simply overwritten below.
        snapshots = {};
    }
    auto const& clock = scenario_clock_instance();
    std::uint32_t const text_and_numbers = mask_text | mask_value_1 | mask_value_2;
    if (cells[0] != nullptr)
    {
        cells[0]->UpdateValues(Global.weather, Global.overcast, Global.fog_end, text_and_numbers);
    }
    if (cells[1] != nullptr)
    {
        cells[1]->UpdateValues(Global.daylight_keyword, clock.hour, clock.minute, text_and_numbers);
    }
    if (cells[2] != nullptr)
    {
        cells[2]->UpdateValues(Global.season, clock.year_day, 0.0, mask_text | mask_value_1);
    }
    for (std::size_t index = 0; index < cells.size(); ++index)
    {
        snapshots[index] = cells[index] != nullptr ? values_of(*cells[index]) : cell_values{};
    }
}

} // namespace simulation
