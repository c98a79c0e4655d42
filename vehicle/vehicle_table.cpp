#include "vehicle/vehicle_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/installs.h"
#include "track/segment.h"
#include "track/track.h"
#include "vehicle/light_array.h"

vehicle_cab_hooks& vehicle_cab_hooks::installed()
{
    static vehicle_cab_hooks hooks;
    static installs::fillers const filled_by{"cab"};
    filled_by.check();
    return hooks;
}

namespace simulation
{

vehicle_table Vehicles;

void compute_vehicle_forces(TDynamicObject& Vehicle, double dt)
{
    Vehicle.Physics->ComputeForces(dt);
}

double step_vehicle_fast(TDynamicObject& Vehicle, double dt)
{
    auto const& position = Vehicle.Position;
    return Vehicle.Physics->StepMovementFast(dt, TTrackShape{}, TTrackData{},
                                             glm::dvec3{-position.x, position.z, position.y},
                                             glm::dvec3{0.0, 0.0, Vehicle.Rotation.z});
}

void update_vehicle(TDynamicObject& Vehicle, double dt, double StepTime)
{
    Vehicle.UpdateStep(dt, StepTime);
}

namespace
{

// A pass over thousands of vehicles waits on memory, not on arithmetic. A group of thousands streams through each of
// its passes: each vehicle's fields are asked for ahead of the pass, the vehicle object's first lines (positions,
// the physics pointer) eight vehicles ahead, the physics fields every pass reads four ahead (the step's own block and
// the couplers after it, first in the object) and, two ahead, once the physics block has come, the brake parts its
// pointers lead to: the valve and the two pipes; its full updates, many times longer a vehicle, ask for the physics
// block two vehicles ahead.
//
// A smaller group in a table of thousands stays in the cache while it is stepped, so its lines come from memory only
// once a step. The group's first loop (its vehicles' resistance and coupled gaps) asks for the few lines it reads
// four vehicles ahead; its first force pass asks for the rest as above, on beyond the group's end, so that the next
// group's first vehicles are on their way, and the lines come while the forces are computed. In such a table the
// full updates also ask for the vehicle object's first lines, its block of train and update fields near the
// object's end and the few fields apart from both, three vehicles ahead, and the tracks and curves under the next
// vehicle's axles: the lines of the step that no pass brings. The table's first loop asks for what it reads too.
constexpr std::size_t hot_vehicle_bytes = 768;
constexpr std::size_t hot_physics_bytes = sizeof(step_fields) + sizeof(physics_object_fields);
constexpr std::size_t brake_valve_bytes = 448; // the largest valve kinds are about 420 bytes
// Below this many vehicles a step's lines stay in the last-level cache (a step touches some 24 KB of each vehicle),
// and asking for them would only cost instructions; a group of this many streams through each of its passes.
constexpr std::size_t prefetch_from = 1000;

// A prefetch changes nothing the compiler sees, so a function that does nothing else would count as free of effects
// and its calls would be dropped; the empty volatile statement keeps them.
void prefetch_lines(void const* Object, std::size_t Bytes)
{
    if (Object == nullptr)
    {
        return; // a vehicle without that part
    }
    auto const* bytes = static_cast<char const*>(Object);
    for (std::size_t offset = 0; offset < Bytes; offset += 64)
    {
        __builtin_prefetch(bytes + offset);
    }
    asm volatile("");
}

void prefetch_ahead(std::vector<TDynamicObject*> const& Vehicles, std::size_t Index, std::size_t End)
{
    if (Index + 8 < End)
    {
        prefetch_lines(Vehicles[Index + 8], hot_vehicle_bytes);
    }
    if (Index + 4 < End)
    {
        prefetch_lines(Vehicles[Index + 4]->Physics.get(), hot_physics_bytes);
    }
    if (Index + 2 < End)
    {
        auto const& physics = *Vehicles[Index + 2]->Physics;
        prefetch_lines(physics.Brake.get(), brake_valve_bytes);
        prefetch_lines(physics.Pipe.get(), 64);
        prefetch_lines(physics.Pipe2.get(), 64);
    }
}

// The lines of a vehicle object that its full update reads and no pass has brought.
void prefetch_update_fields(TDynamicObject const* Vehicle)
{
    if (Vehicle == nullptr)
    {
        return;
    }
    prefetch_lines(Vehicle, hot_vehicle_bytes);
    // the train and update blocks, from the cab shake's fields to the appearance's
    auto const* from = reinterpret_cast<char const*>(static_cast<cab_shake_fields const*>(Vehicle));
    auto const* to = reinterpret_cast<char const*>(static_cast<appearance_model_fields const*>(Vehicle));
    prefetch_lines(from, static_cast<std::size_t>(to - from));
    // and the few read apart from those blocks: the compartment lights, the clatter points, the pantographs' records
    __builtin_prefetch(&Vehicle->SectionLightsOn);
    __builtin_prefetch(&Vehicle->ClatterPoints);
    __builtin_prefetch(&Vehicle->AnimationCounts);
    __builtin_prefetch(&Vehicle->PantographAnims);
    asm volatile("");
}

// The tracks and curves under a vehicle's axles, which its full update walks along: once the vehicle's own lines
// have come, the fields a vehicle reads of each track and the whole curve.
void prefetch_axle_tracks(TDynamicObject const* Vehicle)
{
    if (Vehicle == nullptr)
    {
        return;
    }
    for (auto const& axle : Vehicle->Axle)
    {
        if (axle.Track != nullptr)
        {
            __builtin_prefetch(&axle.Track->friction_cell);
            __builtin_prefetch(&axle.Track->has_events);
        }
        prefetch_lines(axle.Segment.get(), sizeof(TSegment));
    }
}

void prefetch_physics(named_table<TDynamicObject>::slots const& Vehicles, std::size_t Index)
{
    if (Vehicles[Index] != nullptr && Vehicles[Index]->Physics != nullptr)
    {
        prefetch_lines(Vehicles[Index]->Physics.get(), hot_physics_bytes);
    }
}

// The lines of the table's first loop, which goes through the table backwards: whether a vehicle takes part and its
// physics eight slots ahead, and four ahead the physics fields the loop reads (the power source's kind, the couplers'
// partners, the neighbour records).
void prefetch_first_loop(named_table<TDynamicObject>::slots const& Vehicles, std::size_t Slot)
{
    if (Slot >= 8 && Vehicles[Slot - 8] != nullptr)
    {
        auto const& vehicle = *Vehicles[Slot - 8];
        __builtin_prefetch(&vehicle.Enabled);
        __builtin_prefetch(&vehicle.Physics);
    }
    if (Slot >= 4 && Vehicles[Slot - 4] != nullptr && Vehicles[Slot - 4]->Physics != nullptr)
    {
        auto const& physics = *Vehicles[Slot - 4]->Physics;
        __builtin_prefetch(&physics.EnginePowerSource.SourceType);
        __builtin_prefetch(&physics.Couplers[0].Connected);
        __builtin_prefetch(&physics.Couplers[1].Connected);
        __builtin_prefetch(&physics.Neighbours[0]);
        __builtin_prefetch(&physics.Neighbours[1]);
    }
    asm volatile("");
}

// The physics fields of a vehicle's resistance and of the gaps to its coupled neighbours.
void prefetch_start_fields(TVehicleParameters const* Physics)
{
    __builtin_prefetch(&Physics->Weight);
    __builtin_prefetch(&Physics->DamageFlags);
    __builtin_prefetch(&Physics->TrackShape);
    __builtin_prefetch(&Physics->Location);
    __builtin_prefetch(&Physics->H);
    __builtin_prefetch(&Physics->W);
    __builtin_prefetch(&Physics->BearingType);
    __builtin_prefetch(&Physics->Category);
    for (auto const& coupler : Physics->Couplers)
    {
        __builtin_prefetch(&coupler.Connected);
        __builtin_prefetch(&coupler.AdapterLength);
    }
    asm volatile("");
}

bool takes_part(TDynamicObject const* Vehicle)
{
    return Vehicle != nullptr && Vehicle->Enabled && Vehicle->Physics != nullptr;
}

} // namespace

void vehicle_table::update(double dt, int n)
{
    // nothing in the force passes and the reduced movement steps takes a vehicle out of service (only its full
    // update or the table's clean-up do, and a full update only its own vehicle), so the vehicles that take part are
    // listed once for all of them
    m_taking_part.clear();
    m_slots.clear();
    m_coupled_ends.clear();
    // this loop goes through the table backwards: in a table too large for the cache the last groups of the last
    // step are the vehicles still in it, and once the groups are stepped from the first on, this loop's lines of the
    // first groups are. Each vehicle's part of the loop reads the others only where the loop writes nothing (their
    // places, sizes and couplers), so the order changes no result.
    // It does only what has to see every vehicle before any moves: the search for the nearest vehicle ahead of an
    // uncoupled end, from which the groups are made, and the pantographs' contact with the wires, whose supply the
    // step's power sources share out. A vehicle's resistance and the gaps to its coupled neighbours read only its
    // own group, which has not moved before the group's step: they are worked out there, when its lines come
    // anyway, and a table too large for the cache brings each vehicle's lines once a step, not twice.
    bool const asking = m_items.size() >= prefetch_from;
    for (std::size_t slot = m_items.size(); slot-- > 0;)
    {
        if (asking)
        {
            prefetch_first_loop(m_items, slot);
        }
        auto* vehicle = m_items[slot].get();
        if (!takes_part(vehicle))
        {
            continue;
        }
        m_taking_part.push_back(vehicle);
        m_slots.push_back(slot);
        if (vehicle->Physics->EnginePowerSource.SourceType == powersupply_current_collector)
        {
            vehicle->UpdatePantographContact();
        }
        m_coupled_ends.push_back(static_cast<std::uint8_t>(vehicle->FindNeighbours()));
    }
    std::reverse(m_taking_part.begin(), m_taking_part.end());
    std::reverse(m_slots.begin(), m_slots.end());
    std::reverse(m_coupled_ends.begin(), m_coupled_ends.end());
    m_slots.push_back(m_items.size());
    find_groups();
    // each group through all of its sub-steps and then its full updates, before the next group: its vehicles stay in
    // the cache meanwhile. The slots of a group reach to the next group's first, so that those of the vehicles that
    // take no part come in their place
    std::size_t slot = 0;
    for (std::size_t first = 0; first < m_taking_part.size();)
    {
        std::size_t const end = m_group_last[first] + 1;
        step_group(first, end, dt, n);
        update_slots(slot, m_slots[end], dt, n);
        slot = m_slots[end];
        first = end;
    }
    update_slots(slot, m_items.size(), dt, n);
    RemoveDisabled();
}

void vehicle_table::find_groups()
{
    // each vehicle's last partner in the list: the neighbour of either end (coupled, or the nearest found ahead,
    // which a collision or an automatic coupling of the step would meet) or the vehicle coupled there
    std::size_t const count = m_taking_part.size();
    m_group_last.resize(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        m_group_last[i] = i;
    }
    m_positions.clear();
    auto const join = [&](std::size_t Own, void const* Partner)
    {
        if (Partner == nullptr)
        {
            return;
        }
        std::size_t other = Own;
        // within a train the partner is next in the list
        if (Own + 1 < count && (m_taking_part[Own + 1] == Partner || m_taking_part[Own + 1]->Physics.get() == Partner))
        {
            other = Own + 1;
        }
        else if (Own > 0 && (m_taking_part[Own - 1] == Partner || m_taking_part[Own - 1]->Physics.get() == Partner))
        {
            other = Own - 1;
        }
        else
        {
            if (m_positions.empty())
            {
                for (std::size_t i = 0; i < count; ++i)
                {
                    m_positions.emplace(m_taking_part[i], i);
                    m_positions.emplace(m_taking_part[i]->Physics.get(), i);
                }
            }
            auto const found = m_positions.find(Partner);
            if (found == m_positions.end())
            {
                return; // a vehicle that takes no part: its state stays as it is through the step
            }
            other = found->second;
        }
        auto const low = std::min(Own, other);
        m_group_last[low] = std::max(m_group_last[low], std::max(Own, other));
    };
    for (std::size_t i = 0; i < count; ++i)
    {
        auto const& physics = *m_taking_part[i]->Physics;
        for (int end = 0; end < 2; ++end)
        {
            join(i, physics.Neighbours[end].vehicle);
            join(i, physics.Couplers[end].Connected);
        }
    }
    // a group is the shortest run of the list that holds every partner of its vehicles: a group's full updates then
    // come in the table's order, as the tracks' occupancy, the events and the power sources expect them; the last
    // of each run is kept at its first
    for (std::size_t first = 0; first < count;)
    {
        std::size_t last = m_group_last[first];
        for (std::size_t i = first; i <= last; ++i)
        {
            last = std::max(last, m_group_last[i]);
        }
        m_group_last[first] = last;
        first = last + 1;
    }
}

void vehicle_table::step_group(std::size_t First, std::size_t End, double dt, int n)
{
    // a group too large for the cache streams through each pass; in a table too large for it a smaller group's lines
    // come from memory in its first loop and its first force pass
    bool const ahead = End - First >= prefetch_from;
    bool const cold = m_taking_part.size() >= prefetch_from;
    // what the table's first loop left to the group: the vehicles' resistance and the gaps to their coupled
    // neighbours, for every vehicle before any force (a force computation may couple or part two vehicles, which
    // changes the air a vehicle meets). It asks only for the lines it reads; the force pass then asks for the rest
    // while it computes
    for (std::size_t i = First; i < End; ++i)
    {
        if (cold && i + 4 < m_taking_part.size())
        {
            prefetch_start_fields(m_taking_part[i + 4]->Physics.get());
        }
        auto* vehicle = m_taking_part[i];
        vehicle->Physics->UpdateResistanceCoefficients();
        vehicle->RefineNeighbourGaps(m_coupled_ends[i]);
    }
    bool first_pass = cold;
    auto const compute_all_forces = [&]
    {
        if (!(dt > 0.0))
        {
            return;
        }
        bool const asking = ahead || first_pass;
        std::size_t const asked_up_to = ahead ? End : m_taking_part.size();
        first_pass = false;
        for (std::size_t i = First; i < End; ++i)
        {
            if (asking)
            {
                prefetch_ahead(m_taking_part, i, asked_up_to);
            }
            steps.compute_forces(*m_taking_part[i], dt);
        }
    };
    // every inner pass computes all forces first, then moves every vehicle, so that each sees its neighbours as
    // they were at the start of the sub-step
    for (int pass = 1; pass < n; ++pass)
    {
        compute_all_forces();
        if (dt != 0.0)
        {
            for (std::size_t i = First; i < End; ++i)
            {
                auto* vehicle = m_taking_part[i];
                if (ahead)
                {
                    prefetch_ahead(m_taking_part, i, End);
                }
                if (!vehicle->Physics->PhysicsActive)
                {
                    continue;
                }
                vehicle->Physics->PendingDistance += steps.step_fast(*vehicle, dt);
                if (vehicle->Physics->LoadChangeState != 0)
                {
                    vehicle->UpdateLoadModel();
                }
                vehicle->UpdateLoadExchange(dt);
            }
        }
    }
    compute_all_forces();
}

void vehicle_table::update_slots(std::size_t First, std::size_t End, double dt, int n)
{
    bool const ahead = End - First >= prefetch_from;
    bool const cold = m_items.size() >= prefetch_from;
    for (std::size_t i = First; i < End; ++i)
    {
        if (ahead && i + 2 < End)
        {
            prefetch_physics(m_items, i + 2);
        }
        if (cold && i + 3 < m_items.size())
        {
            prefetch_update_fields(m_items[i + 3].get());
        }
        if (cold && i + 1 < m_items.size())
        {
            prefetch_axle_tracks(m_items[i + 1].get());
        }
        if (auto const& vehicle = m_items[i]; vehicle != nullptr)
        {
            steps.full_update(*vehicle, dt, n * dt);
        }
    }
}

bool vehicle_table::RemoveDisabled()
{
    if (!vehicles_disabled)
    {
        return false;
    }
    // the vehicles by their physics objects, through which the couplers know their neighbours
    std::unordered_map<TVehicleParameters const*, TDynamicObject*> owners;
    for (auto const& vehicle : m_items)
    {
        if (vehicle != nullptr && vehicle->Physics != nullptr)
        {
            owners.emplace(vehicle->Physics.get(), vehicle.get());
        }
    }
    // a disabled vehicle takes its whole train with it; a ring of coupled vehicles is walked once
    std::vector<TDynamicObject*> pending;
    for (auto const& vehicle : m_items)
    {
        if (vehicle != nullptr && !vehicle->Enabled)
        {
            pending.push_back(vehicle.get());
        }
    }
    std::unordered_set<TDynamicObject*> visited(pending.begin(), pending.end());
    while (!pending.empty())
    {
        auto* vehicle = pending.back();
        pending.pop_back();
        vehicle->Enabled = false;
        if (vehicle->Physics == nullptr)
        {
            continue;
        }
        for (auto const& coupler : vehicle->Physics->Couplers)
        {
            if (coupler.CouplingFlags == 0 || coupler.Connected == nullptr)
            {
                continue;
            }
            auto const owner = owners.find(coupler.Connected);
            if (owner != owners.end() && visited.insert(owner->second).second)
            {
                pending.push_back(owner->second);
            }
        }
    }
    for (auto const& vehicle : m_items)
    {
        if (vehicle == nullptr || vehicle->Enabled)
        {
            continue;
        }
        if (vehicle->CurrentTrack != nullptr)
        {
            vehicle->CurrentTrack->RemoveOccupant(vehicle.get());
            vehicle->CurrentTrack = nullptr;
        }
        if (auto const release_cab = vehicle_cab_hooks::installed().release_cab; release_cab != nullptr)
        {
            release_cab(*vehicle);
        }
        Lights.remove(vehicle.get());
    }
    vehicles_disabled = false;
    return true;
}

} // namespace simulation

void TDynamicObject::UpdateNeighbours()
{
    RefineNeighbourGaps(FindNeighbours());
}

int TDynamicObject::FindNeighbours()
{
    if (Physics == nullptr)
    {
        return 0;
    }
    int coupled = 0;
    for (int end = 0; end < 2; ++end)
    {
        auto& neighbour = Physics->Neighbours[end];
        auto const& coupler = Physics->Couplers[end];
        if (coupler.Connected != nullptr && neighbour.vehicle != nullptr)
        {
            coupled |= 1 << end;
            continue;
        }
        neighbour = TConsistNeighbour{};
        double const range = std::max(std::abs(Physics->Velocity), 10.0) + 40.0;
        auto const ahead = FindObstacleAhead(end, range);
        if (!ahead.found || ahead.vehicle == nullptr)
        {
            continue;
        }
        neighbour.vehicle = ahead.vehicle;
        neighbour.vehicle_end = ahead.end;
        neighbour.distance = static_cast<float>(ahead.distance);
        bool const road = ahead.vehicle->Physics != nullptr && ahead.vehicle->Physics->Category == 2;
        if (ahead.distance < (road ? 50.0 : 100.0))
        {
            neighbour_gap(end);
        }
    }
    return coupled;
}

void TDynamicObject::RefineNeighbourGaps(int Ends)
{
    for (int end = 0; end < 2; ++end)
    {
        if ((Ends & (1 << end)) != 0)
        {
            neighbour_gap(end);
        }
    }
}

void TDynamicObject::neighbour_gap(int End)
{
    auto& neighbour = Physics->Neighbours[End];
    auto const* other = neighbour.vehicle->Physics.get();
    if (other == nullptr || neighbour.vehicle_end < 0 || neighbour.vehicle_end > 1)
    {
        return;
    }
    neighbour.distance = static_cast<float>(Physics->GapTo(*other) - Physics->Couplers[End].AdapterLength -
                                            other->Couplers[neighbour.vehicle_end].AdapterLength);
}
