// The couplers and buffers between neighbouring vehicles: making and
// releasing links, the spring-damper force with the automatic coupling of
// automatic couplers, breaking, collisions and derailment.
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "core/coupling_flags.h"
#include "core/globals.h"
#include "core/installs.h"
#include "core/log.h"
#include "core/random.h"
#include "physics/physics_hooks.h"
#include "physics/vehicle_parameters.h"

// Keeps the link between two neighbouring vehicles matched on both sides and works out the force,
// impact and damage that pass through it. CoupleWith, ReleaseCoupler and BreakCoupler write the
// coupler records of both vehicles, while CouplerForce and CollisionCheck find the neighbour
// through NeighbourPhysics and may make or break the link themselves. CouplerForce stores the
// deflection that CollisionCheck later compares with the buffer travel, so it should run first for
// the same end. Quantities of the neighbour are turned into this vehicle's direction by a factor
// that is -1 when equal ends meet.
physics_hooks& physics_hooks::installed()
{
    // A static local is built on the first call, so the hooks exist however early they are asked
    // for. The reference lets the code that fills them and NeighbourPhysics share one object.
    static physics_hooks hooks;
    static installs::fillers const filled_by{"vehicle"};
    filled_by.check();
    return hooks;
}

namespace
{

// Goes through an unsigned copy because the flags are stored as int. The result tells whether a
// bit really changed, which Derail uses to act only once.
bool set_bits(int& Flags, int Change)
{
    auto flags = static_cast<unsigned int>(Flags);
    bool const changed = apply_flag_change(flags, Change);
    Flags = static_cast<int>(flags);
    return changed;
}

// The sound of each link made or removed.
constexpr std::array<std::pair<int, int>, 6> link_sounds{{
    {coupling_coupler, 256},
    {coupling_brakehose, 512},
    {coupling_mainhose, 1024},
    {coupling_control, 2048},
    {coupling_gangway, 4096},
    {coupling_heating, 8192},
}};

// Takes the links that differ, whether made or removed, and collects their sounds: coupler and
// brake hose together give 256 + 512 = 768.
int link_sound_bits(int Changed)
{
    int bits = 0;
    for (auto const& [link, sound] : link_sounds)
    {
        if ((Changed & link) != 0)
        {
            bits |= sound;
        }
    }
    return bits;
}

// Guards each use of an end as an array index. A released coupler stores -1 as its ConnectedEnd,
// so a recorded end needs this test too.
bool valid_end(int End)
{
    return End == 0 || End == 1;
}

bool is_derailed(TVehicleParameters const& Vehicle)
{
    return (Vehicle.DamageFlags & damage_derailed) != 0;
}

// The velocity vector the collision speed is measured with.
glm::dvec2 heading_velocity(TVehicleParameters const& Vehicle)
{
    double const half = Vehicle.Rotation.z / 2.0;
    // The speed keeps its sign, so a reversing vehicle gets a vector pointing the other way.
    return glm::dvec2{std::cos(half), std::sin(half)} * Vehicle.Velocity;
}

std::string whole_number(double Value)
{
    return std::to_string(static_cast<long long>(std::lround(Value)));
}

} // namespace

double TVehicleParameters::GapTo(TVehicleParameters const& Other) const
{
    return PointGap(Location, Other.Location, L, Other.L);
}

// Prefers the neighbour table and falls back on the recorded link. FacingEnd is written only on
// success, and a neighbour whose facing end is not 0 or 1 counts as none, so callers may index its
// couplers without a further test.
TVehicleParameters* TVehicleParameters::NeighbourPhysics(int End, int* FacingEnd) const
{
    if (!valid_end(End))
    {
        return nullptr;
    }
    TVehicleParameters* other = nullptr;
    int facing = -1;
    auto const& record = Neighbours[End];
    auto const hook = physics_hooks::installed().vehicle_physics;
    if (record.vehicle != nullptr && hook != nullptr)
    {
        other = hook(*record.vehicle);
        facing = record.vehicle_end;
    }
    // Reached when there is no table entry, no hook, or the hook gave nothing. Vehicle and end are
    // replaced together, so they cannot come from different sources.
    if (other == nullptr && Couplers[End].Connected != nullptr)
    {
        other = Couplers[End].Connected;
        facing = Couplers[End].ConnectedEnd;
    }
    if (other == nullptr || !valid_end(facing))
    {
        return nullptr;
    }
    if (FacingEnd != nullptr)
    {
        *FacingEnd = facing;
    }
    return other;
}

// Flags is the complete new set of links and replaces the old one, so a caller adding a hose must
// pass the existing bits as well. Every refusal comes before the first write and leaves both
// vehicles unchanged.
bool TVehicleParameters::CoupleWith(int OwnEnd, int OtherEnd, TVehicleParameters* Other, int Flags, bool Forced,
                                    bool WithSound)
{
    if (Other == nullptr || Flags == 0 || !valid_end(OwnEnd))
    {
        return false;
    }
    auto& own = Couplers[OwnEnd];
    // An OtherEnd of 2 stands for the end already recorded in this coupler, for changing an
    // existing link.
    int const facing = (OtherEnd == 2) ? own.ConnectedEnd : OtherEnd;
    if (!valid_end(facing))
    {
        return false;
    }
    auto& theirs = Other->Couplers[facing];
    if (!Forced)
    {
        // Fitted adapters bridge part of the distance: a gap of 0.5 m with adapters of 0.3 m and
        // 0.195 m leaves 0.005 m, within the 0.01 m allowed. Forced skips both this test and the
        // one for equal kinds.
        double const gap = GapTo(*Other) - own.AdapterLength - theirs.AdapterLength;
        if (gap > 0.01 || own.EffectiveKind() == 0 || own.EffectiveKind() != theirs.EffectiveKind())
        {
            return false;
        }
    }
    int const before = own.CouplingFlags;
    // The roles are given out only for a new link; changing the bits of an existing one keeps
    // them.
    if (before == 0)
    {
        own.Initiator = true;
        theirs.Initiator = false;
    }
    own.Connected = Other;
    own.CouplingFlags = Flags;
    own.ConnectedEnd = facing;
    theirs.Connected = this;
    theirs.CouplingFlags = Flags;
    theirs.ConnectedEnd = OwnEnd;
    if (WithSound && before != Flags)
    {
        // The exclusive or picks out just the links that changed, so adding a brake hose to a
        // coupled pair sounds the hose and not the coupler.
        set_bits(own.SoundFlags, link_sound_bits(before ^ Flags));
    }
    return true;
}

// Answers in advance and changes nothing. A positive result means the coupler would stay linked, a
// negative one that everything would part, and 0 that there is nothing to release.
int TVehicleParameters::ReleaseCouplerOutcome(int End) const
{
    if (!valid_end(End) || Couplers[End].Connected == nullptr)
    {
        return 0;
    }
    auto const& coupler = Couplers[End];
    double const gap = Neighbours[End].distance;
    // A screw coupler, kind 4, stays hooked while the gap is from 0.01 to 0.2 m, unless this
    // vehicle's coupler is damaged. At 0.05 m the result is positive; pushed together to 0.005 m
    // it is negative.
    bool const keeps_link = (coupler.CouplingFlags & coupling_coupler) != 0 && (DamageFlags & damage_coupler) == 0 &&
                            coupler.EffectiveKind() == 4 && gap >= 0.01 && gap <= 0.2;
    return keeps_link ? coupler.CouplingFlags : -coupler.CouplingFlags;
}

// Returns true when no link remains, also if there was none to begin with. False means the coupler
// itself held and only the other connections were taken off.
bool TVehicleParameters::ReleaseCoupler(int End)
{
    if (!valid_end(End) || Couplers[End].Connected == nullptr)
    {
        return true;
    }
    auto& own = Couplers[End];
    auto* const other = own.Connected;
    TCoupler* const theirs = valid_end(own.ConnectedEnd) ? &other->Couplers[own.ConnectedEnd] : nullptr;
    int const before = own.CouplingFlags;
    // Asked before any flag is altered, because the outcome is worked out from the current
    // CouplingFlags.
    bool const keeps_link = ReleaseCouplerOutcome(End) > 0;
    if (keeps_link)
    {
        own.CouplingFlags &= coupling_coupler;
        if (theirs != nullptr)
        {
            theirs->CouplingFlags &= coupling_coupler;
        }
    }
    else
    {
        // The neighbour is cleared only if it still points back here; one that has since been
        // joined to another vehicle keeps that link.
        if (theirs != nullptr && theirs->Connected == this)
        {
            theirs->Connected = nullptr;
            theirs->ConnectedEnd = -1;
            theirs->CouplingFlags = 0;
        }
        own.Connected = nullptr;
        own.ConnectedEnd = -1;
        own.CouplingFlags = 0;
    }
    int const removed = before & ~own.CouplingFlags;
    if (removed != 0)
    {
        set_bits(own.SoundFlags, 128 | link_sound_bits(removed));
    }
    return !keeps_link;
}

// Returns the force on this vehicle along its own direction. A positive D stretches the coupler
// and a negative one presses the buffers; the damping term works against the speed difference.
double TVehicleParameters::CouplerForce(int End, double dt)
{
    int facing = -1;
    auto* const other = NeighbourPhysics(End, &facing);
    if (other == nullptr)
    {
        return 0.0;
    }
    auto& own = Couplers[End];
    auto& theirs = other->Couplers[facing];
    // -1 when the two vehicles face opposite ways
    double const s = (End == facing) ? -1.0 : 1.0;
    double const gap = Neighbours[End].distance;
    // the distances not yet applied to the positions count ten times: the
    // buffers feel an approach before the gap shows it
    double const pending =
        (End == 0) ? s * other->PendingDistance - PendingDistance : PendingDistance - s * other->PendingDistance;
    // With a gap of 0.02 m and a pending change of -0.003 m, D is -0.01 m, so the buffers already
    // count as pressed.
    double const D = pending * 10.0 + gap;
    double const dV = Velocity - s * other->Velocity;
    bool const adapter = own.AdapterKind != 0;
    bool coupled = own.CouplingFlags != 0;

    // Deflection still holds the value of the previous call here, which tells a new or deeper
    // contact from one that merely lasts. These sound tests must therefore stay ahead of the reset
    // below.
    if (D < 0.0 && own.Deflection > D && dV < -0.1 && !adapter)
    {
        set_bits(own.SoundFlags, (std::abs(dV) > 5.0) ? 4 | 1 : 4);
    }
    else if (coupled && D > 0.001 && own.Deflection <= 0.001 && std::abs(dV) > 0.005 && Speed > 1.0)
    {
        set_bits(own.SoundFlags, (std::abs(dV) > 0.035) ? 2 | 1 : 2);
    }

    own.OverLimit = false;
    own.Deflection = 0.0;
    if (!coupled)
    {
        // A pair that has been uncoupled must first move more than 0.05 m apart before this end
        // may join by itself again; otherwise it would recouple while still touching.
        if (gap > 0.05)
        {
            own.AutoCoupleArmed = true;
        }
        // The real gap decides here and not D, so uncoupled vehicles that do not overlap exert no
        // force even when D is negative.
        if (gap >= 0.0)
        {
            return 0.0;
        }
    }
    double const lower = adapter ? 0.0 : -own.DmaxB;
    // Limits the spring to its travel: with both limits at 0.1 m, a D of -0.15 gives -0.1 and a D
    // of 0.15 gives 0.1. With an adapter the lower limit is 0, so the buffers add no spring force.
    own.Deflection = std::min(own.DmaxC, std::max(lower, D));

    double b = own.beta;
    double c = 0.1 * (own.FmaxC + own.FmaxB);
    if (coupled)
    {
        b = (own.beta + theirs.beta) / 2.0;
        c = 0.1 * ((own.FmaxC + own.FmaxB) + (theirs.FmaxC + theirs.FmaxB)) / 2.0;
    }
    // End 0 is the front, so a stretched coupler there pulls forward with a positive spring term,
    // and one at the rear pulls back.
    double const t = (End == 0) ? -1.0 : 1.0;
    // within the travel the spring is damped; beyond it the spring takes all
    double const within = (std::abs(D) <= std::abs(own.Deflection)) ? b : 1.0;
    double F = 0.0;
    if (D > 0.0)
    {
        // Half the sum is the mean stiffness of both couplers. With 1000000 N/m each, 0.01 m of
        // stretch and a damping share of 0.5, the spring term at the front is 5000 N.
        F = -(own.kC + theirs.kC) * own.Deflection * 0.5 * t * within - c * dV * b;
        own.OverLimit = D > own.DmaxC + theirs.DmaxC;
        if (std::abs(F) > own.FmaxC)
        {
            // Overload has to last more than a second before the coupler can break, and the chance
            // then grows with time: after 2 s, with dt 0.01, the number drawn must be below 0.002.
            // A stretched coupler back within FmaxC starts again from 0.
            own.OverloadTime += static_cast<float>(dt);
            if (Global.crashdamage && !debugmode && own.OverloadTime > 1.f &&
                random_between(0.0, 1.0) < own.OverloadTime * 0.1 * dt)
            {
                BreakCoupler(End);
            }
        }
        else
        {
            own.OverloadTime = 0.f;
        }
    }
    else if (D < 0.0)
    {
        F = -(own.kB + theirs.kB) * own.Deflection * 0.5 * t * within - c * dV * b;
        double const limit =
            (!adapter && theirs.AdapterKind == 0) ? own.DmaxB + theirs.DmaxB : std::min(own.DmaxB, theirs.DmaxB);
        own.OverLimit = -D > limit;
        if (-D >= std::min(limit, 0.01) && own.EffectiveKind() == 5 && theirs.EffectiveKind() == 5 && !coupled &&
            own.AutoCoupleArmed && theirs.AutoCoupleArmed)
        {
            // Only links that both ends join by themselves are made. An empty mask makes
            // CoupleWith refuse, and both ends then stay armed.
            int mask = own.AutomaticFlag & theirs.AutomaticFlag;
            if (own.ControlType != theirs.ControlType)
            {
                mask &= ~coupling_control;
            }
            if (CoupleWith(End, facing, other, mask, false, true))
            {
                set_bits(SoundFlags, 256);
                own.AutoCoupleArmed = false;
                theirs.AutoCoupleArmed = false;
            }
        }
    }
    // Read again because BreakCoupler or CoupleWith may have changed the flags during this call.
    coupled = own.CouplingFlags != 0;
    if (coupled)
    {
        theirs.Force = -F;
    }
    return F;
}

// Expects both velocities along one axis with A behind B, so A slower than B means they are
// parting. Beta must not exceed 1, or the root is not a number. With equal masses of 1000, speeds
// 10 and 0 and Beta 0.75, the speeds become 0 and 5 and the result is 2500.
double TVehicleParameters::Collide(double& VelocityA, double& VelocityB, double MassA, double MassB, double Beta,
                                   bool OnlyApproaching)
{
    if (OnlyApproaching && VelocityA < VelocityB)
    {
        return 0.0;
    }
    double const total = MassA + MassB;
    if (total <= 0.0)
    {
        // nothing with mass to exchange momentum
        return 0.0;
    }
    double const newA = ((MassA - MassB) * VelocityA + 2.0 * MassB * VelocityB) / total;
    double const newB = ((MassB - MassA) * VelocityB + 2.0 * MassA * VelocityA) / total;
    double const kept = std::sqrt(1.0 - Beta);
    VelocityA = kept * newA;
    VelocityB = kept * newB;
    return (newB - newA) * MassA * (1.0 - Beta);
}

// The result tells whether the neighbour is derailed at the end, not whether a collision took
// place.
bool TVehicleParameters::CollisionCheck(int End, double dt)
{
    int facing = -1;
    auto* const other = NeighbourPhysics(End, &facing);
    if (other == nullptr || dt <= 0.0)
    {
        return false;
    }
    auto& own = Couplers[End];
    auto const& theirs = other->Couplers[facing];
    // the neighbour's velocity along this vehicle
    double const s = (End == facing) ? -1.0 : 1.0;
    double const own_before = Velocity;
    double const other_before = s * other->Velocity;
    // front to back: the neighbour at end 0 is ahead of this vehicle
    double own_after = own_before;
    double other_after = other_before;
    // A coupled pair also exchanges momentum while moving apart, since the link pulls as well as
    // pushes.
    bool const only_approaching = own.CouplingFlags == 0;
    double const beta = (own.beta + theirs.beta) / 2.0;
    // The arguments swap with the end so that the vehicle behind is passed first. Dividing the
    // impulse by dt gives a force, which is why a dt of 0 was turned away above.
    double const J =
        ((End == 0) ? Collide(own_after, other_after, TotalMass, other->TotalMass, beta, only_approaching)
                    : Collide(other_after, own_after, other->TotalMass, TotalMass, beta, only_approaching)) /
        dt;

    // CouplerForce limits the deflection to -DmaxB, so this holds only when the buffers were
    // pressed to their full travel.
    if (Global.crashdamage && own.Deflection <= -own.DmaxB &&
        random_fault_test(std::abs(J), (own.FmaxC + 1.0) * 5.0, 0.002))
    {
        BreakCoupler(End);
    }
    if (own.CouplingFlags == 0 || is_derailed(*other))
    {
        double const w = 3.6 * glm::length(heading_velocity(*this) - heading_velocity(*other));
        if (w > 15.0 && !(is_derailed(*this) && is_derailed(*other)))
        {
            write_log("Bad driving: " + Name + " and " + other->Name + " collided with velocity " + whole_number(w) +
                          " km/h",
                      log_type::generic);
            if (Global.crashdamage)
            {
                // The heavier vehicle withstands more: 80 t against 40 t derails only above 30
                // km/h. For the lighter one the formula gives 7.5 km/h, but the outer test still
                // demands more than 15.
                bool const this_derails = w > TotalMass / other->TotalMass * 15.0;
                bool const other_derails = w > other->TotalMass / TotalMass * 15.0;
                if (this_derails)
                {
                    Derail(5);
                }
                if (other_derails)
                {
                    other->Derail(5);
                }
            }
        }
    }
    // A derailed vehicle takes no part in the exchange and keeps the speed Derail left it with.
    if (!is_derailed(*this))
    {
        Acceleration += (own_after - own_before) / dt;
        Velocity = own_after;
    }
    if (!is_derailed(*other))
    {
        other->Acceleration += s * (other_after - other_before) / dt;
        // The factor turns the speed back into the neighbour's own direction.
        other->Velocity = s * other_after;
    }
    return is_derailed(*other);
}

// Clears the coupling bits on both sides but leaves Connected in place, so NeighbourPhysics can
// still find the vehicle through it.
void TVehicleParameters::BreakCoupler(int End)
{
    if (!valid_end(End))
    {
        return;
    }
    auto& own = Couplers[End];
    if (own.EffectiveKind() == 1)
    {
        // an articulated joint holds whatever happens
        return;
    }
    if (set_bits(DamageFlags, damage_coupler))
    {
        IncidentFlag = true;
    }
    // Must be tested before the flags are cleared below, or the parted hose would go unnoticed.
    if ((own.CouplingFlags & coupling_brakehose) != 0)
    {
        // the parted hose vents the brake pipe: the passenger emergency brake
        SetAlarmChain(true);
    }
    own.CouplingFlags = 0;
    if (own.Connected != nullptr && valid_end(own.ConnectedEnd))
    {
        own.Connected->Couplers[own.ConnectedEnd].CouplingFlags = 0;
    }
    write_log("Bad driving: " + Name + " broke a coupler", log_type::generic);
}

void TVehicleParameters::Derail(int Cause)
{
    // A second derailment ends here, so the first cause is kept and the speed is not cut again.
    if (!set_bits(DamageFlags, damage_derailed))
    {
        return;
    }
    DerailCause = Cause;
    IncidentFlag = true;
    SetMainSwitch(false, 0);
    Acceleration *= 0.65;
    Velocity *= 0.65;
    // Uses the speed already reduced: 2 m/s becomes 1.3 m/s, which is 4.68 km/h, and the wheels
    // are stopped.
    if (std::abs(Velocity) * 3.6 < 5.0)
    {
        WheelRotation = 0.0;
        WheelSlip = false;
    }
    write_log("Bad driving: " + Name + " derailed", log_type::generic);
}
