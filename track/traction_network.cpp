// The overhead network after loading: the pieces tied to their sources and sections, joined end to end, fed from
// their feeders and across the gaps of their sections, and ringed up with their parallel pieces.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/utilities.h"
#include "scene/region.h"
#include "track/traction.h"

namespace
{

bool names_no_source(std::string const& Name)
{
    return Name == "*" || Name == "none";
}

void bind_source(TTraction& Wire)
{
    auto* source = simulation::Powergrid.find(Wire.power_source_name);
    if (source != nullptr)
    {
        if (source->is_section)
        {
            Wire.section = source;
        }
        else
        {
            Wire.feeders = {source, source};
            Wire.feeder = source;
            Wire.feed_resistance = {0.f, 0.f};
        }
        return;
    }
    if (names_no_source(Wire.power_source_name))
    {
        return;
    }
    write_error_log("Bad scenario: traction piece connected to nonexistent power source \"" + Wire.power_source_name +
                    "\"");
    // the next pieces that name it find this one; the piece itself stays without a source
    scene::node_data data;
    data.range_min = 0.0;
    data.range_max = -1.0;
    data.name = Wire.power_source_name;
    data.type = "tractionpowersource";
    auto made = std::make_unique<TTractionPowerSource>(data);
    made->SetRating(Wire.nominal_voltage, Wire.max_current);
    simulation::Powergrid.insert(std::move(made));
}

void join_ends(TTraction& Wire, scene::region& Region)
{
    for (int end = 0; end < 2; ++end)
    {
        if (Wire.neighbours[end] != nullptr)
        {
            continue;
        }
        auto const& point = end == 0 ? Wire.point_1 : Wire.point_2;
        auto const hit = Region.find_traction_end(point, &Wire);
        if (hit.piece == nullptr)
        {
            continue;
        }
        auto& other = *hit.piece;
        Wire.neighbours[end] = &other;
        Wire.neighbour_ends[end] = hit.end;
        other.neighbours[hit.end] = &Wire;
        other.neighbour_ends[hit.end] = end;
        if (Wire.section != nullptr && other.section != nullptr && Wire.section != other.section)
        {
            write_error_log("Bad scenario: faulty traction power connection at location " + location_to_string(point));
        }
    }
}

int free_end_flag(TTraction const& Wire, int End)
{
    auto const* neighbour = Wire.neighbours[End];
    if (neighbour == nullptr)
    {
        return 1;
    }
    return neighbour->neighbours[1 - Wire.neighbour_ends[End]] == nullptr ? 2 : 0;
}

void ring_parallel(TTraction& Wire)
{
    if (names_no_source(Wire.parallel_name))
    {
        Wire.free_end_flags += 2;
        return;
    }
    if (Wire.parallel != nullptr)
    {
        return;
    }
    auto* other = simulation::Traction.find(Wire.parallel_name);
    if (other == nullptr)
    {
        write_error_log("Missed overhead: " + Wire.parallel_name);
        return;
    }
    Wire.parallel = other->parallel != nullptr ? other->parallel : other;
    other->parallel = &Wire;
}

// A piece with a free end takes the feeder of the nearest fed end of its section beside that free end; false when
// it is to be asked again in the next pass.
bool feed_across_gap(TTraction& Wire, scene::region& Region, bool& Fed)
{
    int through = 0;
    glm::dvec3 point = Wire.point_2;
    int flip = 0;
    if (Wire.neighbours[0] == nullptr)
    {
        if (Wire.neighbours[1] == nullptr)
        {
            return true;
        }
        through = 1;
        point = Wire.point_1;
        flip = 1;
    }
    auto const hit = Region.nearest_traction_end(point, Wire, flip);
    if (hit.piece == nullptr)
    {
        return false;
    }
    Wire.PropagatePower(through, hit.piece->feed_resistance[hit.end], hit.piece->feeders[hit.end]);
    Fed = true;
    return true;
}

} // namespace

namespace simulation
{

void overhead_table::init()
{
    for (auto const& wire : m_items)
    {
        if (wire)
        {
            bind_source(*wire);
        }
    }
    auto* region = Region.get();
    if (region != nullptr)
    {
        for (auto wire = m_items.rbegin(); wire != m_items.rend(); ++wire)
        {
            if (*wire)
            {
                join_ends(**wire, *region);
            }
        }
    }
    for (auto const& wire : m_items)
    {
        if (!wire)
        {
            continue;
        }
        wire->free_end_flags = free_end_flag(*wire, 0) + free_end_flag(*wire, 1);
        if ((wire->free_end_flags & 1) != 0)
        {
            wire->binding_mark = 5;
        }
        // a piece of a section reached without wire resistance has a resistance of 0 too, but is not fed directly
        if (wire->feeder != nullptr)
        {
            wire->PropagatePower(-1);
            wire->binding_mark = 0;
        }
    }
    std::vector<TTraction*> waiting;
    for (auto const& wire : m_items)
    {
        if (!wire)
        {
            continue;
        }
        if (!wire->parallel_name.empty())
        {
            ring_parallel(*wire);
        }
        if (wire->binding_mark == 5)
        {
            waiting.push_back(wire.get());
        }
    }
    if (region == nullptr)
    {
        return;
    }
    for (bool fed = true; fed && !waiting.empty();)
    {
        fed = false;
        std::erase_if(waiting, [&](TTraction* Wire) { return feed_across_gap(*Wire, *region, fed); });
    }
}

} // namespace simulation
