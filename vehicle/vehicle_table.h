#pragma once

// The vehicles of the scenario, which the table owns, and their step: once per simulation step every vehicle's
// physics runs in a fixed order of passes, so that each vehicle's forces come from its neighbours' state of the same
// sub-step; then every vehicle runs its full update, and the vehicles taken out of service are released.
//
// Main thread only.

#include <memory>
#include <string>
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
    // The vehicles in service with physics at the start of the step, in the table's order (kept to spare its
    // allocation from step to step).
    std::vector<TDynamicObject*> m_taking_part;
};

extern vehicle_table Vehicles;

} // namespace simulation
