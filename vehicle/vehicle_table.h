#pragma once

// The vehicles of the scenario, which the table owns, and their step: once per simulation step every vehicle's
// physics runs in a fixed order of passes, so that each vehicle's forces come from its neighbours' state of the same
// sub-step; then every vehicle runs its full update, and the vehicles taken out of service are released.
//
// The step takes the vehicles in groups, each through all of its passes and its full updates before the next, so
// that a group's vehicles stay in the cache while it is stepped. A group holds every vehicle that one of its vehicles
// may act on within the step: its neighbours (coupled, or found ahead, so that a collision or an automatic coupling
// of the step stays within it) and the vehicles coupled to it; the passes of a vehicle read and write only those.
// A group is a run of the table, so the full updates still come in the table's order, and what they hand on from
// train to train stays as it was: the tracks' occupancy, the events they queue, the power sources' load. Two things
// come in another order than when every pass ran over the whole table: the random draws of two groups within one
// step (the chance of a coupler breaking in a collision), and what a driver sees of a train ahead out of reach: the
// train as the last step left it where it stands later in the table (as this step leaves it where it stands earlier),
// not as its inner passes left it.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/named_table.h"
#include "vehicle/cab_hooks.h"
#include "vehicle/dynamic_object.h"

namespace simulation
{

// The physics operations of the passes, on the vehicle's physics object.
void compute_vehicle_forces(TDynamicObject& Vehicle, double dt);
double step_vehicle_fast(TDynamicObject& Vehicle, double dt);
void update_vehicle(TDynamicObject& Vehicle, double dt, double StepTime);

// Set by a vehicle's update when it takes a vehicle out of service: the table releases the disabled vehicles at the
// end of the step.
inline bool vehicles_disabled{false};

// The rails' friction in the current weather (lower in rain and snow), which the track data of every vehicle's
// update multiplies in: the world environment sets it; until then the rails stay dry.
inline float rail_friction_factor{1.f};

class vehicle_table : public named_table<TDynamicObject>
{
public:
    // What the passes do to one vehicle: the physics of its forces, its reduced movement step (the way moved, m)
    // and its full update. The real operations unless replaced (the tests count them).
    struct step_operations
    {
        void (*compute_forces)(TDynamicObject& Vehicle, double dt) = &compute_vehicle_forces;
        double (*step_fast)(TDynamicObject& Vehicle, double dt) = &step_vehicle_fast;
        void (*full_update)(TDynamicObject& Vehicle, double dt, double StepTime) = &update_vehicle;
    };

    // Under the vehicle's own name.
    bool insert(std::unique_ptr<TDynamicObject> Vehicle)
    {
        std::string const name = Vehicle->Name;
        return named_table::insert(std::move(Vehicle), name);
    }

    // One simulation step of n sub-steps of dt seconds each.
    void update(double dt, int n);
    // With a vehicle taken out of service, disables every vehicle coupled to a disabled one and takes them off their
    // tracks and their lights out of the light array; they stay in the table, skipped by the passes. True when it ran.
    bool RemoveDisabled();
    // Sends the companion program the name of every vehicle (only those with a driver of their own when asked),
    // code 6, then "none" as the end of the list.
    void report_to_external(bool OnlyWithDriver) const;
    // Deletes every vehicle, after the cabs that sit in them.
    void clear()
    {
        if (auto const release_cabs = vehicle_cab_hooks::installed().release_cabs; release_cabs != nullptr)
        {
            release_cabs();
        }
        m_names.clear();
        m_items.clear();
    }

    step_operations steps;

private:
    // Splits the vehicles that take part into groups that the step takes one after the other: runs of the list
    // that hold every vehicle that a vehicle of the run may act on within the step.
    void find_groups();
    // The sub-steps of the vehicles [First, End) of the list: the inner passes and the last force pass.
    void step_group(std::size_t First, std::size_t End, double dt, int n);
    // The full update of the table's slots [First, End).
    void update_slots(std::size_t First, std::size_t End, double dt, int n);

    // Kept to spare their allocations from step to step:
    // the vehicles in service with physics at the start of the step, in the table's order, and the slot of each
    // (and the table's size after the last);
    std::vector<TDynamicObject*> m_taking_part;
    std::vector<std::size_t> m_slots;
    // the ends of each whose gap to its coupled neighbour the group's step refines (FindNeighbours);
    std::vector<std::uint8_t> m_coupled_ends;
    // at the first vehicle of each group the position of its last;
    std::vector<std::size_t> m_group_last;
    // the positions in the list by vehicle and by physics object, made when a partner is not next in the list.
    std::unordered_map<void const*, std::size_t> m_positions;
};

extern vehicle_table Vehicles;

} // namespace simulation
