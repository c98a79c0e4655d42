// Trains: the vehicles joined through their couplers. Walks over a consist by coupling mask, the trainset coupling,
// coupling and uncoupling step by step, coupler adapters, the orientation in the consist, moving a whole consist, and
// the list of vehicles for the companion program.
//
// Every walk stops after walk_limit vehicles, so that a ring of coupled vehicles ends it too.

#include <string>

#include "application/external_messaging.h"
#include "core/coupling_flags.h"
#include "core/log.h"
#include "model/model_cache.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

constexpr int walk_limit = 300;

// The adapter a vehicle is given between its own coupler and an automatic one, unless the neighbour has its own.
constexpr double adapter_length = 0.085;
constexpr double adapter_offset = 0.95;
constexpr char adapter_model[] = "tabor/polsprzeg";

int leading_end(TDynamicObject const& Vehicle)
{
    return Vehicle.DirectionFlag;
}

int trailing_end(TDynamicObject const& Vehicle)
{
    return 1 - Vehicle.DirectionFlag;
}

// The neighbour at the vehicle's end when the end's links share a bit with the mask.
TDynamicObject* linked_at(TDynamicObject const& Vehicle, int End, int Mask)
{
    if (Vehicle.Physics == nullptr || (Vehicle.Physics->Couplers[End].CouplingFlags & Mask) == 0)
    {
        return nullptr;
    }
    return Vehicle.Physics->Neighbours[End].vehicle;
}

// Calls Visit for the vehicles reached from Start (not Start itself) through each vehicle's own leading end, or
// trailing end, over links that share a bit with the mask, until Visit answers true; the vehicle it answered true for,
// else null.
template <typename Visit>
TDynamicObject* walk_own_ends(TDynamicObject const& Start, bool Leading, int Mask, Visit&& Do)
{
    TDynamicObject const* vehicle = &Start;
    for (int step = 0; step < walk_limit; ++step)
    {
        auto* next = linked_at(*vehicle, Leading ? leading_end(*vehicle) : trailing_end(*vehicle), Mask);
        if (next == nullptr || next == &Start)
        {
            return nullptr;
        }
        if (Do(*next))
        {
            return next;
        }
        vehicle = next;
    }
    return nullptr;
}

// Every vehicle linked to this one, walked from it through trailing ends and from its leading neighbour through
// leading ends, loses its controlling driver.
void clear_controlling_drivers(TDynamicObject& Vehicle)
{
    Vehicle.ControllingDriver = nullptr;
    auto const clear = [](TDynamicObject& Other)
    {
        Other.ControllingDriver = nullptr;
        return false;
    };
    walk_own_ends(Vehicle, false, -1, clear);
    walk_own_ends(Vehicle, true, -1, clear);
}

// The horizontal position of the vehicle in the order the physics keeps it.
glm::dvec3 physics_location(glm::dvec3 const& Position)
{
    return {-Position.x, Position.z, Position.y};
}

} // namespace

// --- walks ---

TDynamicObject* TDynamicObject::ConsistEnd(int End, int Mask)
{
    int end = End;
    return ConsistEndTracked(end, Mask);
}

TDynamicObject* TDynamicObject::ConsistEndTracked(int& End, int Mask)
{
    TDynamicObject* vehicle = this;
    int end = End;
    for (int step = 0; step < walk_limit; ++step)
    {
        if (vehicle->Physics == nullptr || end < 0 || end > 1)
        {
            End = end;
            return vehicle;
        }
        auto const& neighbour = vehicle->Physics->Neighbours[end];
        if (neighbour.vehicle == nullptr || (vehicle->Physics->Couplers[end].CouplingFlags & Mask) != Mask ||
            neighbour.vehicle_end < 0 || neighbour.vehicle_end > 1)
        {
            End = end;
            return vehicle;
        }
        end = 1 - neighbour.vehicle_end;
        vehicle = neighbour.vehicle;
    }
    return nullptr;
}

TDynamicObject* TDynamicObject::NextInConsist(int& End)
{
    if (Physics == nullptr || End < 0 || End > 1 || Physics->Couplers[End].CouplingFlags == 0)
    {
        return nullptr;
    }
    auto const& neighbour = Physics->Neighbours[End];
    if (neighbour.vehicle == nullptr || neighbour.vehicle_end < 0 || neighbour.vehicle_end > 1)
    {
        return nullptr;
    }
    End = 1 - neighbour.vehicle_end;
    return neighbour.vehicle;
}

TDynamicObject* TDynamicObject::CoupledAhead(int Mask) const
{
    return linked_at(*this, leading_end(*this), Mask);
}

TDynamicObject* TDynamicObject::CoupledBehind(int Mask) const
{
    return linked_at(*this, trailing_end(*this), Mask);
}

bool TDynamicObject::IsCoupledWith(TDynamicObject const* Other, int Mask) const
{
    if (Other == this)
    {
        return true;
    }
    auto const is_other = [Other](TDynamicObject const& Vehicle) { return &Vehicle == Other; };
    return walk_own_ends(*this, false, Mask, is_other) != nullptr ||
           walk_own_ends(*this, true, Mask, is_other) != nullptr;
}

TDynamicObject* TDynamicObject::FindMultipleUnitPartner()
{
    auto const collects = [](TDynamicObject const& Vehicle)
    { return Vehicle.Physics != nullptr && Vehicle.Physics->HasCurrentCollectors(); };
    if (collects(*this))
    {
        return this;
    }
    for (int const mask : {coupling_permanent, coupling_control})
    {
        if (auto* found = walk_own_ends(*this, true, mask, collects))
        {
            return found;
        }
        if (auto* found = walk_own_ends(*this, false, mask, collects))
        {
            return found;
        }
    }
    return nullptr;
}

TDynamicObject* TDynamicObject::FindControlledEngine()
{
    auto const powered = [](TDynamicObject const& Vehicle)
    { return Vehicle.Physics != nullptr && Vehicle.Physics->PWR > 1.0; };
    if (Physics == nullptr || powered(*this))
    {
        return this;
    }
    int const mask =
        (Physics->TrainType & (trainkind_ezt | trainkind_dmu)) != 0 ? coupling_permanent : coupling_control;
    if (auto* found = walk_own_ends(*this, true, mask, powered))
    {
        return found;
    }
    if (auto* found = walk_own_ends(*this, false, mask, powered))
    {
        return found;
    }
    return this;
}

// --- coupling ---

void TDynamicObject::CoupleTo(TDynamicObject* Other, int Flags)
{
    if (Other == nullptr || Other == this || Physics == nullptr || Other->Physics == nullptr)
    {
        return;
    }
    int const own_end = leading_end(*this);
    int const other_end = trailing_end(*Other);
    Physics->CoupleWith(own_end, other_end, Other->Physics.get(), Flags, true, false);
    UpdateNeighbours();
    Other->UpdateNeighbours();

    int const own_kind = Physics->Couplers[own_end].EffectiveKind();
    int const other_kind = Other->Physics->Couplers[other_end].EffectiveKind();
    if (own_kind != other_kind && (own_kind == 5 || other_kind == 5))
    {
        // the side without the automatic coupler gets the adapter
        if (own_kind == 5)
        {
            Other->AttachCouplerAdapter(other_end, true);
        }
        else
        {
            AttachCouplerAdapter(own_end, true);
        }
        UpdateNeighbours();
        Other->UpdateNeighbours();
    }

    double const gap = Physics->Neighbours[own_end].distance;
    if (gap < -0.001)
    {
        // the two overlap: the other one moves away by the overlap
        Other->Move((Other->DirectionFlag * 2 - 1) * gap);
        Other->Physics->Location = physics_location(Other->Position);
        UpdateNeighbours();
        Other->UpdateNeighbours();
    }
}

void TDynamicObject::IncreaseCoupling(int End)
{
    if (Physics == nullptr || End < 0 || End > 1)
    {
        return;
    }
    auto const& neighbour = Physics->Neighbours[End];
    auto* const other = neighbour.vehicle;
    if (other == nullptr || other->Physics == nullptr || neighbour.vehicle_end < 0 || neighbour.vehicle_end > 1)
    {
        return;
    }
    int const other_end = neighbour.vehicle_end;
    auto& own = Physics->Couplers[End];
    auto const& theirs = other->Physics->Couplers[other_end];
    auto const allowed = [&](int Link) { return (own.AllowedFlag & Link) != 0 && (theirs.AllowedFlag & Link) != 0; };

    if (own.CouplingFlags == 0 && allowed(coupling_coupler))
    {
        if (!Physics->CoupleWith(End, other_end, other->Physics.get(), coupling_coupler, false, true))
        {
            write_log("Mechanical coupling failed.");
        }
        return;
    }
    for (int const link : {coupling_brakehose, coupling_mainhose, coupling_control, coupling_gangway, coupling_heating})
    {
        if ((own.CouplingFlags & link) != 0 || !allowed(link))
        {
            continue;
        }
        if (link == coupling_control && own.ControlType != theirs.ControlType)
        {
            continue;
        }
        if (Physics->CoupleWith(End, other_end, other->Physics.get(), own.CouplingFlags | link, false, true))
        {
            if (link == coupling_brakehose || link == coupling_mainhose)
            {
                // both sides show the hoses that now meet
                UpdateHoseVariants(End == 0, link == coupling_brakehose);
                other->UpdateHoseVariants(other_end == 0, link == coupling_brakehose);
            }
            break;
        }
    }
}

int TDynamicObject::Uncouple(int End)
{
    if (Physics == nullptr || End < 0 || End > 1)
    {
        return 0;
    }
    auto const& coupler = Physics->Couplers[End];
    if (coupler.CouplingFlags != 0 && Physics->ReleaseCouplerOutcome(End) < 0 &&
        (coupler.CouplingFlags & coupling_permanent) == 0)
    {
        clear_controlling_drivers(*this);
        Physics->ReleaseCoupler(End);
    }
    return coupler.CouplingFlags;
}

int TDynamicObject::UncoupleForced(int End)
{
    if (Physics == nullptr || End < 0 || End > 1)
    {
        return 0;
    }
    if (ControllingDriver != nullptr)
    {
        clear_controlling_drivers(*this);
    }
    if (Physics->Couplers[End].CouplingFlags != 0)
    {
        Physics->ReleaseCoupler(End);
    }
    return Physics->Couplers[End].CouplingFlags;
}

bool TDynamicObject::AttachCouplerAdapter(int End, bool Forced)
{
    if (Physics == nullptr || End < 0 || End > 1)
    {
        return false;
    }
    auto& coupler = Physics->Couplers[End];
    if (coupler.EffectiveKind() == 5)
    {
        return false;
    }
    auto const& neighbour = Physics->Neighbours[End];
    if (neighbour.vehicle == nullptr || neighbour.distance > 25.f)
    {
        return false;
    }
    // the neighbour may bring an adapter of its own to meet this coupler
    auto const& lent = neighbour.vehicle->coupleradapter;
    bool const theirs = !lent.model.empty();
    double const length = theirs ? lent.position : adapter_length;
    if (neighbour.distance - length < 0.5 && !Forced)
    {
        return false;
    }
    coupler.AdapterKind = 5;
    coupler.AdapterLength = length;
    CouplerAdapterOffset[End] = theirs ? lent.shift : adapter_offset;
    coupler.SoundFlags |= 0x4000;
    CouplerAdapterModel[End] = TModelCache::Acquire(theirs ? lent.model : std::string(adapter_model), true);
    return true;
}

bool TDynamicObject::RemoveCouplerAdapter(int End)
{
    if (Physics == nullptr || End < 0 || End > 1)
    {
        return false;
    }
    auto& coupler = Physics->Couplers[End];
    if (coupler.AdapterKind == 0)
    {
        return false;
    }
    if (coupler.CouplingFlags != 0 && Physics->ReleaseCouplerOutcome(End) < 0 &&
        (coupler.CouplingFlags & coupling_permanent) == 0)
    {
        clear_controlling_drivers(*this);
        Physics->ReleaseCoupler(End);
    }
    coupler.SoundFlags |= 0x8000;
    coupler.AdapterKind = 0;
    coupler.AdapterLength = 0.0;
    CouplerAdapterOffset[End] = 0.0;
    CouplerAdapterModel[End] = nullptr;
    return true;
}

int TDynamicObject::SetDirectionInConsist(int Value)
{
    int const direction = Value > 0 ? 1 : 0;
    if (direction != DirectionFlag)
    {
        DirectionFlag = direction;
        // the door sides asked for are the vehicle's own left and right
        int const sides = LoadExchangeSide;
        LoadExchangeSide = (sides & ~3) | ((sides & 1) << 1) | ((sides & 2) >> 1);
    }
    if (CurrentTrack != nullptr)
    {
        UpdateNeighbours();
    }
    if (Physics == nullptr)
    {
        return 1;
    }
    return 1 - Physics->Neighbours[DirectionFlag == 0 ? 0 : 1].vehicle_end;
}

void TDynamicObject::MoveConsist(double Distance)
{
    auto const move = [Distance](TDynamicObject& Vehicle)
    {
        Vehicle.Move((Vehicle.DirectionFlag * 2 - 1) * Distance);
        return false;
    };
    move(*this);
    walk_own_ends(*this, true, -1, move);
    walk_own_ends(*this, false, -1, move);
}

// --- reports to the companion program ---

void simulation::vehicle_table::report_to_external(bool OnlyWithDriver) const
{
    for (auto const& vehicle : *this)
    {
        if (vehicle == nullptr || (OnlyWithDriver && vehicle->OwnDriver == nullptr))
        {
            continue;
        }
        external_messaging::send_text(vehicle->Name, 6);
    }
    // the end of the list
    external_messaging::send_text("none", 6);
}
