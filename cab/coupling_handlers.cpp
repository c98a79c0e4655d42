// The handlers of coupling: from the free camera, one more connection at a coupler along the track or its
// release, and a coupler adapter fitted or taken off; from the cab, the occupied vehicle uncoupled at the end its
// cab faces. After a change of the couplings the cab vehicle's AI driver recounts its consist.

#include <glm/geometric.hpp>

#include "cab/command_handlers.h"
#include "cab/driver_cab.h"
#include "cab/handler_rules.h"
#include "scene/region.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"

namespace
{

using namespace cab;

// The consist check's reasons.
constexpr int coupled = 8;
constexpr int uncoupled = 16;
// How far from the location an adapter's vehicle may stand, m.
constexpr float adapter_reach = 50.f;

void check_consist(TDriverCab& Cab, int Reason)
{
    if (Cab.Vehicle != nullptr && Cab.Vehicle->OwnDriver != nullptr)
    {
        driver::check_consist(*Cab.Vehicle->OwnDriver, Reason);
    }
}

template <typename Act>
void along_track(TDriverCab& Cab, queued_command const& Command, int Reason, Act&& Work)
{
    if (!pressed(Command) || !Command.freefly)
    {
        return;
    }
    int end = -1;
    auto* const vehicle = Cab.VehicleAlongTrack(end);
    if (vehicle == nullptr || end < 0 || end > 1)
    {
        return;
    }
    Work(*vehicle, end);
    check_consist(Cab, Reason);
}

void coupling_increase(TDriverCab& Cab, queued_command const& Command)
{
    along_track(Cab, Command, coupled, [](TDynamicObject& Vehicle, int End) { Vehicle.IncreaseCoupling(End); });
}

void coupling_disconnect(TDriverCab& Cab, queued_command const& Command)
{
    along_track(Cab, Command, uncoupled, [](TDynamicObject& Vehicle, int End) { Vehicle.Uncouple(End); });
}

// The vehicle nearest to the location within 50 m and its end nearer to it.
template <typename Act>
void at_location(queued_command const& Command, Act&& Work)
{
    if (!pressed(Command) || !Command.freefly || !simulation::Region)
    {
        return;
    }
    glm::dvec3 const location{Command.location};
    auto const hit = simulation::Region->find_vehicle(location, adapter_reach, false, true);
    if (hit.vehicle == nullptr)
    {
        return;
    }
    auto const& ends = hit.vehicle->EndPosition;
    int const end = glm::distance(ends[0], location) <= glm::distance(ends[1], location) ? 0 : 1;
    Work(*hit.vehicle, end);
}

void adapter_attach(TDriverCab&, queued_command const& Command)
{
    at_location(Command, [](TDynamicObject& Vehicle, int End) { Vehicle.AttachCouplerAdapter(End, false); });
}

void adapter_remove(TDriverCab&, queued_command const& Command)
{
    at_location(Command, [](TDynamicObject& Vehicle, int End) { Vehicle.RemoveCouplerAdapter(End); });
}

// From the cab: held from press to release; the press uncouples the end the occupied cab faces.
void occupied_disconnect(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command))
    {
        return;
    }
    Cab.UncouplingButton = pressed(Command);
    if (!pressed(Command) || Cab.Vehicle == nullptr || Cab.Cab == 0)
    {
        return;
    }
    Cab.Vehicle->Uncouple(facing_end(Cab));
    check_consist(Cab, uncoupled);
}

constexpr handler_entry handlers[] = {
    {command_named("nearestcarcouplingincrease"), &coupling_increase},
    {command_named("nearestcarcouplingdisconnect"), &coupling_disconnect},
    {command_named("nearestcarcoupleradapterattach"), &adapter_attach},
    {command_named("nearestcarcoupleradapterremove"), &adapter_remove},
    {command_named("occupiedcarcouplingdisconnect"), &occupied_disconnect},
};

} // namespace

std::span<handler_entry const> cab::coupling_handlers()
{
    return handlers;
}
