// The speed and brake control: from the orders, the look-ahead and the vehicle ahead, the velocity the driver wants
// now and the acceleration it asks of the train. Every decision step recomputes both; only the smoothed wish and the
// brake test carry over.

#include <algorithm>
#include <cmath>

#include "ai/driver.h"
#include "events/basic_event.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

constexpr std::int32_t driving_modes = Shunt | Loose_shunt | Obey_train | Bank;

bool is_road(TVehicleParameters const& Vehicle)
{
    return (Vehicle.Category & 2) != 0;
}

// The rails are slippery while the weather lowers their friction.
bool slippery()
{
    return simulation::rail_friction_factor < 1.f;
}

// Whether the order holds only driving-mode bits.
bool in_driving_mode(std::int32_t Order)
{
    // Zero has no foreign bit, yet it is no driving mode and needs its own test.
    return Order != 0 && (Order & ~driving_modes) == 0;
}

// The deceleration that stops from U (km/h) to W over the distance; the strongest braking of the step over no
// distance at all.
double deceleration_over(double W, double U, double Distance, double Strongest)
{
    // Written as a negation so that a distance that is not a number also lands here.
    if (!(Distance > 0.0))
    {
        return W < U ? Strongest : 0.0;
    }
    // 25.92 is 2 * 3.6 * 3.6, which turns km/h squared over metres into m/s². From 72 km/h to a
    // stand over 200 m gives about -1.0. The result is negative when slowing down, and the added
    // 0.1 keeps very short distances from blowing it up.
    return (W * W - U * U) / (Distance * 25.92 + 0.1);
}

} // namespace

// VelocityStep calls this at the start of each step. FollowVehicleAhead and BrakeToTarget then
// change these values, so their cuts last for one step and must not be expected to carry over.
void TAIDriver::SetDrivingConstants()
{
    DecisionInterval = 0.5;
    bool const road = OccupiedPhysics != nullptr && is_road(*OccupiedPhysics);
    WaitTime = road ? 3.0 : 65.0;
    AccelerationMax = road ? 2.0 : 0.85;
}

// Sets the window before a stop in which BrakeToTarget changes its behaviour, and the tolerances
// above and below the wanted speed that AdjustAcceleration works with. Bank leaves the four values
// as they were.
void TAIDriver::SetProximityDistances()
{
    if (OccupiedPhysics == nullptr)
    {
        return;
    }
    auto const& occupied = *OccupiedPhysics;
    double const n = ConsistVehicleCount;
    double const speed = occupied.Speed;
    bool const road = is_road(occupied);
    bool const many = ConsistVehicleCount > 1;
    auto const set = [&](double Min, double Max, double Plus, double Minus)
    {
        MinProximityDist = Min;
        MaxProximityDist = Max;
        VelPlus = Plus;
        VelMinus = Minus;
    };
    // The direction-change bit is masked out, so a train about to reverse keeps the window of its
    // underlying order.
    switch (CurrentOrder() & ~Change_direction)
    {
    case Connect:
        if ((DriveFlags & 0x10) != 0)
        {
            set(-1.0, 0.0, 1.0, 0.5);
        }
        else
        {
            set(2.0, 5.0, 2.0, 1.0);
        }
        break;
    case Disconnect:
        set(1.0, 10.0, 1.0, 0.5);
        break;
    case Shunt:
    {
        // The caps of 25 and 50 apply before the extra is added. Twelve vehicles with EIMCtrlType
        // 1 on dry rails get 17 + 5 = 22 m and 22 + 5 = 27 m.
        double extra = 0.0;
        if (ControlledPhysics != nullptr && ControlledPhysics->EIMCtrlType > 0)
        {
            extra += 5.0;
        }
        if (slippery() && many)
        {
            extra += 5.0;
        }
        set(std::min(n + 5.0, 25.0) + extra, std::min(n + 10.0, 50.0) + extra, 2.0, std::min(0.1 * ShuntSpeed, 3.0));
        break;
    }
    case Loose_shunt:
        set(-1.0, 0.0, 2.0, 0.5);
        break;
    case Obey_train:
        if (road)
        {
            // At 50 km/h on dry ground the window is 10 to 18.75 m and the upper tolerance 5 km/h.
            double const extra = slippery() ? 0.75 : 0.0;
            set(std::max(0.2 * speed, 3.5) + extra, std::max(0.375 * speed, 9.5) + extra, std::min(0.1 * speed, 10.0),
                2.0);
        }
        else
        {
            // Twenty vehicles with light brakes on dry rails get 15 to 30 m.
            double extra = HeavyBraking[0] ? 10.0 : 0.0;
            if (slippery() && many)
            {
                extra += 5.0;
            }
            bool const late = (DriveFlags & 0x40) != 0;
            set(std::clamp(n + 5.0, 10.0, 15.0) + extra, std::clamp(n + 10.0, 15.0, 40.0) + extra,
                late ? 5.0 : std::min(std::max(std::ceil(0.05 * VelDesired), 2.0), 5.0),
                late ? 1.0 : std::min(std::max(std::round(0.05 * VelDesired), 1.0), 5.0));
            // A standing train measures the way to a stop against this wider limit, so
            // BrakeToTarget does not start it for a stop 50 m away or less.
            if (speed < 0.1)
            {
                MaxProximityDist = 50.0;
            }
        }
        break;
    case Bank:
        break;
    default:
        set(5.0, 10.0, 2.0, 5.0);
        break;
    }
}

// Runs one decision step. The order and the table give the first limits, FollowVehicleAhead and
// ApplySpeedLimits tighten them, BrakeToTarget turns them into an acceleration, and
// AdjustAcceleration and BrakeTest correct it. The order of these calls matters: BrakeToTarget
// overwrites AccDesired, so anything meant to change that value has to come after it, whereas cuts
// to AccelerationMax and ActualProximityDist have to come before. OccupiedPhysics is tested here
// and the helpers use it without a test of their own.
void TAIDriver::VelocityStep(double Range)
{
    if (OccupiedPhysics == nullptr || ControlledPhysics == nullptr)
    {
        return;
    }
    auto const& occupied = *OccupiedPhysics;
    SetDrivingConstants();
    VelDesired = ConsistSpeedLimit;
    AccDesired = AccelerationMax;
    auto const order = CurrentOrder();
    if ((order & Obey_train) != 0)
    {
        double const timetable = Timetable.max_velocity;
        // A timetable speed of 0 means that none is given, not that the train must stand.
        if (timetable > 0.0)
        {
            VelDesired = LowerLimit(VelDesired, timetable);
        }
    }
    // A negative velocity means no limit, so BrakeToTarget has no target until something sets one.
    VelocityNext = -1.0;
    if ((order & (Obey_train | Bank)) == 0)
    {
        SetVelocityLimits(ShuntSpeed, ShuntSpeed, 0);
        VelDesired = LowerLimit(VelDesired, ShuntSpeed);
    }
    if ((order & ~Change_direction) == Disconnect)
    {
        // While vehicles remain to be uncoupled, the train creeps at 2 km/h only with flag 0x8 set
        // and its direction already as ordered; otherwise it stands.
        if (UncoupleCount >= 0)
        {
            if ((DriveFlags & 0x8) != 0 && DirectionOrder == Direction)
            {
                SetVelocityLimits(2.0, 0.0, 0);
            }
            else
            {
                SetVelocityLimits(0.0, 0.0, stop_joining);
            }
        }
        else if ((DriveFlags & 0x8) != 0)
        {
            SetVelocityLimits(0.0, 0.0, stop_joining);
        }
    }
    VelLimitBefore = VelDesired;
    LimitEndDistance = -1.0;
    ActualProximityDist = Range;
    SwitchEndDistance = -1.0;

    // Without a prepared engine the step ends here with a stop and a light braking wish. The table
    // is not read and the smoothed wish stays as it was.
    if ((DriveFlags & drive_flag::engine_prepared) == 0)
    {
        VelDesired = 0.0;
        VelocityNext = 0.0;
        AccDesired = std::min(AccDesired, -0.05);
        return;
    }

    // the scan sets the velocity now, the distance and velocity of the next limiting point and the wish it asks for
    std::int32_t code = TableUpdate(VelDesired, ActualProximityDist, VelocityNext, AccDesired);
    // Code 1 asks for fresh table upkeep. The table is read again just once, so a second 1 falls
    // through the switch and changes nothing.
    if (code == 1)
    {
        TableCheck(Range);
        code = TableUpdate(VelDesired, ActualProximityDist, VelocityNext, AccDesired);
        if (VelocityNext != 0.0 && (DriveFlags & drive_flag::start_mode) != 0)
        {
            VelocityAllowed = -1.0;
        }
    }
    bool const driving = in_driving_mode(CurrentOrder());
    switch (code)
    {
    case 2:
        if (driving && std::abs(VelocityAllowed) >= 1.0)
        {
            HandleCommand("SetVelocity", VelocityAllowed, VelocityNext, nullptr, stop_command);
        }
        break;
    case 5:
        if (driving)
        {
            // In a driving mode the limits go through the command handler. For other orders that
            // want a coupling they are set directly.
            HandleCommand("ShuntVelocity", VelocityAllowed, VelocityNext, nullptr, stop_command);
        }
        else if (CouplingFlagsWanted != 0)
        {
            SetVelocityLimits(VelocityAllowed, VelocityNext, 0);
        }
        break;
    case 12:
        // The event may speak to the driver only when the train has come to a stand.
        if (driving && occupied.Speed < 0.1 && NextEventPoint != nullptr)
        {
            NextEventPoint->send_input_to(*this);
        }
        break;
    default:
        break;
    }

    DepartureChecks();
    // The order is read again instead of using the copy from the top, so that a change made by the
    // command handler or the departure checks takes effect in this step.
    if ((CurrentOrder() & ~Change_direction) == Release_engine)
    {
        SetVelocityLimits(0.0, 0.0, stop_off);
    }
    if ((CurrentOrder() & Change_direction) != 0)
    {
        SetVelocityLimits(0.0, 0.0, stop_change_direction);
    }

    FollowVehicleAhead();
    ApplySpeedLimits();
    BrakeToTarget(Range);
    AdjustAcceleration();
    BrakeTest();

    // Only wishes above -0.05 are smoothed, so braking acts at once. A smoothed value of 0.2 and a
    // wish of 0.7 give 0.8 * 0.2 + 0.2 * 0.7 = 0.3.
    if (AccDesired > -0.05)
    {
        AccDesiredSmoothed = 0.8 * AccDesiredSmoothed + 0.2 * AccDesired;
        AccDesired = AccDesiredSmoothed;
    }
    // This has to follow the smoothing, which could otherwise leave some traction in the wish of a
    // train that should stand.
    if (VelDesired == 0.0)
    {
        AccDesired = std::min(AccDesired, -0.05);
    }
    AccDesired = std::min(AccDesired, AccelerationMax);
    double const limit = is_road(occupied) ? 2.0 : 0.9;
    // A wish that is not finite becomes the hardest braking, and a velocity that is not finite
    // becomes a stop.
    AccDesired = std::isfinite(AccDesired) ? std::clamp(AccDesired, -limit, limit) : -limit;
    if (!std::isfinite(VelDesired))
    {
        VelDesired = 0.0;
    }

    // reversing at a shunting signal
    auto const now = CurrentOrder() & ~Change_direction;
    bool const shunting = now == Connect || now == Shunt || now == Loose_shunt || now == Wait_for_orders;
    // With Connect, a signal farther away than the vehicle to be coupled gives no reason to turn
    // back.
    if (VelocityNext == 0.0 && (DriveFlags & 0x10) == 0 && shunting &&
        (now != Connect || std::min(SignalDistance, 2000.0) <= ObstacleDistance))
    {
        std::int32_t const signal = CheckShuntSignalAhead(1000.0);
        if (signal != 0)
        {
            if (signal == 12)
            {
                // Flag 0x80 makes ApplySpeedLimits hold the standing train in a driving mode while
                // VelSignalNext is 0.
                DriveFlags |= 0x80;
            }
            DirectionOrder = -Direction;
            // From the next step on, the Change_direction bit sets both velocity limits to 0, so
            // the train stops before it reverses.
            Orders[OrderPos] |= Change_direction;
        }
    }
}

// Lowers speed and acceleration for the vehicle ahead; below, u is the own speed, e the gap and f
// the other's speed. A vehicle at least 5 km/h faster, or 5000 m away or more, is ignored.
void TAIDriver::FollowVehicleAhead()
{
    auto const& occupied = *OccupiedPhysics;
    double const u = SignedSpeed();
    double const e = ObstacleDistance;
    double const f = ObstacleVehicle != nullptr && ObstacleVehicle->Physics != nullptr
                         ? ObstacleVehicle->Physics->Speed
                         : 0.0;
    bool const road = is_road(occupied);
    if (VelDesired < 0.0)
    {
        VelDesired = ConsistSpeedLimit;
    }
    if (ObstacleVehicle == nullptr || e >= 5000.0 || f - u >= 5.0)
    {
        return;
    }
    ActualProximityDist = std::min(ActualProximityDist, e);
    if (e < (road ? 100.0 : 250.0))
    {
        // On rails the limit does not fall below 20 here: f = 12 gives at most 20, f = 50 at most
        // 50.
        VelDesired = LowerLimit(VelDesired, std::max(road ? 40.0 : 20.0, f));
        if (u > VelDesired + VelPlus)
        {
            // A negative ceiling forces braking, because later steps and the final clamp hold the
            // wish at or below it.
            AccelerationMax = std::min(AccelerationMax, road ? -0.65 : -0.3);
        }
    }
    auto const order = CurrentOrder() & ~Change_direction;
    // With MaxProximityDist 30 and a braking distance of 200 the closer control begins below 260
    // m.
    if (e - MaxProximityDist - 1.15 * BrakingDistance < 0.0)
    {
        if (f < 10.0)
        {
            // Behind a standing vehicle this allows 20 km/h beyond 100 m and 4 km/h nearer.
            VelDesired = std::floor(LowerLimit(VelDesired, e > 100.0 ? f + 20.0 : std::min(f + 4.0, 8.0)));
            if (order == Connect || order == Loose_shunt)
            {
                AccelerationMax = std::min(AccelerationMax, 0.35);
                // When the aim is contact the target speed stays above zero: 2 km/h towards a
                // standing vehicle.
                VelocityNext = std::floor(std::min(f + 2.0, 8.0));
            }
            else
            {
                VelocityNext = 0.0;
                if (e <= MinProximityDist)
                {
                    VelDesired = 0.0;
                }
                if (order == Obey_train && !road)
                {
                    // Brings the target closer, so that the train stops short of the vehicle by
                    // that much more.
                    ActualProximityDist -= StandingScanBase;
                }
            }
        }
        else if (e < (road ? 0.5 * u + MaxProximityDist : 2.0 * u + 2.0 * MaxProximityDist))
        {
            AccelerationMax = std::min(AccelerationMax, -0.9);
            VelocityNext = LowerLimit(VelDesired, std::round(f) - 5.0);
            if (e <= (road ? MaxProximityDist : 2.0 * MaxProximityDist))
            {
                VelDesired = VelocityNext;
            }
        }
        DecisionInterval = occupied.Speed > 0.05 ? 0.1 : 2.0;
    }
    else if (order == Connect)
    {
        VelDesired = LowerLimit(VelDesired, e > 100.0 ? 20.0 : 4.0);
    }
}

// A negative limit means none and is skipped.
void TAIDriver::ApplySpeedLimits()
{
    auto const& occupied = *OccupiedPhysics;
    if (VelocityAllowed >= 0.0)
    {
        VelDesired = LowerLimit(VelDesired, VelocityAllowed);
    }
    if (occupied.TrackData.SpeedLimit >= 0.0)
    {
        VelDesired = LowerLimit(VelDesired, occupied.TrackData.SpeedLimit);
    }
    UpdatePassengerExchange();
    if (PassengerExchangeTime > 0.f || occupied.Speed > 2.0)
    {
        // A timer below zero holds the train at a stand. For a moving train with no exchange due
        // the result is -0.0, which is not below zero and holds nothing.
        ExchangeTimer = -PassengerExchangeTime;
    }
    if (ExchangeTimer < 0.0)
    {
        VelDesired = 0.0;
        RequestHint(93);
    }
    else if (CurrentOrder() == Wait_for_orders ||
             (in_driving_mode(CurrentOrder() & ~Change_direction) && occupied.Speed < 0.01 &&
              (DriveFlags & 0x80) != 0 && VelSignalNext == 0.0))
    {
        VelDesired = 0.0;
    }
}

// Finds the acceleration that brings the train to VelocityNext within ActualProximityDist. It has
// nothing to do unless a target is set, lies within Range and is no higher than the present speed.
void TAIDriver::BrakeToTarget(double Range)
{
    auto const& occupied = *OccupiedPhysics;
    double const a = VelDesired;
    double const w = VelocityNext;
    double const f = ActualProximityDist;
    double const u = SignedSpeed();
    bool const road = is_road(occupied);
    AccDesired = a != 0.0 ? AccelerationMax : -0.01;
    if (!(w >= 0.0 && f <= Range && w <= u))
    {
        return;
    }
    auto const order = CurrentOrder() & ~Change_direction;
    StopPointBrakes = false;
    if (u > 0.05 && w == 0.0 && StopPointLimits && !road)
    {
        // a station stop: the head is brought to the stop point itself
        StopPointBrakes = true;
        AccDesired = StopPointBraking(f);
        // Close to the stop the driver decides more often, since a long interval would cost too
        // much distance.
        DecisionInterval = f < MaxProximityDist ? 0.1 : DecisionInterval;
        return;
    }
    if (u > 0.05)
    {
        // Inside the near limit a stop is demanded through VelDesired, and AdjustAcceleration
        // supplies the braking. A target already met within VelPlus needs no more braking.
        if (f <= MinProximityDist)
        {
            if (w == 0.0)
            {
                VelDesired = 0.0;
            }
            else if (u <= w + VelPlus)
            {
                AccDesired = std::max(AccelerationMax, 0.0);
            }
            DecisionInterval = 0.1;
            return;
        }
        if (f < MaxProximityDist && w == 0.0)
        {
            // A train that is to couple or shunt up to something near creeps on at 5 km/h at most;
            // braking to a stand here would leave it short.
            if (road || ((order == Connect || order == Shunt) && ObstacleDistance < 50.0))
            {
                VelDesired = LowerLimit(a, 5.0);
            }
            else
            {
                VelDesired = 0.0;
                // The braking aims at half the minimum distance. At 14.4 km/h with 14.9 m left and
                // a minimum of 10, 10 m remain to brake in and the wish is -0.8.
                double const over = f + 0.1 - 0.5 * MinProximityDist;
                double const wish = over > 0.0 ? (0.0 - u * u) / (over * 25.92) : -0.9;
                AccDesired = std::min(wish, BrakeDeceleration);
            }
        }
        else if (f >= MaxProximityDist)
        {
            AccDesired = AccelerationMax;
            double const c = LowerLimit(a, f > 10.0 ? 10.0 : 5.0);
            if (u > c)
            {
                double const factor = BrakingDistanceFactor(w);
                double const o = factor * BrakingDistance;
                double const R = road ? o : std::max(o, order == Connect ? 25.0 : 100.0);
                // On rails with a braking distance of 300, factor 1 and MaxProximityDist 30,
                // braking is weighed from 630 m on.
                if (std::max(MaxProximityDist, R) + o >= f - MaxProximityDist)
                {
                    double const A = w * factor;
                    // The reduced speed should be reached before the target point. For 35 km/h on
                    // dry rails the factor is 2 and the margin 70 m, so 500 m leave 430 to brake
                    // in. Close by, the distance does not shrink below the smaller of f and the
                    // margin.
                    double const D = std::max(std::min(f, A), f - A);
                    AccDesired = std::min(deceleration_over(w, u, D, road ? -2.0 : -0.9), AccDesired);
                }
            }
        }
        AccDesired = std::min(AccDesired, AccelerationMax);
        return;
    }
    if (w > 0.0)
    {
        AccDesired = AccelerationMax;
    }
    else if (f > (road ? MinProximityDist : MaxProximityDist) && AccelerationMax > 0.0)
    {
        AccDesired = AccelerationMax;
    }
    else
    {
        VelDesired = 0.0;
    }
}

// Keeps pulling until light braking is just enough to stop at the point, then follows the curve v²
// / 2s. At 20 m/s with light braking of 0.2 and a lag of 2 s, braking starts at 1000 + 40 = 1040
// m.
double TAIDriver::StopPointBraking(double Distance) const
{
    auto const& occupied = *OccupiedPhysics;
    double const v = occupied.Speed / 3.6;
    // the brakes answer a step within about a quarter of the distributor's application time
    double const lag = 0.25 * (occupied.BrakeDelayFlag == 1 ? occupied.BDelay[0] : occupied.BDelay[2]);
    // the lightest step brakes about as the table's light braking at this speed, the first step being the larger
    double const light = std::max(CurrentBrakeBase * BrakeStepFirst, 0.05);
    bool const braking = BrakeLevel > 0.0 || !BrakesReleased;
    if (!braking && Distance > v * v / (2.0 * light) + v * lag)
    {
        return AccelerationMax;
    }
    // Once the brakes are on, the lag has been spent and is no longer taken off. The floor of 0.5
    // m keeps the division finite at the stop point.
    double const left = std::max(Distance - (braking ? 0.0 : v * lag), 0.5);
    return std::max(-v * v / (2.0 * left), -0.9);
}

// Corrects the wish for the speed against VelDesired, for brakes still acting and for the load on
// the couplers. Road vehicles take only the short first branch.
void TAIDriver::AdjustAcceleration()
{
    auto const& occupied = *OccupiedPhysics;
    double const u = SignedSpeed();
    double const c = VelDesired;
    if (is_road(occupied))
    {
        if (c < u)
        {
            if (c == 0.0)
            {
                AccDesired = std::min(AccDesired, -0.9);
            }
            else if (u > c + VelPlus)
            {
                AccDesired = std::min(AccDesired, -0.5 * CurrentBrakeBase);
            }
            else
            {
                AccDesired = std::min(AccDesired, std::max(AccelerationMax, 0.0));
            }
        }
        return;
    }
    // During a station stop the curve from StopPointBraking stands until the last metre; the hard
    // braking for a zero speed would stop the train too early.
    if (c < u && !(StopPointBrakes && ActualProximityDist > 1.0))
    {
        if (c == 0.0)
        {
            AccDesired = std::min(AccDesired, -0.85);
        }
        else if (u > c + VelPlus)
        {
            AccDesired = std::min(AccDesired, BrakeDeceleration - 0.05);
        }
        else
        {
            AccDesired = std::min(AccDesired, std::max(AccelerationMax, 0.0));
        }
    }
    if (ConsistBrakeDeceleration > 0.025)
    {
        // A look ahead at where the speed is heading: 40 km/h, a reference of 0.1 and a brake base
        // of 0.2 give p = 42.4. With VelDesired 44 and VelMinus 4, h is 0.4, and a ceiling of 0.85
        // becomes 0.31. Traction thus fades out before the wanted speed is reached.
        double const p = (1.0 - CurrentBrakeBase) * 30.0 * AccelerationReference + u;
        if (c >= p)
        {
            double const h = VelMinus > 0.0 ? std::min(VelMinus, std::max(c - p, 0.0)) / VelMinus : 1.0;
            AccDesired = std::min(h * AccelerationMax - (1.0 - h) * 0.05, AccDesired);
        }
        else if (c != 0.0)
        {
            AccDesired = std::min(BrakeDeceleration - 0.05, AccDesired);
            if (HeavyBraking[0] && CurrentBrakeBase > 0.2)
            {
                AccDesired -= std::min(0.15, CurrentBrakeBase - 0.2);
            }
        }
        else
        {
            AccDesired = std::min(-0.85, AccDesired);
        }
        if (occupied.Speed > 0.05)
        {
            // Overspeed adds up to 0.75 of braking: 2 km/h too fast adds 0.3, and from 5 km/h on
            // it grows no further.
            AccDesired = AccDesired - ConsistBrakeDeceleration - 0.15 * std::min(5.0, std::max(u - VelDesired, 0.0));
        }
    }
    // what the trailing coupler's buffers take
    int const trailing = occupied.CabDir >= 0 ? 1 : 0;
    double g = ConsistMass > 0.0 ? 0.5 * occupied.Couplers[trailing].FmaxB / ConsistMass : AccelerationMax;
    // With unpowered vehicles in the train the pull is reduced to a fifth up to 8 km/h and reaches
    // its full value at 40.
    if (ConsistVehicleCount > ConsistPoweredCount)
    {
        g *= std::min(std::max(0.025 * u, 0.2), 1.0);
    }
    if (std::isfinite(g))
    {
        // The floor of 0.1 lets even a very heavy train start, yet a lower AccelerationMax still
        // wins.
        AccDesired = std::min(AccDesired, std::min(AccelerationMax, std::max(0.1, g)));
    }
    if (c > u)
    {
        double const d = (!BrakesReleased || VelocityNext > u - 40.0) ? 0.8 * CurrentBrakeBase : -BrakeDeceleration;
        // Below the wanted speed, a braking wish too weak to matter is raised to -0.05. A traction
        // wish passes through unchanged.
        if (AccelerationCorrection() * -AccDesired < d / (1.2 * BrakingDistanceFactor(VelocityNext)))
        {
            AccDesired = std::max(AccDesired, -0.05);
        }
    }
}

// Steps through one brake test by BrakeTestState: 0 waits for a suitable moment, 1 and 2 take off
// the power, 3 brakes, 4 waits for the release, and 5 ends it. Nothing here leads back to 0. It
// comes after the other corrections because states 1 to 3 overwrite the wish.
void TAIDriver::BrakeTest()
{
    auto& occupied = *OccupiedPhysics;
    if (!AIControl || is_road(occupied) || (CurrentOrder() & ~Change_direction) != Obey_train ||
        occupied.BrakeHandle == 6)
    {
        return;
    }
    double const b = SignedSpeed();
    double const t = LogTime;
    switch (BrakeTestState)
    {
    case 0:
    {
        double const c = Timetable.max_velocity;
        // The test needs a train near its timetable speed: above 58 km/h for a limit of 120, above
        // 38 for one of 40.
        if ((DriveFlags & drive_flag::in_charge) != 0 && b < VelDesired && ConsistBrakeDeceleration >= 0.0 &&
            AccDesired >= 0.05 && c >= 10.0 && b > std::min(60.0, c) - 2.0)
        {
            BrakeTestTime = t;
            BrakeTestSpeed = b;
            BrakeTestState = 1;
        }
        break;
    }
    case 1:
    case 2:
        // This lies just below the -0.05 from which VelocityStep smooths, so it takes effect
        // unsmoothed.
        AccDesired = -0.06;
        VelDesired = BrakeTestSpeed;
        if (BrakeTestState == 1 && t - BrakeTestTime > 1.0)
        {
            DirectBrakeHandle = true;
            occupied.SetEpBrakeControl(false);
            BrakeTestState = 2;
        }
        else if (BrakeTestState == 2 && t - BrakeTestTime > 2.0)
        {
            BrakeTestSpeed = b;
            BrakeTestTime = t;
            BrakeTestTargetSpeed = b - 8.0;
            BrakeTestState = 3;
        }
        break;
    case 3:
        VelDesired = BrakeTestSpeed;
        AccDesired = std::min(1.21 * BrakeDeceleration, std::max(1.01 * BrakeDeceleration, -AccelerationReference));
        if (b <= BrakeTestTargetSpeed)
        {
            BrakeTestDeceleration = AccelerationReference;
            BrakeTestReleaseTime = t;
            // The field held the start time and from here on holds the duration.
            // BrakeTestReleaseTime changes its meaning in the same way in state 4.
            BrakeTestTime = t - BrakeTestTime;
            BrakeTestState = 4;
        }
        break;
    case 4:
        if (BrakesReleased)
        {
            // State 1 switched this brake control off; it comes back only for the system kind that
            // uses it.
            if (BrakeSystemKind == 2)
            {
                occupied.SetEpBrakeControl(true);
            }
            BrakeTestEndSpeed = b;
            DirectBrakeHandle = false;
            BrakeTestReleaseTime = t - BrakeTestReleaseTime;
            BrakeTestState = 5;
        }
        break;
    default:
        break;
    }
}
