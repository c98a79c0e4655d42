// The driver's step: its clocks every simulation step, and at every decision step the survey of the consist, the
// braking distance, the look-ahead and the obstacle ahead, the vigilance system, wheel slip, the horn, the commands
// the vehicle received, the order queue and the procedure of the current order, then the speed control and the
// driving controls. Every action is a hint: a driver in AI control acts, a human is advised.

#include <algorithm>
#include <cmath>

#include "ai/driver.h"
#include "brakes/brake.h"
#include "brakes/driver_handle.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/random.h"
#include "events/event_hooks.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

// The orders under which a standing train adds to StandingTimer and under which DepartureChecks
// may begin a new waiting period.
constexpr std::int32_t driving_modes = Shunt | Loose_shunt | Obey_train | Bank;
constexpr std::int32_t needs_engine = 0x1fc;  // change of direction, coupling, uncoupling and the driving modes
constexpr std::int32_t shunting_modes = 0x68; // Connect, Shunt, Loose_shunt

// Category is a bit mask, so this tests its lowest bit rather than comparing the whole value.
bool is_rail(TVehicleParameters const& Vehicle)
{
    return (Vehicle.Category & 1) != 0;
}

bool is_road(TVehicleParameters const& Vehicle)
{
    return (Vehicle.Category & 2) != 0;
}

// The end of the consist's end vehicle that faces the rest of the consist: the one coupled.
int InnerEnd(TDynamicObject const& End)
{
    // End 1 is tested first. A vehicle standing alone, or one without physics, gives 0, so callers
    // always get a usable coupler index.
    return End.Physics != nullptr && End.Physics->Couplers[1].CouplingFlags != 0 ? 1 : 0;
}

// The vehicles have no option that keeps the front pantograph raised through a long stop.
constexpr bool long_stop_pantographs = false;

bool is_diesel(TVehicleParameters const& Vehicle)
{
    return Vehicle.EngineType == enginekind_diesel || Vehicle.EngineType == enginekind_diesel_electric;
}

// The effective cylinder pressure: what the springs of a spring brake press is not the air brake's.
double effective_brake_pressure(TVehicleParameters const& Vehicle)
{
    return Vehicle.BrakePress;
}

} // namespace

// Each call restarts the wait: WaitTimer goes to -WaitTime and Update counts it up, so
// DepartureChecks sees a positive value only after WaitTime has passed without a new limit. A
// negative Velocity counts as permission to drive, not as a stop.
void TAIDriver::SetVelocityLimits(double Velocity, double VelocityNextValue, std::int32_t Reason)
{
    WaitTimer = -WaitTime;
    if (Velocity != 0.0)
    {
        StopReason = stop_none;
        constexpr std::int32_t departing = Prepare_engine | Change_direction | Shunt | Loose_shunt | Obey_train | Bank;
        // Of the bits 0x510 just 0x100 may be set: flags 0x100 pass, 0x500 do not. The 0x200 set
        // here is used up by Update, which sounds the departure horn when the controller takes
        // power.
        if (OccupiedPhysics != nullptr && is_rail(*OccupiedPhysics) && (CurrentOrder() & departing) != 0 &&
            (DriveFlags & 0x510) == 0x100 && OccupiedPhysics->Speed < 1.0 && (Velocity >= 1.0 || Velocity < 0.0))
        {
            DriveFlags |= 0x200;
        }
    }
    else if (Reason != 0)
    {
        // A stop given with reason 0 keeps the reason already recorded.
        StopReason = Reason;
    }
    VelocityAllowed = Velocity;
    VelocityNext = VelocityNextValue;
}

// Runs in two parts: the clocks advance on each call, and everything below the decision gate runs
// once per decision interval. Both parts need the driver in charge, a ready simulation and both
// physics objects, which the methods called from here dereference without checking again.
void TAIDriver::Update(double dt)
{
    if ((DriveFlags & drive_flag::in_charge) == 0 || !simulation::is_ready || OccupiedPhysics == nullptr ||
        ControlledPhysics == nullptr)
    {
        return;
    }
    auto& occupied = *OccupiedPhysics;
    auto& engine = *ControlledPhysics;

    // the clocks
    LogTime += dt;
    WaitTimer += dt;
    BrakeChangeDelay -= dt;
    if (occupied.Handle != nullptr && occupied.BrakeCtrlPosR != occupied.Handle->PositionOf(handle_notch::filling))
    {
        BrakeHandleOffTime += dt;
    }
    ExchangeTimer += dt;
    DecisionTimer += dt;
    ReactionTimer += dt;
    if (occupied.Speed < 0.05 && (CurrentOrder() & driving_modes) != 0)
    {
        StandingTimer += dt;
    }
    else
    {
        StandingTimer = 0.0;
    }
    HornTimer -= dt;
    LogTimer += dt;
    // Subtracting the period instead of zeroing keeps the remainder, so rows stay close to 0.05
    // apart on average although steps do not fall on that grid. At most one row is written per
    // step.
    if (physicslog && LogTimer > 0.05)
    {
        WritePhysicsLogRow();
        LogTimer -= 0.05;
    }

    // the decision gate
    double const interval = std::min(DecisionInterval, 2.0);
    // The interval is capped at 2 seconds, so a large DecisionInterval cannot put the driver to
    // sleep for longer.
    if (interval > DecisionTimer)
    {
        return;
    }
    // The excess is carried over: with an interval of 0.5 and a timer at 0.62, the next decision
    // starts from 0.12.
    DecisionTimer -= interval;

    UpdateHints();
    // Has to precede the rest of the step: it refreshes BrakesReleased, TrainBrakeApplied and, for
    // multiple units, BrakeDeceleration, and it may withdraw EngineReady, all of which are read
    // below.
    SurveyConsist();

    // the braking distance
    double const v = std::max(std::ceil(occupied.Speed), 2.0);
    // Speed is rounded up and taken as at least 2, so the distance never falls to zero. At 59.3, v
    // is 60 and the distance 6000 times BrakingCoefficient.
    BrakingDistance = v * BrakingCoefficient * (v + 40.0);
    if (ConsistMass > 1000000.0)
    {
        BrakingDistance *= 2.0;
    }
    // A known deceleration replaces the estimate above, the doubling for heavy trains included.
    // With v at 72 and -0.5 it gives 5184 / 25.92 / 0.5 = 400. The threshold also keeps the
    // divisor away from zero.
    if (is_rail(occupied) && BrakeDeceleration < -0.05)
    {
        BrakingDistance = v * v / 25.92 / -BrakeDeceleration;
    }
    // These two additions come after the replacement, so they lengthen either result; at v 60 this
    // one adds 120.
    if (occupied.BrakeDelayFlag == 1)
    {
        BrakingDistance += 2.0 * v;
    }
    if (occupied.Speed > 15.0 && engine.EngineType == enginekind_induction_motor && engine.TrainType == trainkind_ezt)
    {
        BrakingDistance += 10.0;
    }

    SetProximityDistances();

    // The range is never below 750. A moving train with a braking distance of 300 would need 700
    // and gets 750; with 600 it gets 1000.
    ScanRange =
        std::max(occupied.Speed > 1.0 ? BrakingDistance + 400.0 : 30.0 * StandingScanBase, 750.0);
    // ReleaseEngine clears this flag together with the table, so the table is not filled again
    // until the engine has been prepared.
    if ((DriveFlags & drive_flag::engine_prepared) != 0)
    {
        TableCheck(ScanRange);
    }

    // Must run before ProcessOrder, whose coupling and pushing steps rely on the obstacle found in
    // this same decision.
    FindObstacle(ScanRange);
    CheckVigilance(interval);

    if (EngineReady)
    {
        // wheel slip
        if (engine.WheelSlip)
        {
            RequestHint(60);
            RequestHint(84);
            RequestHint(86);
            RequestHint(92);
            ++SlipCount;
        }
        else if (engine.ImaxActive > 0 && std::abs(engine.MotorCurrent) > 0.75 * engine.ImaxActive)
        {
            // Acts before any slip shows: with ImaxActive at 400 the hint comes above 300, in
            // either direction of the current. An ImaxActive of zero switches the rule off.
            RequestHint(60);
        }
        else if (engine.Sanding)
        {
            RequestHint(61);
        }
        // the horn
        bool const sounding = occupied.WarningSignal != 0;
        // HornTimer is the request and WarningSignal the actual state, so a hint is issued just
        // when the two disagree. Other methods sound the horn by setting a positive time.
        if (HornTimer > 0.0 && !sounding)
        {
            RequestHint(73, 1.f);
        }
        else if (HornTimer <= 0.0 && sounding)
        {
            RequestHint(74);
        }
        if (occupied.Speed > 1.0)
        {
            // Being in motion turns 0x400 back into 0x100, which lets SetVelocityLimits arm the
            // departure horn for the next start.
            DriveFlags = (DriveFlags & ~0x400) | 0x100;
        }
        // the departure horn, once the controller takes power
        if ((DriveFlags & 0x200) != 0 && BrakesReleased && engine.MainControllerPowerPosition() > 0)
        {
            // Clearing 0x200 makes this happen once per start, and 0x400 bars a new arming until
            // the train has moved. A selector of 0 is raised to 1 so that some horn is chosen.
            HornTimer = 0.3;
            RequestHint(73, static_cast<float>(std::max(Vehicle->HornSelector, 1)));
            DriveFlags = (DriveFlags & ~0x600) | 0x400;
        }
        ManagePantographs();
        // ReactionTimer is set below zero to make the driver pause, and counts up in Update;
        // ManagePantographs just above may have done so in this very step.
        if (ReactionTimer > 0.0)
        {
            SetLightsForOrder();
            bool const doors_open = !occupied.Doors[0].IsClosed || !occupied.Doors[1].IsClosed;
            if (doors_open)
            {
                // Open doors are closed once the train moves. At a standstill they are closed for
                // a human driver who already applies power.
                if (occupied.Speed > 1.0)
                {
                    OperateConsistDoors(false, 0);
                }
                else if (!AIControl && engine.MainControllerPowerPosition() > 0)
                {
                    OperateConsistDoors(false, 0);
                }
            }
        }
    }

    SyncBrakeHandle();

    // a command the occupied vehicle received
    if (!occupied.CommandIn.Command.empty())
    {
        // The vehicle gets the first chance to execute the command. What it refuses goes to the
        // driver, and what the driver refuses is posted to the vehicle again.
        if (!occupied.ExecutePostedCommand())
        {
            // A copy, because the incoming command is cleared below while its values are still
            // being passed on.
            auto const command = occupied.CommandIn;
            // The axes are swapped and the first is negated: (10, 20, 3) becomes (-10, 3, 20).
            glm::dvec3 const location{-command.Location.x, command.Location.z, command.Location.y};
            if (!HandleCommand(command.Command, command.Value1, command.Value2, &location, stop_command))
            {
                occupied.PostCommand(command.Command, command.Value1, command.Value2, command.Location);
            }
            occupied.CommandIn.Command.clear();
        }
    }

    // the orders
    if (CurrentOrder() == Wait_for_orders && !EngineReady && occupied.BatterySwitch)
    {
        // With the battery off the driver goes on waiting, which is what keeps an engine shut down
        // by ReleaseEngine from being started again at once.
        OrderNext(Prepare_engine);
    }
    if (CurrentOrder() == Prepare_engine && PrepareEngine())
    {
        JumpToNextOrder(false);
    }
    if ((CurrentOrder() & needs_engine) != 0 && !EngineReady)
    {
        // Covers an engine that stopped being ready during an order, for example when
        // SurveyConsist found a line breaker open. The order itself stays in place and its step
        // still runs.
        PrepareEngine();
    }

    // The order may change the speed limits, so the speed control follows it and the driving
    // controls come after both.
    ProcessOrder();
    VelocityStep(ScanRange);
    if (EngineReady)
    {
        DrivingControls();
    }
    ControllerAdjustments();
}

// Leaves its result in ObstacleVehicle, ObstacleEnd and ObstacleDistance. The search starts from
// the end vehicle, not the driver's own, so the train's length does not enter the distance.
void TAIDriver::FindObstacle(double Range)
{
    auto& occupied = *OccupiedPhysics;
    // the end the train runs towards: the head, unless it rolls back (the signed speed is already taken along
    // the driving direction)
    TDynamicObject* reference = SignedSpeed() >= 0.0 ? FirstVehicle : LastVehicle;
    if (reference == nullptr)
    {
        reference = Vehicle;
    }
    double const own = reference->Physics != nullptr ? reference->Physics->Velocity : 0.0;
    bool forward = false;
    // Above 0.5 the vehicle's own velocity decides the side. Near standstill its sign means
    // little, so the intended direction is used instead.
    if (std::abs(own) > 0.5)
    {
        forward = own > 0.0;
    }
    else
    {
        // Direction refers to the driver's vehicle, so it is reversed for an end vehicle facing
        // the other way. Direction 0 counts as forward in both cases.
        forward = reference->DirectionFlag == Vehicle->DirectionFlag ? Direction >= 0 : Direction < 1;
    }
    // Cleared before the search, so that an early return reads as a free track: no vehicle, end -1
    // and a distance of 10000.
    ObstacleVehicle = nullptr;
    ObstacleEnd = -1;
    ObstacleDistance = 10000.f;
    bool const road = is_road(occupied);
    // Rail searches reach at least 1000 even when the scan range is 750; for road vehicles the
    // minimum is 250.
    auto const found = reference->FindObstacleAhead(forward ? 0 : 1, std::max(Range, road ? 250.0 : 1000.0));
    if (!found.found || found.vehicle == nullptr)
    {
        return;
    }
    ObstacleVehicle = found.vehicle;
    ObstacleEnd = found.end;
    ObstacleDistance = static_cast<float>(found.distance);
    // Close up, the distance found along the way is replaced by the gap between the two vehicles,
    // on which the limits for coupling and pushing depend.
    if (found.distance < (road ? 50.0 : 100.0) && reference->Physics != nullptr && found.vehicle->Physics != nullptr)
    {
        ObstacleDistance = static_cast<float>(reference->Physics->GapTo(*found.vehicle->Physics));
    }
}

void TAIDriver::ProcessOrder()
{
    auto& occupied = *OccupiedPhysics;
    auto const order = CurrentOrder();
    // Change_direction may be combined with another order. Masking it out lets the other part run
    // first, and the turn is handled after the switch.
    switch (order & ~Change_direction)
    {
    case Release_engine:
        if (ReleaseEngine())
        {
            JumpToNextOrder(false);
        }
        break;
    case Disconnect:
        UncoupleStep();
        break;
    case Loose_shunt:
        // When pushing, brakes left applied on the vehicles ahead would hold the train, so they
        // are released once it stands against them and wants to accelerate.
        if (AIControl && ObstacleVehicle != nullptr && ObstacleDistance < 1.f && AccDesired > 0.1 &&
            occupied.Speed < 1.0)
        {
            ReleaseBrakesAhead();
        }
        break;
    case Obey_train:
        StationWork();
        break;
    case Jump_to_first_order:
        // Positions 0 and 1 step forward to 1 and 2; from 2 on, the queue returns to 1.
        OrderPos = OrderPos < 2 ? OrderPos + 1 : 1;
        LogOrders("Jump_to_first_order", true);
        break;
    case Connect:
        ConnectStep();
        break;
    default:
        // ConnectStep sets 0x10 when it has chosen its coupler, so a coupling already begun is
        // carried on under other orders too.
        if ((DriveFlags & 0x10) != 0)
        {
            ConnectStep();
        }
        break;
    }
    // The order is read again, because the switch may already have moved the queue on.
    if ((CurrentOrder() & Change_direction) == 0)
    {
        return;
    }
    if (AIControl && occupied.Speed < 0.05)
    {
        ChangeDirection();
    }
    // Not an alternative to the branch above: an AI driver's change can complete within the same
    // step, while a human reaches this point by moving the reverser.
    if (occupied.Speed < 0.05 && DirectionOrder == Direction)
    {
        VelocityAllowed = -1.0;
        VelSignalNext = -1.0;
        PrepareEngine();
        JumpToNextOrder(false);
        // This looks at the order that follows the turn. Clearing 0x100 first keeps
        // SetVelocityLimits from arming the departure horn, as its test needs that bit.
        if ((CurrentOrder() & shunting_modes) != 0 && (DriveFlags & 0x80) == 0)
        {
            DriveFlags &= ~0x100;
            SetVelocityLimits(ShuntSpeed, ShuntSpeed, 0);
        }
    }
}

// The caller must have checked ObstacleVehicle. Vehicles with a brake pressure of 0.2 or less are
// left alone.
void TAIDriver::ReleaseBrakesAhead()
{
    // the vehicles pressed against: from the obstacle outwards, its far side first
    for (auto* member : ConsistVehicles(ObstacleVehicle, 0))
    {
        if (member->Physics != nullptr && member->Physics->BrakePress > 0.2)
        {
            member->Physics->SetTrainBrakePosition(0.0);
            member->Physics->SetBrakeReleaser(1);
        }
    }
}

void TAIDriver::StationWork()
{
    auto& occupied = *OccupiedPhysics;
    // AnnouncementOdometer is a reading in thousandths of the odometer's unit: a target of 12350
    // is passed at 12.4. Zero or less means that nothing is awaited, and -1 disarms it after use.
    if (AnnouncementOdometer > 0.0 && occupied.Odometer * 1000.0 > AnnouncementOdometer)
    {
        // From here on SecondsToDeparture counts for the station just left.
        Timetable.start_index = Timetable.current_index;
        AnnouncementOdometer = -1.0;
        if (DeparturePending)
        {
            SetAnnouncement(3);
            DeparturePending = false;
        }
    }
    // Waits until the train is wanted to move. The bits are cleared before playing, so the sound
    // is given once.
    if ((DriveFlags & 0x8000) != 0 && VelDesired > 0.0)
    {
        DriveFlags &= ~(0x8000 | 0x200000);
        if (!DriverSound.empty())
        {
            DriverSound.stop();
            DriverSound.owner(Vehicle);
            if (SoundRadioChannel != 0)
            {
                // With a radio channel set, the sound goes out through the installed hook; without
                // a hook nothing is played.
                if (auto const radio = event_hooks::installed().radio_message; radio != nullptr)
                {
                    radio(DriverSound, SoundRadioChannel);
                }
            }
            else
            {
                double const width = occupied.W;
                DriverSound.offset(glm::vec3{static_cast<float>(-0.75 * width), 1.7f, 0.f});
                // The value is negative and at most -20: a consist of 200 gives -40, one of 60
                // would give -12 and gets -20.
                DriverSound.range(static_cast<float>(std::min(-0.2 * ConsistLength, -20.0)));
                DriverSound.play(sound_source::exclusive);
            }
            // Holds back the actions that wait for a positive ReactionTimer, such as lights and
            // doors, for five seconds.
            ReactionTimer = -5.0;
        }
    }
}

// Called at each decision step until it returns true. It repeats its hints and finishes only when
// the controls show the result, so an AI and a human driver are served by the same steps.
bool TAIDriver::ReleaseEngine()
{
    auto& occupied = *OccupiedPhysics;
    auto& engine = *ControlledPhysics;
    if (occupied.Speed > 0.05)
    {
        return false;
    }
    // Sets the longest interval Update allows and restarts its timer, which gives the controls
    // time to respond between two rounds.
    DecisionInterval = 2.0;
    DecisionTimer = 0.0;
    RequestHint(101);
    if (std::abs(ConsistBrakeDeceleration) < 0.01)
    {
        BrakeHoldHint();
    }
    else
    {
        RequestHint(53);
    }
    for (int const code : {50, 57, 66, 68, 78, 27, 20, 25, 16, 18})
    {
        RequestHint(code, 0.f);
    }
    // The second group waits until the main switch is seen open, so the auxiliaries and the
    // battery are not dealt with before that.
    if (!engine.Mains)
    {
        if (is_diesel(engine))
        {
            RequestHint(39);
            if (engine.WaterStart != start_battery)
            {
                RequestHint(43);
            }
            RequestHint(8);
            RequestHint(6);
        }
        RequestHint(99);
        RequestHint(32);
        if (occupied.LocalBrake == 1 || occupied.ManualBrake)
        {
            RequestHint(34);
        }
        RequestHint(3);
        RequestHint(1);
    }
    // The release is complete with the reverser in neutral, the mains off and the battery off. As
    // the battery is off, the Wait_for_orders queued here does not start the engine again.
    if (occupied.ActiveDir == 0 && !engine.Mains && !occupied.BatterySwitch)
    {
        EngineReady = false;
        StopReason = stop_off;
        EngineState = 4;
        OrderNext(Wait_for_orders);
        DriveFlags &= ~drive_flag::engine_prepared;
        TableClear();
        VelSignalLast = -1.0;
        return true;
    }
    return false;
}

// Works in two phases over several steps: first it picks the coupler when the obstacle is within
// 20, then it waits for that coupler to reach the wanted flags.
void TAIDriver::ConnectStep()
{
    if (FirstVehicle == nullptr || FirstVehicle->Physics == nullptr)
    {
        return;
    }
    if (!CouplingTarget)
    {
        if (ObstacleDistance <= 20.f)
        {
            // The outer end of the first vehicle: end 0 if its DirectionFlag is 1, otherwise end
            // 1. The choice is remembered, so it does not change while the train closes up.
            CouplingTarget = std::make_pair(FirstVehicle, FirstVehicle->DirectionFlag == 1 ? 0 : 1);
            DriveFlags |= 0x10;
        }
        return;
    }
    auto* target = CouplingTarget->first;
    int const end = CouplingTarget->second;
    if (target == nullptr || target->Physics == nullptr)
    {
        return;
    }
    auto& coupler = target->Physics->Couplers[end];
    if (coupler.CouplingFlags != CouplingFlagsWanted && ObstacleVehicle != nullptr &&
        ObstacleVehicle->Physics != nullptr && ObstacleDistance < 10.f)
    {
        auto& other = *ObstacleVehicle->Physics;
        // An unknown end, -1, is taken as 0 so that it can serve as an index.
        int const other_end = ObstacleEnd >= 0 ? ObstacleEnd : 0;
        bool adapter_needed = false;
        // With a type 5 coupler on the other side alone, the coupling is put off and the hint
        // repeated in later steps until the types no longer differ this way.
        if (coupler.CType != 5 && other.Couplers[other_end].CType == 5)
        {
            RequestHint(81, static_cast<float>(end));
            adapter_needed = true;
        }
        if (!adapter_needed && (AIControl || Global.ai_trainman) && target->Physics->GapTo(other) < 2.0)
        {
            target->Physics->CoupleWith(end, other_end, &other, CouplingFlagsWanted, false, true);
        }
    }
    // Tests the result and not who produced it, so a human who couples by hand completes the order
    // as well.
    if (coupler.CouplingFlags == CouplingFlagsWanted)
    {
        // The consist is surveyed anew before the queue moves on, so the next order starts with
        // the longer train.
        CheckConsist(8);
        DriveFlags &= ~0x10;
        CouplingFlagsWanted = 0;
        CouplingTarget.reset();
        JumpToNextOrder(true);
    }
}

// Spread over many steps: brakes on, reverser turned, the coupling released, reverser turned back.
// Bit 0x8 marks that the first part is done, and a negative UncoupleCount that the cutting is
// over.
void TAIDriver::UncoupleStep()
{
    auto& occupied = *OccupiedPhysics;
    std::string const name = "Uncoupling [" + occupied.Name + "]: ";
    int const n = UncoupleCount;
    if (n >= 0 && !AIControl && FirstVehicle != nullptr)
    {
        // the units of the consist, a permanent coupling joining one unit
        int units = 1;
        int end = InnerEnd(*FirstVehicle);
        TDynamicObject* at = FirstVehicle;
        for (int guard = 0; at != nullptr && units <= n + 1 && guard < 300; ++guard)
        {
            auto const flags = at->Physics != nullptr ? at->Physics->Couplers[end].CouplingFlags : 0;
            auto* next = at->NextInConsist(end);
            if (next == nullptr || next == FirstVehicle)
            {
                break;
            }
            if ((flags & 128) == 0)
            {
                ++units;
            }
            at = next;
        }
        // A human may have uncoupled already. With n at 1 the job is done when two units or fewer
        // remain; the count stops at three, as more makes no difference.
        if (units <= n + 1)
        {
            UncoupleCount = -2;
            return;
        }
    }
    if (DirectionOrder != Direction)
    {
        RequestHint(50, 0.f);
        RequestHint(56);
    }
    // Entered only after the reverser has followed the order given in the first part, since the
    // buffers are compressed by pushing against the consist.
    if ((DriveFlags & 0x8) != 0 && DirectionOrder == Direction)
    {
        write_log(name + "actuating and compressing buffers...", log_type::generic);
        RequestHint(91);
        RequestHint(102);
        write_log(name + "from " + (occupied.CabDir > 0 ? "front" : "rear"), log_type::generic);
        // away from the engine: past n couplings that are not permanent to the next one
        TDynamicObject* at = FirstVehicle;
        int end = FirstVehicle != nullptr ? InnerEnd(*FirstVehicle) : 0;
        int passed = 0;
        TDynamicObject* found = nullptr;
        int found_end = -1;
        // The guard of 300 and the test for the first vehicle end the walk even if the chain
        // closes on itself.
        for (int guard = 0; at != nullptr && at->Physics != nullptr && guard < 300; ++guard)
        {
            if (at != FirstVehicle)
            {
                at->Physics->SetBrakeReleaser(1);
            }
            auto const flags = at->Physics->Couplers[end].CouplingFlags;
            if (flags == 0)
            {
                break;
            }
            if ((flags & 128) == 0)
            {
                // With n at 1 and the couplings permanent, ordinary, ordinary, the first is not
                // counted, the second is passed and the third is cut. With n at 0 the first
                // ordinary one is cut.
                if (passed == n)
                {
                    found = at;
                    found_end = end;
                    break;
                }
                ++passed;
            }
            auto* next = at->NextInConsist(end);
            if (next == nullptr || next == FirstVehicle)
            {
                break;
            }
            at = next;
        }
        if (found != nullptr)
        {
            if (AIControl || Global.ai_trainman)
            {
                // Zero means success. Any other result leaves UncoupleCount unchanged, so the
                // attempt is repeated at the next step.
                if (found->UncoupleForced(found_end) == 0)
                {
                    write_log(name + "uncoupled", log_type::generic);
                    // Marks the end of the cutting, so the closing part below already runs in this
                    // call.
                    UncoupleCount = -2;
                    CheckConsist(16);
                    int const side = InnerEnd(*FirstVehicle);
                    if (FirstVehicle->Physics != nullptr && FirstVehicle->Physics->Couplers[side].AdapterKind != 0)
                    {
                        RequestHint(82, static_cast<float>(side));
                    }
                }
            }
        }
        else
        {
            write_log(name + "didn't find anything to disconnect", log_type::generic);
            // Nothing to cut also ends the work; otherwise the order would stay in the queue for
            // good.
            UncoupleCount = -2;
        }
    }
    else if ((DriveFlags & 0x8) == 0)
    {
        // Saved once, because this branch runs repeatedly while the brakes take hold and the
        // closing part needs the direction from before the turn.
        if (!SavedDirectionSet)
        {
            SavedDirection = Direction;
            SavedDirectionSet = true;
        }
        // TrainBrakeApplied comes from SurveyConsist in the same decision step. Turning before the
        // consist is held would let it roll away instead of being compressed.
        if (TrainBrakeApplied)
        {
            write_log(name + "direction change", log_type::generic);
            DirectionOrder = -Direction;
            DriveFlags |= 0x8;
        }
        else
        {
            write_log(name + "applying consist brakes...", log_type::generic);
            RequestHint(53);
        }
    }
    if (UncoupleCount < 0)
    {
        if (SavedDirectionSet)
        {
            DirectionOrder = SavedDirection;
            SavedDirectionSet = false;
        }
        // The order stays current until the reverser is back in the saved direction; only then are
        // the flag and the table cleared and the queue moved on.
        if (DirectionOrder != Direction)
        {
            write_log(name + "second direction change", log_type::generic);
            RequestHint(50, 0.f);
            RequestHint(56);
        }
        else
        {
            DriveFlags &= ~0x8;
            JumpToNextOrder(true);
            TableClear();
            DriveFlags &= ~0x100;
        }
    }
}

// Called at decision steps with a ready engine and a positive ReactionTimer. Outside Obey_train
// just the shunting orders ask for lights; others leave them as they are.
void TAIDriver::SetLightsForOrder()
{
    auto const& occupied = *OccupiedPhysics;
    auto const order = CurrentOrder();
    if (is_road(occupied))
    {
        if (FirstVehicle != nullptr && LastVehicle != nullptr)
        {
            SetEndVehicleLights(17, 34);
        }
        return;
    }
    if ((order & Obey_train) == 0)
    {
        if ((order & shunting_modes) != 0)
        {
            RequestHint(98);
        }
        return;
    }
    // The values -1 and 22 are answered with hints of their own. Any other front value is set
    // directly, and for an AI driver only.
    if (LightsFront == -1)
    {
        RequestHint(95);
    }
    else if (LightsFront == 22)
    {
        RequestHint(96);
    }
    else if (AIControl && FirstVehicle != nullptr)
    {
        SetEndVehicleLights(LightsFront, -1);
    }
    if (LightsRear == -1)
    {
        RequestHint(97);
    }
    else if (AIControl && LastVehicle != nullptr)
    {
        SetEndVehicleLights(-1, LightsRear);
    }
}

void TAIDriver::UpdatePassengerExchange()
{
    PassengerExchangeTime = 0.f;
    // The timer counts up from a negative value, so the exchange is handled until it passes zero.
    // The time has been reset above and reads 0 after that.
    if (ExchangeTimer > 0.0)
    {
        return;
    }
    bool closed_with_exchange = false;
    for (auto const* member : ConsistVehicles(FirstVehicle != nullptr ? FirstVehicle : Vehicle, 0))
    {
        float const time = member->ExchangeTime();
        // The slowest vehicle decides the time of the whole train.
        PassengerExchangeTime = std::max(PassengerExchangeTime, time);
        if (time > 0.f && member->OpenDoorSides() == 0)
        {
            closed_with_exchange = true;
        }
    }
    int const orientation = Vehicle->DirectionFlag == 1 ? 1 : -1;
    // The sides are relative to the way the driver's vehicle faces, so bits 1 and 2 change places
    // when it is turned: 1 becomes 2, 3 stays 3. Remembering the orientation keeps repeated calls
    // from swapping them back.
    if (orientation != PlatformOrientation)
    {
        PlatformSides = ((PlatformSides & 1) << 1) | ((PlatformSides & 2) >> 1) | (PlatformSides & ~3);
        PlatformOrientation = orientation;
    }
    int const entry = Timetable.current_index;
    if (entry >= 0 && entry <= TTimetable::max_stations && Timetable.entries[entry].pt)
    {
        return;
    }
    // The flag records that the doors were already opened at this stop. They are opened again only
    // if a vehicle still has passengers to exchange behind closed doors.
    if ((DriveFlags & drive_flag::coupling) != 0 && !closed_with_exchange)
    {
        return;
    }
    DriveFlags |= drive_flag::coupling;
    CancelHint(67);
    CancelHint(65);
    OperateConsistDoors(true, PlatformSides);
}

void TAIDriver::DepartureChecks()
{
    constexpr std::int32_t departure_orders = 0x1e8;
    // Applies only to a train held at zero; any other limit, negative included, means that it may
    // already drive.
    if ((CurrentOrder() & departure_orders) == 0 || CurrentOrder() == Release_engine || VelocityAllowed != 0.0)
    {
        return;
    }
    auto const& occupied = *OccupiedPhysics;
    if (WaitTimer > 0.0 && occupied.TrackData.SpeedLimit != 0.0)
    {
        if ((CurrentOrder() & driving_modes) != 0 && (DriveFlags & 0x80) != 0)
        {
            // Starts another waiting period instead of preparing to leave when a driving order has
            // 0x80 set.
            WaitTimer = -WaitTime;
        }
        else if (is_rail(occupied))
        {
            SetReverserForDirection();
            HornTimer = 1.5;
        }
        else if (StopReason == stop_block && ObstacleDistance > StandingScanBase)
        {
            SetReverserForDirection();
        }
        return;
    }
    if (VelocityNext > 0.0 && occupied.Speed < 1.0 && (CouplingFlagsWanted > 0 || (DriveFlags & 0x80) == 0))
    {
        // The announced next speed becomes the present limit. The reason passed has no effect
        // here, since a nonzero speed clears the stop reason.
        SetVelocityLimits(VelocityNext, VelocityNext, 2);
    }
}

// The state is recorded even when heavy braking suppresses the sound, so the two can differ.
void TAIDriver::SetAnnouncement(std::int32_t State)
{
    AnnouncementState = State;
    if (HeavyBraking[0])
    {
        return;
    }
    for (auto* member : ConsistVehicles(FirstVehicle != nullptr ? FirstVehicle : Vehicle, 0))
    {
        member->PlayAnnouncement(State, false);
    }
}

void TAIDriver::UpdateLateness()
{
    // MinutesToDeparture turns zero to one minute into 0, so the flag is raised for a train
    // actually past its time and lowered again otherwise.
    if (Timetable.MinutesToDeparture() < 0.0)
    {
        DriveFlags |= 0x40;
    }
    else
    {
        DriveFlags &= ~0x40;
    }
}

// Collects the state of the whole consist for the rest of the decision step. Totals and flags are
// reset first and then gathered vehicle by vehicle, so reading them in between gives partial
// values.
void TAIDriver::SurveyConsist()
{
    auto& occupied = *OccupiedPhysics;
    double const speed = occupied.Speed;

    // the cab
    if (occupied.ActiveCab == 0 && occupied.BatterySwitch)
    {
        RequestHint(103);
    }
    else if (occupied.ActiveCab != 0 && (occupied.CabOccupied == 0 || !occupied.BatterySwitch))
    {
        RequestHint(104);
    }

    // the brake tables at the speed
    double const top = occupied.Vmax > 0.0 ? occupied.Vmax : 1.0;
    // Splits the speed range into 20 steps: 60 with a top of 120 gives k 10 and index 9. Standing
    // still uses index 0, and speeds beyond the top stay at index 19.
    int const k = std::clamp(static_cast<int>(std::floor(speed / top * 20.0)), 1, 20);
    CurrentBrakeBase = BrakeBaseTable[k - 1];
    CurrentBrakeGain = BrakeGainTable[k - 1];
    int const train_type = ControlledPhysics->TrainType;
    if (train_type == trainkind_ezt || train_type == trainkind_dmu)
    {
        // The weight is 0.5 up to about 33 and 1 from about 67; at 50 it is 0.75, which takes
        // three quarters of BrakePlanBase less a quarter of the last table entry.
        double const d = std::clamp(0.015 * speed, 0.5, 1.0);
        BrakeDeceleration = d * BrakePlanBase - (1.0 - d) * BrakeBaseTable[19];
    }

    BrakesReleased = true;
    MaxBrakePressure = 0.0;
    CouplerTension = false;
    DoorsOpen = {};
    DoorPermits = {};
    DepartureFlags = {};
    ConsistLightLevel = 0.0;
    if (occupied.BrakeSystem != 2 || DirectBrakeHandle)
    {
        TrainBrakeApplied = occupied.PipePress < std::max(3.9, occupied.HiPP) + 0.1;
    }
    else
    {
        TrainBrakeApplied = occupied.BrakePress > 2.0;
    }

    bool const works_releasers =
        AIControl || (Global.ai_trainman && speed < 0.05 && train_type != trainkind_ezt && train_type != trainkind_dmu);
    double brake_force = 0.0;
    double momentum = 0.0;
    int counted = 0;
    int const sign = Direction >= 0 ? 1 : -1;
    for (auto* member : ConsistVehicles(FirstVehicle != nullptr ? FirstVehicle : Vehicle, 0))
    {
        if (member->Physics == nullptr)
        {
            continue;
        }
        auto& vehicle = *member->Physics;
        ++counted;
        double const e = effective_brake_pressure(vehicle);
        bool const flags = vehicle.Brake != nullptr && (vehicle.Brake->StatusFlags() &
                                                        (brake_status::releaser | brake_status::antislip)) != 0;
        // In motion the braking force decides, at low speed the cylinder pressure. An active
        // releaser or antislip also counts as not released. One such vehicle is enough for the
        // whole train.
        if (flags || (speed >= 1.0 && 0.001 * vehicle.BrakingForce > 10.0) || (speed < 1.0 && e > 0.4))
        {
            BrakesReleased = false;
        }
        if (BrakesReleased && vehicle.Brake != nullptr && (AIControl || Global.ai_trainman))
        {
            bool const locked = (vehicle.Brake->StatusFlags() & brake_status::cut_out) != 0;
            double const l = vehicle.PipePress;
            double const release = vehicle.Brake->ControlReservoirPressure();
            if (works_releasers && e >= 0.4 && BrakeLevel == 0.0 && !locked)
            {
                double const h = occupied.Handle != nullptr ? occupied.Handle->ControlPressure() : l;
                if (l - h > -0.1 && release > l + 0.12)
                {
                    vehicle.SetBrakeReleaser(1);
                }
            }
            else if (e < 0.1 && !locked && release < l - 0.1 && vehicle.Brake->ReleaserFlag())
            {
                vehicle.SetBrakeReleaser(0);
            }
        }
        MaxBrakePressure = std::max(MaxBrakePressure, e);
        int const facing = (member->DirectionFlag == Vehicle->DirectionFlag) ? 1 : -1;
        // the brakes hold against the motion whichever way a vehicle faces, and whichever way the train runs
        brake_force -= vehicle.BrakingForce;
        // A vehicle facing the other way reports its acceleration with the opposite sign, so it is
        // turned to the driver's before summing; otherwise the vehicles would cancel each other
        // out.
        momentum += facing * vehicle.Acceleration * vehicle.TotalMass;
        for (int side = 0; side < 2; ++side)
        {
            // Doors are recorded as seen from the driver's vehicle: side 0 of a reversed vehicle
            // counts as side 1.
            int const relative = facing > 0 ? side : 1 - side;
            if (!vehicle.Doors[side].IsClosed)
            {
                DoorsOpen[relative] = true;
            }
            if (vehicle.Doors[side].Permit)
            {
                DoorPermits[relative] = true;
            }
        }
        // a coupler drawn out past its travel; the sign of the force alone says nothing, as the two ends of every
        // loaded coupling carry forces of opposite signs
        for (auto const& coupler : vehicle.Couplers)
        {
            if (coupler.OverLimit && coupler.Deflection > 0.0)
            {
                CouplerTension = true;
            }
        }
        ConsistLightLevel += vehicle.CompartmentLightsOn ? vehicle.CompartmentLightsLevel : 1.0;
    }
    int const count = ConsistVehicleCount > 0 ? ConsistVehicleCount : counted;
    ConsistLightLevel = count > 0 ? ConsistLightLevel / count : 1.0;
    // Negative while braking: a force of 100000 on a mass of 200000 gives -0.5. Without a known
    // mass it is 0.
    ConsistBrakeDeceleration = ConsistMass > 0.0 ? brake_force / ConsistMass : 0.0;
    // At standstill the last value measured in motion is kept.
    if (speed > 0.05 && ConsistMass > 0.0)
    {
        AccelerationReference = sign * momentum / ConsistMass;
    }
    if (!BrakesReleased && ConsistBrakeDeceleration < -0.05 && MaxBrakePressure < 0.8)
    {
        BrakesReleased = true;
    }
    // Counts the brakes as not released while a standing diesel is still running up, so that power
    // is not applied too early. With nmin at 600, speeds up to 480 hold the train back.
    if (BrakesReleased && is_diesel(occupied))
    {
        for (auto const* member : ConsistVehicles(FirstVehicle != nullptr ? FirstVehicle : Vehicle, 0))
        {
            auto const* vehicle = member->Physics.get();
            if (vehicle != nullptr && is_diesel(*vehicle) && vehicle->Speed < 0.05 && vehicle->Mains &&
                std::abs(vehicle->EngineSpeed) <= 0.8 * vehicle->nmin)
            {
                BrakesReleased = false;
            }
        }
    }
    // Emptied first, so that a feature of a vehicle since uncoupled does not linger.
    ConsistFeatures = {};
    GatherConsistFeatures(Vehicle, 0);
    // a compressor or converter that starts by itself has no switch to be left off: it counts as switched on
    if (ConsistFeatures[feature_line_breaker_open] || ConsistFeatures[feature_converter_overload] ||
        (ConsistFeatures[feature_compressor_fitted] && !ConsistFeatures[feature_compressor_working]) ||
        (ConsistFeatures[feature_converter_fitted] && !ConsistFeatures[feature_converter_working]))
    {
        // Readiness is only withdrawn here, never granted; Update then calls PrepareEngine again
        // under the orders that need the engine.
        EngineReady = false;
    }
}

// Receives the decision interval rather than the simulation step, so RadioTimer advances in real
// time although this runs less often.
double TAIDriver::CheckVigilance(double dt)
{
    auto& occupied = *OccupiedPhysics;
    auto const& vigilance = occupied.SecuritySystem;
    auto const brake_rule = [&]
    {
        // The brake is asked for only when the driver wants to accelerate with the brake off and
        // the emergency brake is due.
        if (BrakeLevel == 0.0 && vigilance.EmergencyBrakeDue() && AccDesired > 0.0)
        {
            RequestHint(52);
        }
    };
    auto const reverser_rule = [&]
    {
        if (ControlledPhysics->TrainType != trainkind_ezt && occupied.ActiveDir == 0)
        {
            RequestHint(54);
        }
    };
    if (vigilance.SeparateAcknowledgeFitted() && vigilance.CabSignalAlarm)
    {
        reverser_rule();
        RequestHint(80);
        brake_rule();
    }
    if (vigilance.WarningActive())
    {
        reverser_rule();
        RequestHint(79);
        brake_rule();
    }
    // the radio stop: switching the radio off and on clears it
    if (vigilance.RadioStopEnabled())
    {
        if (occupied.Speed < 0.01 && occupied.Radio)
        {
            // The train must have stood with the radio on for more than 5 seconds before the
            // switching off is requested. The reset to zero lets the radio come back without a
            // further wait.
            RadioTimer += dt;
            if (RadioTimer > 5.0)
            {
                RequestHint(3);
                RadioTimer = 0.0;
            }
        }
    }
    else if (EngineReady && !occupied.Radio)
    {
        // Counts down from 5 at most; from zero the first step is already negative, so the hint
        // follows at once and repeats until the radio is on.
        RadioTimer = std::min(RadioTimer, 5.0) - dt;
        if (RadioTimer < 0.0)
        {
            RequestHint(2);
        }
    }
    return RadioTimer;
}

void TAIDriver::ManagePantographs()
{
    if (PartnerPhysics == nullptr || PartnerPhysics->EnginePowerSource.SourceType != powersupply_current_collector)
    {
        return;
    }
    auto& partner = *PartnerPhysics;
    auto& occupied = *OccupiedPhysics;
    auto& engine = *ControlledPhysics;
    if (!partner.PantCompressorValve && occupied.MainResPress > 4.3)
    {
        RequestHint(9);
    }
    // Each decision halves the distance to the present voltage: after a loss at 3000 the mean goes
    // to 1500, then 750. A short gap in the supply therefore does not count as a loss at once.
    VoltageMean = (std::max(engine.TractionSupplyVoltage(), engine.CoupledHighVoltage()) + VoltageMean) / 2.0;
    if (VoltageMean < engine.EnginePowerSource.CollectorParameters.MinV && ReactionTimer >= 2.0)
    {
        // Puts the reaction off by 2 to 12 seconds at random, so that several trains under one
        // dead wire do not all act together.
        ReactionTimer = -2.0 - random_between(0.0, 10.0);
    }
    bool const single = !(Vehicle->CoupledAhead(4) != nullptr && engine.TrainType != 1 && engine.TrainType != 2);
    bool const front_is_a = Direction >= 0 && single;
    auto const up = [&](int Index) { return partner.Pantographs[Index].IsUp; };
    auto const has_voltage = [&](int Index) { return up(Index) && partner.PantographVoltage > 0.0; };
    // Front and rear are meant in the direction of travel: pantograph 0 leads when running forward
    // without a partner unit ahead, otherwise pantograph 1 does.
    int const front = front_is_a ? 0 : 1;
    int const rear = 1 - front;
    auto const raise = [&](int Index, float Value = 0.f) { RequestHint(Index == 0 ? 15 : 17, Value); };
    auto const lower = [&](int Index) { RequestHint(Index == 0 ? 16 : 18); };
    int const collectors = partner.EnginePowerSource.CollectorParameters.CollectorsNo;
    if (occupied.Speed > 0.05)
    {
        // A negative value means that the overhead line sets no demand. Zero asks for hint 49
        // alone, while a positive value also takes down whichever pantographs are up.
        if (OverheadParam2 >= 0.0)
        {
            RequestHint(49);
            if (OverheadParam2 > 0.0)
            {
                if (up(0))
                {
                    RequestHint(16);
                }
                if (up(1))
                {
                    RequestHint(18);
                }
            }
        }
        else if (ReactionTimer > 0.0)
        {
            // the vehicles keep no pantograph request of their own: none is pending
            int const request = 0;
            if (request != 0 && occupied.Speed > 5.0)
            {
                RequestHint((request & 1) != 0 ? 15 : 16);
                RequestHint((request & 2) != 0 ? 17 : 18);
            }
            else if (request == 0)
            {
                // The rear pantograph is preferred. With a single collector it is raised only when
                // there is no voltage at all; with more, also when just the front one carries it.
                if (!has_voltage(rear) && (partner.PantographVoltage <= 0.0 || collectors > 1))
                {
                    raise(rear);
                }
                // The front one is lowered only after both carry voltage, so the supply is not
                // interrupted during the change.
                if (occupied.Speed > 5.0 && collectors >= 2 && has_voltage(0) && has_voltage(1))
                {
                    lower(front);
                }
            }
        }
    }
    else if (long_stop_pantographs && StandingTimer > 45.0 && std::abs(ExchangeTimer) > 15.0 &&
             collectors >= 2 && !has_voltage(front))
    {
        raise(front, 5.f);
    }
}

// Drives the reverser away from its position and back again, so that the vehicle goes through the
// switching anew and ends where it began.
void TAIDriver::ResyncReverser()
{
    if (OccupiedPhysics == nullptr)
    {
        return;
    }
    auto& vehicle = *OccupiedPhysics;
    // Remembered before the lever is moved, like the test for the extra step below, because both
    // describe the state to be restored.
    int const r = vehicle.ActiveDir;
    // a unit on its high minimum current takes one step more forward
    bool const extra_step = vehicle.TrainType == trainkind_ezt && vehicle.EngineType != enginekind_induction_motor &&
                            vehicle.IminActive == vehicle.IminHi;
    for (int i = 0; i < 3; ++i)
    {
        if (r < 0)
        {
            vehicle.ReverserForward();
        }
        else
        {
            vehicle.ReverserBackward();
        }
    }
    // Stops when the position is reached, when a step is refused, or after 8 tries, so a blocked
    // reverser cannot hang the loop.
    for (int guard = 0; guard < 8 && vehicle.ActiveDir != r; ++guard)
    {
        bool const stepped = vehicle.ActiveDir < r ? vehicle.ReverserForward() : vehicle.ReverserBackward();
        if (!stepped)
        {
            break;
        }
    }
    // The extra position does not show in ActiveDir, so the loop above cannot restore it.
    if (r > 0 && extra_step)
    {
        vehicle.ReverserForward();
    }
}
