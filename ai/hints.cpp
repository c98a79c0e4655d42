// Driving hints: each step of handling a vehicle is a numbered hint with a text and a condition that tells when the
// step is done. A driver that drives (AIControl) performs the step when it asks for the hint; either way the hint is
// queued until its condition holds, and the queue is what a human driver is shown.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "ai/driver.h"
#include "core/globals.h"
#include "brakes/brake.h"
#include "brakes/driver_handle.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

// Carries out a driver's vehicle-handling steps and keeps a queue of those not yet fulfilled. A
// table built once maps a step's code to an action, a completion condition and the codes it
// displaces. RequestHint looks up the row, runs the action if this driver may act, drops the
// displaced hints and then queues the condition together with a threshold value. UpdateHints has
// to be called repeatedly, because it is what drops entries whose condition has come true since,
// while HintList words what remains. Texts, table rows and queued hints share one code numbering,
// so a new step needs its text and its row under the same index.
std::array<char const*, driver_hint_count> const driver_hint_texts{{
#include "ai/hint_texts.inc"
}};

namespace
{

using action = void (*)(TAIDriver& Driver, float Value);
using condition = bool (*)(TAIDriver const& Driver, float Value);

// One row of the hint table: what a driving driver does, the hints it cancels (a group by a negative number) and
// when it is done.
struct hint_row
{
    // Null for steps that can only be waited for, such as 59 or 93: nobody performs them, but they
    // are still queued until done.
    action act{nullptr};
    // Must be set for a usable row, because RequestHint ignores a code whose condition is null.
    // Being a plain function pointer it can capture nothing, so all it knows comes from the driver
    // and the value.
    condition done{nullptr};
    // The value -100 marks an unused slot. Other negative numbers name a group and the rest are
    // single codes; hint 98 fills all four slots.
    std::array<int, 4> cancels{-100, -100, -100, -100};
};

// Group numbers are negative so that they cannot collide with hint codes, which start at 0. They
// must also differ from the -100 of an empty slot.
constexpr int group_controller = -1;
constexpr int group_reverser = -2;
constexpr int group_brake = -3;

// Dereferences without a check, as do the accessors below. RequestHint turns a request away when
// one of the three vehicle pointers is null, and the pointers must stay set while hints are
// queued, since the conditions use them again later.
TVehicleParameters& occupied(TAIDriver& Driver)
{
    return *Driver.OccupiedPhysics;
}
// The const overloads serve the conditions. Constness of the driver does not reach through its
// pointers, so returning a const reference is what keeps a condition from changing the vehicle.
TVehicleParameters const& occupied(TAIDriver const& Driver)
{
    return *Driver.OccupiedPhysics;
}
TVehicleParameters& controlled(TAIDriver& Driver)
{
    return *Driver.ControlledPhysics;
}
TVehicleParameters const& controlled(TAIDriver const& Driver)
{
    return *Driver.ControlledPhysics;
}
TVehicleParameters& partner(TAIDriver& Driver)
{
    return *Driver.PartnerPhysics;
}
TVehicleParameters const& partner(TAIDriver const& Driver)
{
    return *Driver.PartnerPhysics;
}

// Many conditions test this first: a device that is not started by hand leaves the driver nothing
// to do, so its hint counts as done at once and is not queued.
bool manual(int Start)
{
    return Start == start_manual;
}

// The handle stands within 0.2 of the slot (no handle: never).
bool handle_near(TVehicleParameters const& Vehicle, int Slot)
{
    return Vehicle.Handle != nullptr && std::abs(Vehicle.BrakeCtrlPosR - Vehicle.Handle->PositionOf(Slot)) < 0.2;
}
// The brake level of the handle's filling position: -1 when the handle has one, -3 for none.
int filling_level(TVehicleParameters const& Vehicle)
{
    // The -3 is a marker rather than a level to drive to: hint 51 compares against it to skip its
    // loop and to report itself done.
    return Vehicle.Handle != nullptr && Vehicle.Handle->PositionOf(2) < Vehicle.Handle->PositionOf(3) ? -1 : -3;
}

// The end of the vehicle (its leading one, else its trailing one) lights the pattern, as far as it has the lamps.
bool shows(TDynamicObject const* Vehicle, bool Leading, int Pattern)
{
    if (Vehicle == nullptr || Vehicle->Physics == nullptr)
    {
        // A missing vehicle counts as showing the right lamps. Otherwise a light hint that nobody
        // can fulfil would stay in the queue.
        return true;
    }
    // DirectionFlag serves as an index here and has to be 0 or 1, so that subtracting it from 1
    // gives the opposite end.
    int const end = Leading ? Vehicle->DirectionFlag : 1 - Vehicle->DirectionFlag;
    // The pattern is cut down to the lamps this end has and must then match exactly. Pattern 21
    // (16 + 4 + 1) with mask 5 expects 5; an end without lamps expects 0, and an additional lit
    // lamp makes the test fail.
    return Vehicle->Physics->EndLights[end] == (Pattern & Vehicle->LightMask[end]);
}

// The resistor table's row at the main controller's position.
ResistorStep const& row_of(TVehicleParameters const& Vehicle)
{
    // The position is clamped to the table, so with 10 rows position 12 reads row 9 and a negative
    // position reads row 0. The table needs at least one row, because the upper bound would
    // otherwise fall below the lower one.
    return Vehicle.RList[std::clamp(Vehicle.MainCtrlPos, 0, static_cast<int>(Vehicle.RList.size()) - 1)];
}
// The row is a running step: its third value (the motors in a branch) is positive.
bool running_row(TVehicleParameters const& Vehicle)
{
    return row_of(Vehicle).MotorsInSeries > 0;
}

// The rows, by code; a row without a condition has no entry (its requests are ignored).
std::array<hint_row, driver_hint_count> make_rows()
{
    // Value initialisation leaves both function pointers null in codes that are not set below, and
    // RequestHint relies on that to recognise them.
    std::array<hint_row, driver_hint_count> rows{};
    // Stores a row under its code, so the order of the calls does not matter, but a second call
    // with the same code would replace the first. The index is not checked: codes go up to 104, so
    // driver_hint_count must be larger than that.
    auto set = [&](int Code, action Act, condition Done, std::array<int, 4> Cancels = {-100, -100, -100, -100})
    { rows[Code] = {Act, Done, Cancels}; };

    set(0, [](TAIDriver& D, float) { occupied(D).SetBatterySwitch(true, 0); },
        [](TAIDriver const& D, float) { return occupied(D).BatterySwitch || !manual(occupied(D).BatteryStart); },
        {1, -100, -100, -100});
    set(1, [](TAIDriver& D, float) { occupied(D).SetBatterySwitch(false, 0); },
        [](TAIDriver const& D, float) { return !occupied(D).BatterySwitch || !manual(occupied(D).BatteryStart); },
        {0, -100, -100, -100});
    set(2, [](TAIDriver& D, float) { occupied(D).Radio = true; },
        [](TAIDriver const& D, float) { return occupied(D).Radio; }, {3, -100, -100, -100});
    set(3, [](TAIDriver& D, float) { occupied(D).Radio = false; },
        [](TAIDriver const& D, float) { return !occupied(D).Radio; }, {2, -100, -100, -100});
    set(4, [](TAIDriver& D, float V) { D.RadioChannel = static_cast<std::int32_t>(V); },
        [](TAIDriver const& D, float V) { return D.RadioChannel == static_cast<std::int32_t>(V); });
    set(5, [](TAIDriver& D, float) { occupied(D).SetOilPumpSwitch(true, 0); },
        [](TAIDriver const& D, float)
        {
            auto const& p = occupied(D);
            // The main switch being on also counts as done, even when neither the oil pump's
            // switch nor the pump itself is on.
            return !manual(p.OilStart) || p.OilPumpSwitch || p.OilPumpActive || p.Mains;
        },
        {6, -100, -100, -100});
    set(6, [](TAIDriver& D, float) { occupied(D).SetOilPumpSwitch(false, 0); },
        [](TAIDriver const& D, float)
        {
            auto const& p = occupied(D);
            // Switching off is not enough by itself: with the switch off but the pump still
            // active, the hint stays until the pump has stopped.
            return !(manual(p.OilStart) && (p.OilPumpSwitch || p.OilPumpActive));
        },
        {5, -100, -100, -100});
    set(7, [](TAIDriver& D, float) { occupied(D).SetFuelPumpSwitch(true, 0); },
        [](TAIDriver const& D, float)
        {
            auto const& p = occupied(D);
            return !manual(p.FuelStart) || p.FuelPumpSwitch || p.FuelPumpActive;
        },
        {8, -100, -100, -100});
    set(8, [](TAIDriver& D, float) { occupied(D).SetFuelPumpSwitch(false, 0); },
        [](TAIDriver const& D, float)
        {
            auto const& p = occupied(D);
            return !(manual(p.FuelStart) && (p.FuelPumpSwitch || p.FuelPumpActive));
        },
        {7, -100, -100, -100});
    set(15, [](TAIDriver& D, float) { occupied(D).OperatePantographValve(0, 1, 0); },
        [](TAIDriver const& D, float V)
        { return partner(D).Pantographs[0].IsUp || (V > 0.f && occupied(D).Speed > V); },
        {16, -100, -100, -100});
    set(16, [](TAIDriver& D, float) { occupied(D).OperatePantographValve(0, 2, 0); },
        [](TAIDriver const& D, float) { return !partner(D).Pantographs[0].IsUp; }, {15, -100, -100, -100});
    set(17, [](TAIDriver& D, float) { occupied(D).OperatePantographValve(1, 1, 0); },
        [](TAIDriver const& D, float V)
        { return partner(D).Pantographs[1].IsUp || (V > 0.f && occupied(D).Speed > V); },
        {18, -100, -100, -100});
    set(18, [](TAIDriver& D, float) { occupied(D).OperatePantographValve(1, 2, 0); },
        [](TAIDriver const& D, float) { return !partner(D).Pantographs[1].IsUp; }, {17, -100, -100, -100});
    set(19, [](TAIDriver& D, float) { occupied(D).SetConverterSwitch(true, 0); },
        [](TAIDriver const& D, float) { return D.ConsistFeatures[feature_converter_working]; },
        {20, -100, -100, -100});
    set(20, [](TAIDriver& D, float) { occupied(D).SetConverterSwitch(false, 0); },
        [](TAIDriver const& D, float) { return !D.ConsistFeatures[feature_converter_switched_working]; },
        {19, -100, -100, -100});
    set(24, [](TAIDriver& D, float) { occupied(D).SetMainSwitch(true, 0); },
        [](TAIDriver const& D, float) { return !D.ConsistFeatures[feature_line_breaker_open]; },
        {25, -100, -100, -100});
    set(25, [](TAIDriver& D, float) { occupied(D).SetMainSwitch(false, 0); },
        [](TAIDriver const& D, float) { return !controlled(D).Mains; }, {24, -100, -100, -100});
    set(26, [](TAIDriver& D, float) { occupied(D).SetCompressorSwitch(true, 0); },
        [](TAIDriver const& D, float) { return D.ConsistFeatures[feature_compressor_working]; },
        {27, -100, -100, -100});
    set(27, [](TAIDriver& D, float) { occupied(D).SetCompressorSwitch(false, 0); },
        [](TAIDriver const& D, float) { return !D.ConsistFeatures[feature_compressor_switched_working]; },
        {26, -100, -100, -100});
    set(32, [](TAIDriver& D, float) { occupied(D).SetSpringBrake(true); },
        [](TAIDriver const& D, float) { return occupied(D).SpringBrake.Activate; }, {33, -100, -100, -100});
    set(33, [](TAIDriver& D, float) { occupied(D).SetSpringBrake(false); },
        [](TAIDriver const& D, float) { return !occupied(D).SpringBrake.Activate; }, {32, -100, -100, -100});

    // the pantograph air
    set(9, [](TAIDriver& D, float) { partner(D).PantCompressorValve = true; },
        [](TAIDriver const& D, float) { return partner(D).PantCompressorValve; }, {10, -100, -100, -100});
    set(10, [](TAIDriver& D, float) { partner(D).PantCompressorValve = false; },
        [](TAIDriver const& D, float) { return !partner(D).PantCompressorValve; }, {11, -100, -100, -100});
    set(11, [](TAIDriver& D, float) { partner(D).PantCompressorFlag = true; },
        [](TAIDriver const& D, float) { return partner(D).PantCompressorFlag; }, {12, -100, -100, -100});
    set(12, [](TAIDriver& D, float) { partner(D).PantCompressorFlag = false; },
        [](TAIDriver const& D, float) { return !partner(D).PantCompressorFlag; }, {11, -100, -100, -100});
    set(13, [](TAIDriver& D, float) { occupied(D).OperateSelectedPantographsValve(1, 0); },
        [](TAIDriver const& D, float) { return partner(D).PantsValve.IsOpen; });
    // relays
    set(21, [](TAIDriver& D, float) { occupied(D).ResetRelays(8, 0); },
        [](TAIDriver const& D, float)
        { return !occupied(D).ConverterOverloadRelay || occupied(D).ConverterOverloadRelayStart != start_manual; });
    set(22, [](TAIDriver& D, float) { occupied(D).ResetRelays(1, 0); },
        [](TAIDriver const& D, float) { return occupied(D).GroundRelay || occupied(D).GroundRelayStart != start_manual; });
    set(23, [](TAIDriver& D, float) { occupied(D).ResetRelays(4, 0); },
        [](TAIDriver const& D, float) { return !occupied(D).MotorOverloadRelay; });
    // motor blowers
    set(28,
        [](TAIDriver& D, float)
        {
            // There are separate on and off switches, and the condition asks for the first set and
            // the second cleared, so the action has to work both. Setting only the on switch could
            // leave the hint queued.
            occupied(D).SetMotorBlowersSwitchOff(false, 0, 0);
            occupied(D).SetMotorBlowersSwitch(true, 0, 0);
        },
        [](TAIDriver const& D, float)
        {
            auto const& blowers = occupied(D).MotorBlowers[0];
            // Index 0 is the group that the action above works. Hint 30 does the same for index 1,
            // and the two do not cancel each other.
            return !manual(blowers.Start) || (blowers.Switch && !blowers.SwitchOff);
        });
    set(30,
        [](TAIDriver& D, float)
        {
            occupied(D).SetMotorBlowersSwitchOff(false, 1, 0);
            occupied(D).SetMotorBlowersSwitch(true, 1, 0);
        },
        [](TAIDriver const& D, float)
        {
            auto const& blowers = occupied(D).MotorBlowers[1];
            return !manual(blowers.Start) || (blowers.Switch && !blowers.SwitchOff);
        });
    // the manual brake
    set(34, [](TAIDriver& D, float) { occupied(D).ManualBrakeIncrease(20); },
        [](TAIDriver const& D, float) { return occupied(D).ManualBrakePos >= 20 || !occupied(D).ManualBrake; },
        {35, -100, -100, -100});
    set(35, [](TAIDriver& D, float) { occupied(D).ManualBrakeDecrease(20); },
        [](TAIDriver const& D, float) { return occupied(D).ManualBrakePos == 0 || !occupied(D).ManualBrake; },
        {34, -100, -100, -100});
    // controllers by the resistor table
    set(36,
        [](TAIDriver& D, float)
        {
            auto& c = controlled(D);
            // Moves up one position at a time and looks at the row again after each. A controller
            // already on a running row is not touched, and a refused increase ends the loop, so it
            // cannot hang at the last position.
            while (!running_row(c) && c.MainControllerIncrease(1))
            {
            }
        },
        [](TAIDriver const& D, float) { return running_row(controlled(D)); }, {group_controller, -100, -100, -100});
    set(37,
        [](TAIDriver& D, float)
        {
            auto& c = controlled(D);
            // The secondary controller is taken back before the main one is stepped down.
            if (c.ScndCtrlPos != 0)
            {
                c.SecondaryControllerDecrease(2);
            }
            // The row is read again after each step because it follows the controller position.
            // The loop stops at the first row with fewer than two parallel branches, which is the
            // hint's condition, or when the controller refuses to go lower.
            while (row_of(c).ParallelBranches > 1 && c.MainControllerDecrease(1))
            {
            }
        },
        [](TAIDriver const& D, float) { return row_of(controlled(D)).ParallelBranches < 2; },
        {group_controller, -100, -100, -100});
    // the diesel's water and heating
    set(38, [](TAIDriver& D, float) { controlled(D).SetWaterHeaterSwitch(true, 0); },
        [](TAIDriver const& D, float) { return controlled(D).WaterHeaterSwitch; }, {39, -100, -100, -100});
    set(39, [](TAIDriver& D, float) { controlled(D).SetWaterHeaterSwitch(false, 0); },
        [](TAIDriver const& D, float) { return !controlled(D).WaterHeaterSwitch; }, {38, -100, -100, -100});
    set(40, [](TAIDriver& D, float) { controlled(D).SetWaterHeaterBreakerSwitch(true, 0); },
        [](TAIDriver const& D, float) { return controlled(D).WaterHeaterBreakerSwitch; }, {41, -100, -100, -100});
    set(41, [](TAIDriver& D, float) { controlled(D).SetWaterHeaterBreakerSwitch(false, 0); },
        [](TAIDriver const& D, float) { return !controlled(D).WaterHeaterBreakerSwitch; }, {40, -100, -100, -100});
    set(42, [](TAIDriver& D, float) { controlled(D).SetWaterPumpSwitch(true, 0); },
        [](TAIDriver const& D, float)
        {
            auto const& c = controlled(D);
            // The switch counts only while the off switch is not set, but a pump that is already
            // running is enough whatever the switches say.
            return !manual(c.WaterStart) || (c.WaterPumpSwitch && !c.WaterPumpSwitchOff) || c.WaterPumpActive;
        },
        {43, -100, -100, -100});
    set(43, [](TAIDriver& D, float) { controlled(D).SetWaterPumpSwitch(false, 0); },
        [](TAIDriver const& D, float)
        {
            auto const& c = controlled(D);
            // Both the switch and the pump itself must be off, so a pump that runs on keeps the
            // hint in the queue.
            return !(manual(c.WaterStart) && (c.WaterPumpSwitch || c.WaterPumpActive));
        },
        {42, -100, -100, -100});
    set(44, [](TAIDriver& D, float) { controlled(D).SetWaterPumpBreakerSwitch(true, 0); },
        [](TAIDriver const& D, float) { return controlled(D).WaterPumpBreakerSwitch; }, {45, -100, -100, -100});
    set(45, [](TAIDriver& D, float) { controlled(D).SetWaterPumpBreakerSwitch(false, 0); },
        [](TAIDriver const& D, float) { return !controlled(D).WaterPumpBreakerSwitch; }, {44, -100, -100, -100});
    set(46, [](TAIDriver& D, float) { controlled(D).SetWaterCircuitsLinkSwitch(true, 0); },
        [](TAIDriver const& D, float) { return controlled(D).WaterCircuitsLinkSwitch; }, {47, -100, -100, -100});
    set(47, [](TAIDriver& D, float) { controlled(D).SetWaterCircuitsLinkSwitch(false, 0); },
        [](TAIDriver const& D, float) { return !controlled(D).WaterCircuitsLinkSwitch; }, {46, -100, -100, -100});
    // the reverser
    set(50,
        [](TAIDriver& D, float)
        {
            auto& c = controlled(D);
            // Steps the main controller down only as far as the reverser needs to become free,
            // which need not be its neutral position. Hint 49 is the one that goes all the way.
            while (!c.ReverserUnlocked() && c.MainControllerDecrease(1))
            {
            }
        },
        [](TAIDriver const& D, float) { return controlled(D).ReverserUnlocked(); },
        {group_controller, -100, -100, -100});
    set(54, [](TAIDriver& D, float) { D.SetReverserFor(1, occupied(D)); },
        [](TAIDriver const& D, float) { return occupied(D).ActiveDir * occupied(D).CabOccupied > 0; },
        {group_reverser, -100, -100, -100});
    set(55, [](TAIDriver& D, float) { D.SetReverserFor(-1, occupied(D)); },
        [](TAIDriver const& D, float) { return occupied(D).ActiveDir * occupied(D).CabOccupied < 0; },
        {group_reverser, -100, -100, -100});
    set(56,
        [](TAIDriver& D, float)
        {
            D.SetReverserFor(D.DirectionOrder, occupied(D));
            // Direction is taken from where the reverser really ended up, not from the order. If
            // it did not move, the two still differ and the hint stays queued. The product turns
            // the vehicle's direction into the driver's: ActiveDir 1 in cab -1 gives -1.
            D.Direction = occupied(D).ActiveDir * occupied(D).CabOccupied;
        },
        [](TAIDriver const& D, float) { return D.DirectionOrder == D.Direction; },
        {group_reverser, -100, -100, -100});
    set(57, [](TAIDriver& D, float) { D.ReverserToNeutral(); },
        [](TAIDriver const& D, float) { return occupied(D).ActiveDir == 0; }, {group_reverser, -100, -100, -100});
    set(59, nullptr,
        [](TAIDriver const& D, float)
        {
            // This step has no action and just waits for the pressure, which is read from the
            // partner vehicle, while the type that picks the limit comes from the controlled one.
            double const pressure = partner(D).PantPress;
            if (controlled(D).TrainType == trainkind_ezt)
            {
                // The limit depends on the pressure switch: at a pressure of 3.0 the hint is done
                // with the switch off (2.6) but not with it on (4.6). For other vehicle types 3.0
                // is also too low, as they need 4.2.
                return pressure >= (partner(D).PantPressSwitch ? 4.6 : 2.6);
            }
            return pressure >= 4.2;
        });
    // sanding, doors, signals, heating, vigilance
    set(60, [](TAIDriver& D, float) { controlled(D).SetManualSanding(true, 0); },
        [](TAIDriver const& D, float)
        { return controlled(D).SandingManual || controlled(D).SandAmount <= 0.0 || !controlled(D).WheelSlip; },
        {61, -100, -100, -100});
    set(61, [](TAIDriver& D, float) { controlled(D).SetManualSanding(false, 0); },
        [](TAIDriver const& D, float) { return !controlled(D).SandingManual || controlled(D).SandAmount <= 0.0; },
        {60, -100, -100, -100});
    set(62, [](TAIDriver& D, float) { occupied(D).SetDoorLock(true, 0); },
        [](TAIDriver const& D, float) { return occupied(D).DoorLock; });
    set(63, [](TAIDriver& D, float) { occupied(D).SetDepartureSignal(true, 0); },
        [](TAIDriver const& D, float) { return occupied(D).DepartureSignal || occupied(D).Speed > 5.0; },
        {64, -100, -100, -100});
    set(64, [](TAIDriver& D, float) { occupied(D).SetDepartureSignal(false, 0); },
        [](TAIDriver const& D, float) { return !occupied(D).DepartureSignal; }, {63, -100, -100, -100});
    set(69, [](TAIDriver& D, float) { occupied(D).SetDoorPermit(0, true, 0); },
        [](TAIDriver const& D, float) { return D.DoorPermits[0]; }, {70, -100, -100, -100});
    set(70, [](TAIDriver& D, float) { occupied(D).SetDoorPermit(0, false, 0); },
        [](TAIDriver const& D, float) { return !D.DoorPermits[0]; }, {69, -100, -100, -100});
    set(71, [](TAIDriver& D, float) { occupied(D).SetDoorPermit(1, true, 0); },
        [](TAIDriver const& D, float) { return D.DoorPermits[1]; }, {72, -100, -100, -100});
    set(72, [](TAIDriver& D, float) { occupied(D).SetDoorPermit(1, false, 0); },
        [](TAIDriver const& D, float) { return !D.DoorPermits[1]; }, {71, -100, -100, -100});
    set(77, [](TAIDriver& D, float) { occupied(D).SetHeatingSwitch(true, 0); },
        [](TAIDriver const& D, float) { return occupied(D).HeatingSwitch; }, {78, -100, -100, -100});
    set(78, [](TAIDriver& D, float) { occupied(D).SetHeatingSwitch(false, 0); },
        [](TAIDriver const& D, float) { return !occupied(D).HeatingSwitch; }, {77, -100, -100, -100});
    set(79,
        [](TAIDriver& D, float)
        {
            // Acknowledges only while a warning is active. The condition watches the lamp instead,
            // so the hint goes when the lamp is out, whoever acknowledged.
            if (occupied(D).SecuritySystem.WarningActive())
            {
                occupied(D).SecurityAcknowledge();
            }
        },
        [](TAIDriver const& D, float) { return !occupied(D).SecuritySystem.AlerterLampOn(); });
    set(83, [](TAIDriver& D, float) { controlled(D).SecondaryControllerDecrease(2); },
        [](TAIDriver const& D, float) { return controlled(D).ScndCtrlPos == 0; }, {group_controller, -100, -100, -100});
    // the independent brake
    set(90,
        [](TAIDriver& D, float)
        {
            auto& p = occupied(D);
            // One request adds one increment and does nothing once the brake is fully on. The
            // requested value is not used: RequestHint queues this hint with 1, so it is done only
            // at full application.
            if (p.LocalBrakePosA < 1.0)
            {
                p.IndependentBrakeIncrease(1.f);
            }
        },
        [](TAIDriver const& D, float V) { return occupied(D).LocalBrakePosA >= V; }, {91, -100, -100, -100});
    set(91, [](TAIDriver& D, float) { occupied(D).IndependentBrakeDecrease(1.f); },
        [](TAIDriver const& D, float) { return occupied(D).LocalBrakePosA < 0.05; }, {90, -100, -100, -100});
    // the cab
    set(103,
        [](TAIDriver& D, float)
        {
            // Without the battery switch the action does nothing, so hint 0 has to take effect
            // before this one is requested.
            if (occupied(D).BatterySwitch)
            {
                occupied(D).ActivateCab(false);
            }
        },
        [](TAIDriver const& D, float)
        { return !occupied(D).AutomaticCabActivation ? false : occupied(D).ActiveCab == occupied(D).CabOccupied && occupied(D).ActiveCab != 0; },
        {104, -100, -100, -100});
    set(104, [](TAIDriver& D, float) { occupied(D).DeactivateCab(false); },
        [](TAIDriver const& D, float) { return occupied(D).ActiveCab == 0; }, {103, -100, -100, -100});

    // the train brake
    set(51,
        [](TAIDriver& D, float)
        {
            int const filling = filling_level(occupied(D));
            // A handle without a filling position skips the loop. Otherwise the level goes down by
            // whole steps, and a refused step ends the loop too.
            while (filling != -3 && D.BrakeLevel >= filling && D.BrakeLevelAdd(-1.0))
            {
            }
        },
        [](TAIDriver const& D, float)
        {
            int const filling = filling_level(occupied(D));
            // The marker -3 means there is nothing to reach, so the hint is done at once instead
            // of waiting for a position the handle does not have.
            return filling == -3 || D.BrakeLevel == filling;
        },
        {group_brake, -100, -100, -100});
    set(53,
        [](TAIDriver& D, float)
        {
            // Here the handle is put straight to its slot 10. Other brake systems, a direct brake
            // handle or a missing handle go through the brake level instead. In both cases the
            // condition looks at whether the brake has applied, not at where the handle stands.
            if (D.BrakeSystemKind == 2 && !D.DirectBrakeHandle && occupied(D).Handle != nullptr)
            {
                occupied(D).SetTrainBrakePosition(occupied(D).Handle->PositionOf(10));
            }
            else
            {
                D.BrakeLevelSet(3.0);
            }
        },
        [](TAIDriver const& D, float) { return D.TrainBrakeApplied; }, {group_brake, -100, -100, -100});
    set(86, [](TAIDriver& D, float V) { if (D.DecreaseBrake() && V > 0.f) { D.BrakeChangeDelay = V; } },
        [](TAIDriver const& D, float V) { return std::abs(controlled(D).BrakingForce) <= V; },
        {group_brake, -100, -100, -100});
    set(87, [](TAIDriver& D, float V) { if (D.IncreaseBrake() && V > 0.f) { D.BrakeChangeDelay = V; } },
        [](TAIDriver const& D, float V)
        { return std::abs(controlled(D).BrakingForce) > V || handle_near(occupied(D), 7); },
        {group_brake, -100, -100, -100});
    set(88,
        [](TAIDriver& D, float)
        {
            // The cap of 100 steps ends the loop even if DecreaseBrake keeps reporting success.
            // Reaching the end of the handle is not yet enough: the condition also wants the
            // brakes released, the highest brake pressure below 0.4 and the handle near slot 3.
            for (int guard = 0; guard < 100 && D.DecreaseBrake(); ++guard)
            {
            }
        },
        [](TAIDriver const& D, float) { return D.BrakesReleased && D.MaxBrakePressure < 0.4 && handle_near(occupied(D), 3); },
        {group_brake, -100, -100, -100});
    set(89, [](TAIDriver& D, float) { D.LapTrainBrake(); }, [](TAIDriver const&, float) { return true; },
        {group_brake, -100, -100, -100});
    // doors: performed for a human as well when the doors are worked from the cab (control kind 3)
    set(65, [](TAIDriver& D, float) { occupied(D).OperateDoors(0, true, 0); },
        [](TAIDriver const& D, float) { return D.DoorsOpen[0]; }, {66, -100, -100, -100});
    set(66, [](TAIDriver& D, float) { occupied(D).OperateDoors(0, false, 0); },
        [](TAIDriver const& D, float) { return !D.DoorsOpen[0]; }, {65, -100, -100, -100});
    set(67, [](TAIDriver& D, float) { occupied(D).OperateDoors(1, true, 0); },
        [](TAIDriver const& D, float) { return D.DoorsOpen[1]; }, {68, -100, -100, -100});
    set(68, [](TAIDriver& D, float) { occupied(D).OperateDoors(1, false, 0); },
        [](TAIDriver const& D, float) { return !D.DoorsOpen[1]; }, {67, -100, -100, -100});
    // consist lights
    set(75,
        [](TAIDriver& D, float)
        {
            // Both switches are worked because the condition accepts the on switch only while the
            // off switch is not set.
            occupied(D).SetCompartmentLightsSwitch(true, 0);
            occupied(D).SetCompartmentLightsSwitchOff(false, 0);
        },
        [](TAIDriver const& D, float)
        {
            auto const& p = occupied(D);
            // With enough light the hint is done without touching a switch: a level of 0.5 at
            // daylight 0.9 gives 0.45, above 0.4. Hint 76 uses 0.35, so between the two limits, at
            // 0.38 for example, neither hint is settled by the light and the switches decide.
            return D.ConsistLightLevel * Global.daylight_level > 0.4 || !manual(p.CompartmentLightsStart) ||
                   (p.CompartmentLightsSwitch && !p.CompartmentLightsSwitchOff) || p.CompartmentLightsOn;
        },
        {76, -100, -100, -100});
    set(76,
        [](TAIDriver& D, float)
        {
            occupied(D).SetCompartmentLightsSwitch(false, 0);
            occupied(D).SetCompartmentLightsSwitchOff(true, 0);
        },
        [](TAIDriver const& D, float)
        {
            auto const& p = occupied(D);
            // Unlike in hint 75, the off switch is not asked about: the on switch and the lights
            // themselves must both be off.
            return D.ConsistLightLevel * Global.daylight_level < 0.35 || !manual(p.CompartmentLightsStart) ||
                   (!p.CompartmentLightsSwitch && !p.CompartmentLightsOn);
        },
        {75, -100, -100, -100});
    set(80,
        [](TAIDriver& D, float)
        {
            // Acknowledges only while the lamp is lit, and the condition waits for that same lamp
            // to go out.
            if (occupied(D).SecuritySystem.CabSignalLampOn())
            {
                occupied(D).SecuritySystem.CabSignalAcknowledge();
            }
        },
        [](TAIDriver const& D, float) { return !occupied(D).SecuritySystem.CabSignalLampOn(); });
    // coupler adapters of the first vehicle
    set(81,
        [](TAIDriver& D, float V)
        {
            // The value picks the coupler: 0 means end 0 and any other value end 1. It is kept
            // with the queued hint, because the condition has to look at the same end later.
            if (D.FirstVehicle != nullptr)
            {
                D.FirstVehicle->AttachCouplerAdapter(V != 0.f ? 1 : 0, false);
            }
        },
        [](TAIDriver const& D, float V)
        {
            // Without a first vehicle there is no coupler to look at, so the hint is done rather
            // than left waiting forever.
            return D.FirstVehicle == nullptr || D.FirstVehicle->Physics == nullptr ||
                   D.FirstVehicle->Physics->Couplers[V != 0.f ? 1 : 0].EffectiveKind() == 5;
        });
    set(82,
        [](TAIDriver& D, float V)
        {
            if (D.FirstVehicle != nullptr)
            {
                D.FirstVehicle->RemoveCouplerAdapter(V != 0.f ? 1 : 0);
            }
        },
        [](TAIDriver const& D, float V)
        {
            // Tests the adapter alone, whereas hint 81 tests the kind that the coupler has in
            // effect with its adapter.
            return D.FirstVehicle == nullptr || D.FirstVehicle->Physics == nullptr ||
                   D.FirstVehicle->Physics->Couplers[V != 0.f ? 1 : 0].AdapterKind == 0;
        });
    set(92, [](TAIDriver& D, float) { controlled(D).AntiSlipBrakeActivate(); },
        [](TAIDriver const& D, float)
        {
            auto const& c = controlled(D);
            // Done when there is nothing to do (bit 0 of ASB is clear or no wheel slips) or when
            // the brake reports its anti-slip function as working. A missing brake cannot report
            // it, so the hint then lasts as long as the slip does.
            return (c.ASB & 1) == 0 || !c.WheelSlip ||
                   (c.Brake != nullptr && (c.Brake->StatusFlags() & brake_status::antislip) != 0);
        });
    set(102,
        [](TAIDriver& D, float)
        {
            // The limit keeps repeated requests from building up force without end: at 50000 or
            // more, further requests add nothing. The hint is done far earlier, above 30, and it
            // also lapses when the current order is no longer Disconnect.
            if (std::abs(controlled(D).DrivingForce) < 50000.0)
            {
                D.IncreaseForce();
            }
        },
        [](TAIDriver const& D, float)
        { return std::abs(controlled(D).DrivingForce) > 30.0 || D.CurrentOrder() != Disconnect; },
        {group_controller, -100, -100, -100});

    // end lights
    set(95, [](TAIDriver& D, float) { D.SetEndVehicleLights(21, -1); },
        [](TAIDriver const& D, float) { return shows(D.FirstVehicle, true, 21); }, {96, 98, 99, -100});
    set(96, [](TAIDriver& D, float) { D.SetEndVehicleLights(22, -1); },
        [](TAIDriver const& D, float) { return shows(D.FirstVehicle, true, 22); }, {95, 98, 99, -100});
    set(97, [](TAIDriver& D, float) { D.SetEndVehicleLights(-1, 98); },
        [](TAIDriver const& D, float)
        {
            auto const* last = D.LastVehicle;
            if (last == nullptr || last->Physics == nullptr)
            {
                return true;
            }
            int const lit = last->Physics->EndLights[1 - last->DirectionFlag];
            // Any one of the lamps in 0x22 is enough, or 0x40 entirely by itself. So 0x02 passes
            // while 0x41 does not. The exact comparison in shows() would not accept such
            // alternatives, which is why it is not used here.
            return (lit & 0x22) != 0 || lit == 0x40;
        },
        {98, 99, -100, -100});
    set(98,
        [](TAIDriver& D, float)
        {
            // The two end patterns swap when the reverser is set backward. Action and condition
            // work this out separately and must agree, or the lights just set would never satisfy
            // the hint.
            bool const backward = occupied(D).ActiveDir < 0;
            D.SetEndVehicleLights(backward ? 1 : 16, backward ? 16 : 1);
        },
        [](TAIDriver const& D, float)
        {
            bool const backward = occupied(D).ActiveDir < 0;
            return shows(D.FirstVehicle, true, backward ? 1 : 16) && shows(D.LastVehicle, false, backward ? 16 : 1);
        },
        {95, 96, 97, 99});
    set(99, [](TAIDriver& D, float) { D.SetEndVehicleLights(0, 0); },
        [](TAIDriver const& D, float) { return shows(D.FirstVehicle, true, 0) && shows(D.LastVehicle, false, 0); },
        {95, 96, 97, 98});
    set(48, nullptr, [](TAIDriver const& D, float) { return !D.WarmUpNeeded; });
    set(49,
        [](TAIDriver& D, float)
        {
            // Repeats until DecreaseForce reports that nothing is left to take back. There is no
            // step limit here, so the loop depends on that call returning false in the end.
            while (D.DecreaseForce(true))
            {
            }
        },
        [](TAIDriver const& D, float) { return controlled(D).MainControllerAtNeutral() && controlled(D).ScndCtrlPos == 0; },
        {group_controller, -100, -100, -100});
    set(52, [](TAIDriver& D, float) { D.BrakeLevelSet(0.0); },
        [](TAIDriver const& D, float) { return D.BrakeLevel == 0.0; }, {group_brake, -100, -100, -100});
    set(58, nullptr,
        [](TAIDriver const& D, float)
        { return controlled(D).MainResPress > 4.5 || controlled(D).CompressorSpeed <= 0.0; });
    set(73, [](TAIDriver& D, float V) { occupied(D).WarningSignal = static_cast<int>(V); },
        [](TAIDriver const& D, float) { return occupied(D).WarningSignal != 0 || D.HornTimer < -4.95; },
        {74, -100, -100, -100});
    set(74, [](TAIDriver& D, float) { occupied(D).WarningSignal = 0; }, [](TAIDriver const&, float) { return true; });
    set(84, [](TAIDriver& D, float) { D.DecreaseForce(false); },
        [](TAIDriver const& D, float V) { return std::abs(controlled(D).DrivingForce) <= V; },
        {group_controller, -100, -100, -100});
    set(85, [](TAIDriver& D, float) { D.IncreaseForce(); },
        [](TAIDriver const& D, float)
        {
            auto const& c = controlled(D);
            // Gives up early when more power is no longer wanted: braking is desired, the brakes
            // are not released, or the desired acceleration is at most 0.05 above the reference.
            // With a reference of 0.30, a desired 0.34 ends the hint, while 0.40 goes on to the
            // controller test.
            if (D.AccDesired <= -0.05 || !D.BrakesReleased ||
                D.AccDesired <= D.AccelerationReference + 0.05)
            {
                return true;
            }
            // With speed control the power setting has to reach 1.0. Without it both controllers
            // must be at their ends, as the main one alone may leave the secondary one with steps
            // to go.
            return c.SpeedCtrl ? c.SpeedCtrlPowerSet >= 1.0
                               : c.SecondaryControllerFull() && c.MainControllerAtMax();
        },
        {group_controller, 87, 90, -100});
    set(93, nullptr, [](TAIDriver const& D, float) { return D.PassengerExchangeTime <= 0.f; });
    set(94, nullptr, [](TAIDriver const& D, float) { return !D.DepartureNotDue; });
    set(100, [](TAIDriver& D, float) { occupied(D).SetBrakeReleaser(1); },
        [](TAIDriver const& D, float)
        { return occupied(D).Brake != nullptr && occupied(D).Brake->ReleaserFlag(); },
        {101, -100, -100, -100});
    set(101, [](TAIDriver& D, float) { occupied(D).SetBrakeReleaser(0); },
        [](TAIDriver const& D, float)
        { return occupied(D).Brake == nullptr || !occupied(D).Brake->ReleaserFlag(); },
        {100, -100, -100, -100});
    return rows;
}

std::array<hint_row, driver_hint_count> const& rows()
{
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid. The language makes this initialisation happen once, even with several threads.
    static auto const table = make_rows();
    return table;
}

// The hints dropped by a row that names group_controller. The list is kept by hand: a new
// controller step must be added here for the others to displace it.
constexpr std::array<int, 7> controller_group{36, 37, 49, 50, 84, 85, 102};
constexpr std::array<int, 4> reverser_group{54, 55, 56, 57};
// A step in a group also displaces its own earlier entry. Requesting 86 twice removes the first
// entry and queues a new one at the end with a fresh threshold.
constexpr std::array<int, 7> brake_group{51, 52, 53, 86, 87, 88, 89};

} // namespace

void TAIDriver::RequestHint(std::int32_t Code, float Value)
{
    if (Code < 0 || Code >= driver_hint_count || OccupiedPhysics == nullptr || ControlledPhysics == nullptr ||
        PartnerPhysics == nullptr)
    {
        return;
    }
    // The code was checked against the table size above, so this index is in range.
    auto const& row = rows()[Code];
    if (row.done == nullptr)
    {
        return;
    }
    bool const cab_doors = Code >= 65 && Code <= 68 && OccupiedPhysics->OpenCtrl == 3;
    // Removing a coupler adapter can be left to a helper, so with this setting the step is
    // performed even when a human drives.
    bool const trainman = Code == 82 && Global.ai_trainman;
    // The action runs before anything is queued. A step that succeeds at once therefore meets its
    // condition in QueueHint and never shows up, and the thresholds for 84, 86 and 87 are measured
    // after the change.
    if ((AIControl || cab_doors || trainman) && row.act != nullptr)
    {
        // for 86 and 87 the requested value is the delay the step keeps
        row.act(*this, Value);
    }
    // Displaced hints go whether or not the action was performed, because a human driver must not
    // be shown two opposite steps. This has to come before queueing: a group contains the
    // requested code itself and would remove the new entry.
    for (int cancel : row.cancels)
    {
        switch (cancel)
        {
        case -100:
            break;
        case group_controller:
            CancelControllerHints();
            break;
        case group_reverser:
            CancelReverserHints();
            break;
        case group_brake:
            CancelBrakeHints();
            break;
        default:
            CancelHint(cancel);
            break;
        }
    }
    // Neither has a lasting state to wait for, as their conditions are always true. Their work is
    // finished with the action and the cancelling above.
    if (Code == 74 || Code == 89)
    {
        return;
    }
    // Hints not listed below are queued with 0, and their conditions do not use the value. A value
    // that only the action needs, as in 73, is not kept.
    float value = 0.f;
    switch (Code)
    {
    case 4:
    case 15:
    case 17:
    case 81:
    case 82:
        // These conditions compare against the requested value. Hint 15 requested with 60 is also
        // done once the speed exceeds 60, while 0 turns that way out off and waits for the
        // pantograph.
        value = Value;
        break;
    case 90:
        value = 1.f;
        break;
    case 86:
        // Asks for a drop of 5 percent from the present force: 200 gives a limit of 190. With no
        // braking force the limit is 0 and the hint is done immediately.
        value = static_cast<float>(std::max(0.0, 0.95 * std::abs(ControlledPhysics->BrakingForce)));
        break;
    case 87:
    {
        double const force = std::abs(ControlledPhysics->BrakingForce);
        // Asks for 5 percent more or 5 units more, whichever is higher, the two being equal at
        // 100. A force of 1000 gives 1050 and 20 gives 25. The fixed part matters near zero, where
        // a percentage alone would ask for almost nothing.
        value = static_cast<float>(std::max(0.0, std::max(force * 1.05, force + 5.0)));
        break;
    }
    case 84:
    {
        double const force = std::abs(ControlledPhysics->DrivingForce);
        // Takes the smaller of the two reductions: 1000 gives 995 rather than 950, and 20 gives 19
        // rather than 15. At zero force the outer limit prevents a negative threshold, which an
        // absolute force could never get down to.
        value = static_cast<float>(std::max(0.0, std::max(force * 0.95, force - 5.0)));
        break;
    }
    default:
        break;
    }
    auto const done = row.done;
    // The stored condition holds a pointer to this driver, so it is valid only as long as the
    // driver exists at the same address.
    QueueHint(Code, [this, done](float V) { return done(*this, V); }, value);
}

// Keeps at most one entry per code. The condition must not be empty, since it is called right
// away, and the code must be a valid index into the texts because HintList uses it unchecked.
void TAIDriver::QueueHint(std::int32_t Code, std::function<bool(float)> Condition, float Value)
{
    // A step that is already done is not queued. An older entry with the same code is left as it
    // is and goes with UpdateHints.
    if (Condition(Value))
    {
        return;
    }
    auto const queued = std::find_if(Hints.begin(), Hints.end(), [Code](hint_record const& H) { return H.code == Code; });
    if (queued != Hints.end())
    {
        // Only the value is renewed: the entry keeps its place in the queue and its first
        // condition, so conditions queued under one code must be interchangeable.
        queued->value = Value;
        return;
    }
    // The condition is moved into the entry, so it must not be called here any more; the test
    // above has to come first.
    Hints.push_back({Value, std::move(Condition), Code});
}

// Does nothing when the code is not queued, so rows and groups can cancel freely without checking
// first.
void TAIDriver::CancelHint(std::int32_t Code)
{
    Hints.remove_if([Code](hint_record const& H) { return H.code == Code; });
}

void TAIDriver::CancelControllerHints()
{
    for (int code : controller_group)
    {
        CancelHint(code);
    }
}

void TAIDriver::CancelReverserHints()
{
    for (int code : reverser_group)
    {
        CancelHint(code);
    }
}

void TAIDriver::CancelBrakeHints()
{
    for (int code : brake_group)
    {
        CancelHint(code);
    }
}

// Tests each entry against the value stored with it, so thresholds stay as they were when
// requested. The conditions run while the list is being changed and must not queue or cancel hints
// themselves.
void TAIDriver::UpdateHints()
{
    Hints.remove_if([](hint_record const& H) { return H.condition(H.value); });
}

// Lists the hints in queue order, oldest first. It does not test the conditions, so a step done
// since the last UpdateHints still appears.
std::vector<queued_hint> TAIDriver::HintList() const
{
    std::vector<queued_hint> list;
    for (auto const& hint : Hints)
    {
        std::array<char, 128> text{};
        // The text is itself the format string and gets the value as a double, so it may hold at
        // most one floating-point conversion; a text without one ignores the value. Output is cut
        // at 127 characters and stays terminated.
        std::snprintf(text.data(), text.size(), driver_hint_texts[hint.code], static_cast<double>(hint.value));
        list.push_back({hint.code, hint.value, text.data()});
    }
    return list;
}
