#include "vehicle/vehicle_table.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/installs.h"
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

// A pass over thousands of vehicles waits on memory, not on arithmetic: each vehicle's fields are asked for ahead of
// the pass, the vehicle object's first lines (positions, the physics pointer) eight vehicles ahead, the physics
// fields every pass reads four ahead (the step's own block and the couplers after it, first in the object) and, two
// ahead, once the physics block has come, the brake parts its pointers lead to: the valve and the two pipes. The full
// update, many times longer a vehicle, asks for the physics block only, two vehicles ahead (asking for its
// vehicle-object fields, spread over the whole object, or for the brake parts as well measured no better).
constexpr std::size_t hot_vehicle_bytes = 768;
constexpr std::size_t hot_physics_bytes = sizeof(step_fields) + sizeof(physics_object_fields);
constexpr std::size_t brake_valve_bytes = 448; // the largest valve kinds are about 420 bytes
// Below this many vehicles a step's lines stay in the last-level cache (a step touches some 24 KB of each vehicle),
// and asking for them would only cost instructions.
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

void prefetch_ahead(std::vector<TDynamicObject*> const& Vehicles, std::size_t Index)
{
    if (Index + 8 < Vehicles.size())
    {
        prefetch_lines(Vehicles[Index + 8], hot_vehicle_bytes);
    }
    if (Index + 4 < Vehicles.size())
    {
        prefetch_lines(Vehicles[Index + 4]->Physics.get(), hot_physics_bytes);
    }
    if (Index + 2 < Vehicles.size())
    {
        auto const& physics = *Vehicles[Index + 2]->Physics;
        prefetch_lines(physics.Brake.get(), brake_valve_bytes);
        prefetch_lines(physics.Pipe.get(), 64);
        prefetch_lines(physics.Pipe2.get(), 64);
    }
}

void prefetch_physics(named_table<TDynamicObject>::slots const& Vehicles, std::size_t Index)
{
    if (Index < Vehicles.size() && Vehicles[Index] != nullptr && Vehicles[Index]->Physics != nullptr)
    {
        prefetch_lines(Vehicles[Index]->Physics.get(), hot_physics_bytes);
    }
}

bool takes_part(TDynamicObject const* Vehicle)
{
    return Vehicle != nullptr && Vehicle->Enabled && Vehicle->Physics != nullptr;
}

} // namespace

void vehicle_table::update(double dt, int n)
{
    // nothing in the force passes and the reduced movement steps takes a vehicle out of service (only its full
    // update or the table's clean-up do), so the vehicles that take part are listed once for all of them
    m_taking_part.clear();
    for (auto const& vehicle : m_items)
    {
        if (!takes_part(vehicle.get()))
        {
            continue;
        }
        m_taking_part.push_back(vehicle.get());
        if (vehicle->Physics->EnginePowerSource.SourceType == powersupply_current_collector)
        {
            vehicle->UpdatePantographContact();
        }
        vehicle->Physics->UpdateResistanceCoefficients();
        vehicle->UpdateNeighbours();
    }
    bool const ahead = m_taking_part.size() >= prefetch_from;
    auto const compute_all_forces = [&]
    {
        if (!(dt > 0.0))
        {
            return;
        }
        for (std::size_t i = 0; i < m_taking_part.size(); ++i)
        {
            if (ahead)
            {
                prefetch_ahead(m_taking_part, i);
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
            for (std::size_t i = 0; i < m_taking_part.size(); ++i)
            {
                auto* vehicle = m_taking_part[i];
                if (ahead)
                {
                    prefetch_ahead(m_taking_part, i);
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
    for (std::size_t i = 0; i < m_items.size(); ++i)
    {
        if (ahead)
        {
            prefetch_physics(m_items, i + 2);
        }
        if (auto const& vehicle = m_items[i]; vehicle != nullptr)
        {
            steps.full_update(*vehicle, dt, n * dt);
        }
    }
    RemoveDisabled();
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
    if (Physics == nullptr)
    {
        return;
    }
    for (int end = 0; end < 2; ++end)
    {
        auto& neighbour = Physics->Neighbours[end];
        auto const& coupler = Physics->Couplers[end];
        if (coupler.Connected == nullptr || neighbour.vehicle == nullptr)
        {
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
            if (ahead.distance >= (road ? 50.0 : 100.0))
            {
                continue;
            }
        }
        auto const* other = neighbour.vehicle->Physics.get();
        if (other == nullptr || neighbour.vehicle_end < 0 || neighbour.vehicle_end > 1)
        {
            continue;
        }
        neighbour.distance = static_cast<float>(Physics->GapTo(*other) - coupler.AdapterLength -
                                                other->Couplers[neighbour.vehicle_end].AdapterLength);
    }
}
