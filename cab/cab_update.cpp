// The cab's step: the main switch sequence and the timers, the commands, the cab following an AI driver, the
// automatic controller following, the readings and the snapshot of the consist for screens and hardware, the
// analog panel, the gauges fed from the vehicles, the lamps, the instrument and compartment lights, the anti-slip
// button, and last the screens and sounds.
//
// The train table runs it once a frame for every cab, with the frame's time step.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "application/pokeys.h"
#include "brakes/driver_handle.h"
#include "cab/cab_update.h"
#include "cab/driver_cab.h"
#include "cab/driver_hooks.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/random.h"
#include "core/scenario_clock.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/animation.h"
#include "vehicle/dynamic_object.h"

namespace
{

// Both constants are bits tested in CouplingFlags or handed to the consist walk. consist_snapshot
// follows the control bit from vehicle to vehicle and compares that neighbour with the one reached
// over the permanent bit to decide where a new unit begins.
constexpr int control_coupling = 4;
constexpr int permanent_coupling = 128;
// Threshold on a control's desired value for it to count as pressed. The comparison is strict, so
// a value of exactly 0.95 is not held.
constexpr float held = 0.95f;

// The time after the converter starts during which a compressor switched on with it trips the converter.
constexpr float converter_start_window = 1.5f;

// A control or gauge the cab definition gave: declared for picking, or (the fixed members without a key of their
// own in the picking set) shown by a sub-model.
bool defined(TDriverCab const& Cab, std::size_t Member)
{
    // The two tests complement each other, and either one is enough. show() in gauge_feed uses
    // this to skip members the cab lacks, and main_switch_sequence uses it to tell which closing
    // controls exist.
    return Cab.HasControl(std::string(cab::gauge_keys[Member])) || Cab.Gauges[Member].SubModel() != nullptr;
}

// Reads the desired value, not the one GetValue returns, so a press is judged by where the control
// was told to go.
bool desired_above(TDriverCab const& Cab, std::size_t Member, float Threshold)
{
    return Cab.Gauges[Member].GetDesiredValue() > Threshold;
}

// The gauges whose lit state and animation wait for lamp power.
constexpr std::array<std::size_t, 32> lamp_powered_controls{
    cab::gauge("tempomat_sw:"),         cab::gauge("tempomatoff_sw:"),     cab::gauge("dirforward_bt:"),
    cab::gauge("dirneutral_bt:"),       cab::gauge("dirbackward_bt:"),     cab::gauge("doorleftpermit_sw:"),
    cab::gauge("doorrightpermit_sw:"),  cab::gauge("doorpermitpreset_sw:"), cab::gauge("door_left_sw:"),
    cab::gauge("door_right_sw:"),       cab::gauge("doorlefton_sw:"),      cab::gauge("doorrighton_sw:"),
    cab::gauge("doorleftoff_sw:"),      cab::gauge("doorrightoff_sw:"),    cab::gauge("doorallon_sw:"),
    cab::gauge("dooralloff_sw:"),       cab::gauge("door_signalling_sw:"), cab::gauge("doorstep_sw:"),
    cab::gauge("speedinc_bt:"),         cab::gauge("speeddec_bt:"),        cab::gauge("speedctrlpowerinc_bt:"),
    cab::gauge("speedctrlpowerdec_bt:"), cab::gauge("speedbutton0:"),      cab::gauge("speedbutton1:"),
    cab::gauge("speedbutton2:"),        cab::gauge("speedbutton3:"),       cab::gauge("speedbutton4:"),
    cab::gauge("speedbutton5:"),        cab::gauge("speedbutton6:"),       cab::gauge("speedbutton7:"),
    cab::gauge("speedbutton8:"),        cab::gauge("speedbutton9:"),
};

// Turns the list of members into one flag per gauge, so update_controls can look a member up by
// its index instead of searching the list each frame. It is evaluated at compile time, where an
// index beyond the table is a compile error.
constexpr std::array<bool, cab::gauge_keys.size()> lamp_powered_table()
{
    std::array<bool, cab::gauge_keys.size()> table{};
    for (auto const member : lamp_powered_controls)
    {
        table[member] = true;
    }
    return table;
}
constexpr auto lamp_powered = lamp_powered_table();

// The lamps that keep their state without lamp power, and those that are set whatever the power.
constexpr std::array<std::size_t, 7> kept_lamps{
    cab::lamp("i-diff_relay:"), cab::lamp("i-motor_ovld:"), cab::lamp("i-vent_ovld:"), cab::lamp("i-scnd1:"),
    cab::lamp("i-scnd2:"),      cab::lamp("i-scnd3:"),      cab::lamp("i-scnd4:"),
};
// set_lamps sets these before it looks at the power, which is why the darkening loop has to leave
// them alone. A lamp listed here but set only in the powered part of set_lamps would keep its old
// state in a powerless cab.
constexpr std::array<std::size_t, 6> always_lamps{
    cab::lamp("i-slippery:"),  cab::lamp("i-compressorany:"), cab::lamp("i-edenabled"),
    cab::lamp("i-cabactived:"), cab::lamp("i-aklvents:"),      cab::lamp("i-trainheating:"),
};
// The partner unit's lamps and the instrument lights, which have their own rules.
constexpr std::array<std::size_t, 15> own_rule_lamps{
    cab::lamp("i-mainbreakerb:"),   cab::lamp("i-mainbreakerboff:"), cab::lamp("i-resistorsb:"),
    cab::lamp("i-no_resistors_b:"), cab::lamp("i-contactorsb:"),     cab::lamp("i-compressorb:"),
    cab::lamp("i-compressorboff:"), cab::lamp("i-braking-ezt2:"),    cab::lamp("i-conv_ovldb:"),
    cab::lamp("i-converterb:"),     cab::lamp("i-converterboff:"),   cab::lamp("i-hvoltageb:"),
    cab::lamp("i-malfunctionb:"),   cab::lamp("i-dashboardlight:"),  cab::lamp("i-timetablelight:"),
};

// The lamps a powerless cab darkens: every fixed lamp but the kept ones, those set whatever the power and those
// with rules of their own.
constexpr std::array<bool, cab::lamp_keys.size()> darkened_table()
{
    std::array<bool, cab::lamp_keys.size()> table{};
    // Starting from true means a lamp key added later goes dark without power by default. To
    // exempt it, it must be put into one of the three lists.
    table.fill(true);
    for (auto const member : kept_lamps)
    {
        table[member] = false;
    }
    for (auto const member : always_lamps)
    {
        table[member] = false;
    }
    for (auto const member : own_rule_lamps)
    {
        table[member] = false;
    }
    return table;
}
constexpr auto darkened_without_power = darkened_table();

// The actual (executed) positions of the controllers: the resistor and field steps of a series-motor circuit, the
// controllers themselves for every other engine.
int actual_main_position(TVehicleParameters const& Vehicle)
{
    // With a series motor the lever can stand on a different notch from the step the circuit has
    // reached, so the step index is returned. For the other engines the result equals MainCtrlPos,
    // and a comparison of the two finds no difference.
    return Vehicle.EngineType == enginekind_series_motor ? Vehicle.ResistorStepIndex : Vehicle.MainCtrlPos;
}

int actual_secondary_position(TVehicleParameters const& Vehicle)
{
    // Companion of actual_main_position: the field step for a series motor, otherwise the
    // secondary controller itself. The mainctrlact gauge adds the two when the controllers are
    // coupled.
    return Vehicle.EngineType == enginekind_series_motor ? Vehicle.FieldStepIndex : Vehicle.ScndCtrlPos;
}

ResistorStep const& resistor_row(TVehicleParameters const& Vehicle, int Position)
{
    // The clamp keeps the index inside the table whatever the controller or step index holds: -1
    // reads row 0, and anything past the end reads the last row. Callers can therefore pass a
    // position without checking it.
    return Vehicle.RList[static_cast<std::size_t>(std::clamp(Position, 0, static_cast<int>(rlist_capacity) - 1))];
}

// The field step of the row at the position means no shunting.
bool no_field_step(TVehicleParameters const& Vehicle, int Position)
{
    int const step = resistor_row(Vehicle, Position).FieldStep;
    // Both 0 and 255 in the row count as no step, so a caller must not test for zero alone. The
    // i-scnd lamps depend on this.
    return step == 0 || step == 255;
}

float main_controller_shown(TVehicleParameters const& Vehicle)
{
    // With coupled controllers one lever runs through both ranges, so the positions are added:
    // main 3 and secondary 2 show as 5. Without the coupling only the main position is shown.
    return static_cast<float>(Vehicle.MainCtrlPos + (Vehicle.CoupledCtrl ? Vehicle.ScndCtrlPos : 0));
}

// The low-voltage supply of the vehicle: the battery switched on or the converter running.
bool low_voltage(TVehicleParameters const& Vehicle)
{
    // Either source is enough. Update asks this of the occupied vehicle once a step and passes the
    // answer on, so the lamps, instrument lights and powered controls of a step agree with each
    // other.
    return Vehicle.BatterySwitch || Vehicle.ConverterFlag;
}

// An analog input whose calibration gives it any value.
bool calibrated(int Input)
{
    // Input is used as an index without a check, so it must be a valid row of the calibration
    // table. feed_gauges asks this for inputs 1 and 2 before the panel may set the local brake or
    // the main controller; a row of zeros leaves both to the cab.
    auto const& table = Global.calibratein[static_cast<std::size_t>(Input)];
    return std::any_of(table.begin(), table.end(), [](double Coefficient) { return Coefficient != 0.0; });
}

// The neighbour behind the occupied cab over the controlled vehicle's control coupling at that end; null in the
// engine room and without such a neighbour.
TVehicleParameters* neighbour_behind(TDriverCab const& Cab)
{
    if (Cab.Occupied == nullptr || Cab.Controlled == nullptr)
    {
        return nullptr;
    }
    // Only 1 and -1 name a driving cab here. Cab 1 looks at coupler 1 and cab -1 at coupler 0, the
    // end away from the driver; any other value gives null.
    int const occupied = Cab.Occupied->CabOccupied;
    if (occupied != 1 && occupied != -1)
    {
        return nullptr;
    }
    std::size_t const end = occupied == 1 ? 1 : 0;
    if ((Cab.Controlled->Couplers[end].CouplingFlags & control_coupling) == 0)
    {
        return nullptr;
    }
    // The result may still be null, so callers test it before use. feed_gauges and
    // set_partner_lamps both leave their partner readings untouched in that case.
    return Cab.Occupied->Couplers[end].Connected;
}

// --- the steps ---

void main_switch_sequence(TDriverCab& Cab, double dt)
{
    auto& vehicle = *Cab.Controlled;
    // MainSwitchSequence is 0 for open, 1 for closed and 2 for closing. This part brings the state
    // into line when the switch was closed or opened by something other than the steps below. A
    // pending diesel start request holds state 1 although Mains is still false.
    if (Cab.MainSwitchSequence == 0 && vehicle.Mains)
    {
        Cab.MainSwitchSequence = 1;
    }
    else if (Cab.MainSwitchSequence == 1 && !vehicle.Mains && !vehicle.DieselStartRequest)
    {
        Cab.MainSwitchSequence = 0;
    }
    bool const main_on_button = defined(Cab, cab::gauge("main_on_bt:"));
    bool const holding = (defined(Cab, cab::gauge("main_sw:")) && desired_above(Cab, cab::gauge("main_sw:"), held)) ||
                         (main_on_button && desired_above(Cab, cab::gauge("main_on_bt:"), held)) ||
                         desired_above(Cab, cab::gauge("ignitionkey:"), held);
    // Letting go of every closing control loses the time gathered so far. Holding one while the
    // switch may not close only pauses the count, because neither branch then touches it.
    if (!holding)
    {
        Cab.MainSwitchHoldTime = 0.f;
    }
    else if (vehicle.MainSwitchCanClose())
    {
        Cab.MainSwitchHoldTime += static_cast<float>(dt);
    }
    // Comes after the counting so that the off button wins when both are held: the time just added
    // is wiped before it is compared with MainInitTime.
    if (desired_above(Cab, cab::gauge("main_off_bt:"), held))
    {
        Cab.MainSwitchHoldTime = 0.f;
    }
    // The comparison is strict. With a MainInitTime of 0.5 and steps of 0.25 the time reads 0.25,
    // then 0.5, and only the third step at 0.75 moves on to the closing state.
    if (Cab.MainSwitchSequence == 0 && Cab.MainSwitchHoldTime > vehicle.MainInitTime)
    {
        Cab.MainSwitchSequence = 2;
    }
    // State 2 is normally left in the same step it was entered. If SetMainSwitch refuses, the
    // state returns to 0 but the hold time stays, so the next step tries again for as long as the
    // control is held.
    if (Cab.MainSwitchSequence == 2 && !(main_on_button && vehicle.EngineType == enginekind_series_motor))
    {
        // a series-motor vehicle with a closing button waits for the button's own handler
        Cab.MainSwitchSequence = vehicle.SetMainSwitch(true, 2) ? 1 : 0;
    }
}

void run_timers(TDriverCab& Cab, double dt)
{
    auto const fdt = static_cast<float>(dt);
    // The index of a door timer is also the side passed to OperateDoors. A negative timer is idle,
    // and one set to 0 or more is running.
    for (std::size_t side = 0; side < Cab.DoorTimers.size(); ++side)
    {
        auto& timer = Cab.DoorTimers[side];
        if (timer < 0.f)
        {
            continue;
        }
        timer -= fdt;
        // The crossing below zero happens in a single step, so the doors are operated once. The
        // timer stays negative afterwards, and the test at the top of the loop skips it until it
        // is set again.
        if (timer < 0.f)
        {
            Cab.Occupied->OperateDoors(static_cast<int>(side), true, 2);
        }
    }
    // These two only count down; nothing is triggered here when they run out. They are set to
    // exactly -1 at the end, so the idle value does not depend on the length of the last step.
    for (float* timer : {&Cab.CountdownTimer, &Cab.ButtonHoldTimer})
    {
        if (*timer >= 0.f)
        {
            *timer -= fdt;
            if (*timer < 0.f)
            {
                *timer = -1.f;
            }
        }
    }
}

// Runs before TakeCommands, so the door flags show the state from before this step's commands,
// while the reverser flags are filled after them. Without a driver object the door flags keep
// their previous values.
void screen_flags(TDriverCab& Cab, scenario_clock const& Clock)
{
    auto& flags = Cab.ScreenFlags;
    auto const& occupied = *Cab.Occupied;
    if (Cab.Vehicle->OwnDriver != nullptr)
    {
        auto const doors = cab_driver::door_flags(*Cab.Vehicle->OwnDriver);
        flags[0] = doors.open[0] || doors.open[1];
        flags[6] = doors.permit[0] || doors.permit[1];
        bool const even_second = Clock.second % 2 == 0;
        int const mode = occupied.DoorsPermitLightBlinking;
        auto const lamp = [&](std::size_t Side)
        {
            // Below mode 1 the lamp is steady. Mode 1 stops blinking once the side is open or
            // permitted, mode 2 only once it is permitted, and higher modes blink throughout. In
            // mode 2 with the door open but no permit flag, second 8 is lit and second 7 dark. In
            // every mode the side's own Permit must be set as well.
            bool const shown = even_second || mode < 1 || (mode == 1 && (doors.open[Side] || doors.permit[Side])) ||
                               (mode == 2 && doors.permit[Side]);
            return occupied.Doors[Side].Permit && shown;
        };
        // Cab index 2 faces the other way, so its left is side 0, while for the other indices left
        // is side 1. set_lamps uses the same rule for the door lamps, and the two must stay in
        // step.
        std::size_t const left = Cab.Cab == 2 ? 0 : 1;
        flags[1] = lamp(left);
        flags[2] = lamp(1 - left);
    }
}

// The reverser's screen flags, after the commands of the step: the lit buttons and the screens show what they did.
void reverser_flags(TDriverCab& Cab)
{
    // The three tests exclude each other, so exactly one of the flags 3, 4 and 5 is true after
    // each step.
    int const direction = Cab.Controlled->ActiveDir;
    Cab.ScreenFlags[3] = direction > 0;
    Cab.ScreenFlags[4] = direction == 0;
    Cab.ScreenFlags[5] = direction < 0;
}

void follow_cab(TDriverCab& Cab)
{
    int const occupied = Cab.Occupied->CabOccupied;
    int const index = cab_index(occupied);
    // The definition is loaded only under an AI driver and only when the index differs from the
    // stored one. The assignment below then makes them equal, so the load is not repeated every
    // frame. With a human driver just the index is taken over.
    if (cab_driver::ai_mode_of(*Cab.Vehicle) && index != Cab.Cab)
    {
        Cab.LoadCabDefinition(occupied, Cab.Occupied->TypeName + ".mmd");
    }
    Cab.Cab = index;
}

void follow_main_controller(TDriverCab& Cab, double dt)
{
    auto& occupied = *Cab.Occupied;
    auto const* driver = Cab.Vehicle->OwnDriver.get();
    // A bit test, so either of the two train kinds is enough. Further conditions keep the lever
    // still while a human is moving a control or holding ctrl, and leave an AI driver's lever
    // alone.
    bool const follows = (occupied.TrainType & (trainkind_ep05 | trainkind_et40)) != 0;
    if (driver == nullptr || cab_driver::ai_mode(*driver) || !follows || Cab.ControlMoved || Global.ctrl_state)
    {
        return;
    }
    // The timer runs only when the conditions above hold, so time spent moving the control by hand
    // does not count towards the next notch.
    Cab.FollowTimer -= static_cast<float>(dt);
    if (Cab.FollowTimer >= 0.f)
    {
        return;
    }
    Cab.FollowTimer = 0.5f;
    // Moves the lever towards the step the circuit has reached, one notch per half second. With
    // the lever on 10 and the circuit on step 7 it goes to 9 now and needs two more periods to
    // arrive, provided the circuit stays there.
    int const actual = actual_main_position(occupied);
    if (actual < occupied.MainCtrlPos)
    {
        occupied.MainControllerDecrease(1);
    }
    else if (actual > occupied.MainCtrlPos)
    {
        occupied.MainControllerIncrease(1);
    }
}

void readings(TDriverCab& Cab, double dt, scenario_clock const& Clock)
{
    auto& controlled = *Cab.Controlled;
    auto const& occupied = *Cab.Occupied;
    // Taken from the wheels and not from the vehicle's own speed, so spinning wheels raise it.
    // set_lamps compares the two to detect a slip. The absolute value makes reverse running read
    // positive.
    double speed = std::abs(controlled.D * 11.31 * controlled.WheelRotation);
    // The reading stops at the end of the scale. Without a tachometer limit it stops five percent
    // above the top speed: a Vmax of 120 gives 126.
    double const limit = occupied.MaxTachoSpeed > 0.0 ? occupied.MaxTachoSpeed : controlled.Vmax * 1.05;
    Cab.Speedometer = static_cast<float>(std::min(speed, limit));

    auto const second = static_cast<float>(Clock.second);
    // Draws a new shown speed at most once per clock second, so the digits do not flicker with the
    // frame rate. The second is a small whole number, which a float holds exactly, so comparing
    // for inequality is reliable.
    if (second != Cab.DisplayedSpeedSecond)
    {
        if (Cab.Speedometer >= 5.f)
        {
            // only shown, so the local generator: a draw of the synchronised one would depend on the frames
            double const a = random_between_local(0.0, 3.0);
            double const b = random_between_local(0.0, 3.0);
            // The two draws give an offset from (2 - 3 + 0) / 2 = -0.5 to (2 - 0 + 3) / 2 = 2.5,
            // so a speed of 60 is shown between 59.5 and 62.5.
            Cab.DisplayedSpeed = static_cast<float>(Cab.Speedometer + (2.0 - a + b) * 0.5);
        }
        else if (Cab.Speedometer > 1.f)
        {
            // Between 1 and 5 the shown value is a plain draw from 0 to 4 and does not depend on
            // the actual speed.
            Cab.DisplayedSpeed = static_cast<float>(random_between_local(0.0, 4.0));
        }
        Cab.DisplayedSpeedSecond = second;
    }

    auto const fdt = static_cast<float>(dt);
    // The indicator fills from 0 to 3 in one second of movement and needs about four and a half
    // seconds to empty again, so a brief stop does not clear it. The bounds keep it within 0 and 3
    // for any step length.
    if (Cab.Speedometer > 1.f)
    {
        Cab.MovementIndicator = std::min(3.f, Cab.MovementIndicator + 3.f * fdt);
    }
    else if (Cab.MovementIndicator > 0.f)
    {
        Cab.MovementIndicator = std::max(0.f, Cab.MovementIndicator - 0.66f * fdt);
    }

    // These two engine types show their own traction supply voltage. The others show the larger of
    // the coupled and the pantograph voltage, so a vehicle with no voltage of its own can still
    // read that of its neighbour.
    if (controlled.EngineType == enginekind_diesel_electric || controlled.EngineType == enginekind_induction_motor)
    {
        Cab.HighVoltage = static_cast<float>(controlled.TractionSupplyVoltage());
    }
    else
    {
        Cab.HighVoltage = static_cast<float>(std::max(controlled.CoupledHighVoltage(), controlled.PantographVoltage));
    }

    for (int kind = 0; kind < 4; ++kind)
    {
        auto& reading = Cab.Currents[static_cast<std::size_t>(kind)];
        // With the other source selected the meters read the partner, five percent higher, and
        // fall to zero when there is none. The index is the kind passed to CurrentIndicatorValue,
        // which analog_outputs relies on when it picks entries.
        if (Cab.CurrentIndicatorOtherSource)
        {
            reading = Cab.Partner != nullptr ? static_cast<float>(Cab.Partner->CurrentIndicatorValue(kind) * 1.05) : 0.f;
        }
        else
        {
            reading = static_cast<float>(controlled.CurrentIndicatorValue(kind));
        }
    }
    Cab.BrakeControlPressure = occupied.Handle != nullptr ? occupied.Handle->ControlPressure() : 0.0;
}

// Resets what fill_slot writes for a slot, so a shortened train leaves no values of vehicles that
// have gone. A field added to fill_slot per slot needs its reset here too.
void clear_slot(TDriverCab& Cab, std::size_t Slot)
{
    Cab.VehiclePressures[Slot].fill(0.f);
    Cab.SpringBrakeFlags[Slot].fill(false);
    Cab.DoorFlags[Slot].fill(false);
    Cab.UnitNumbers[Slot] = 0;
    Cab.DoorCounts[Slot] = 0;
    Cab.CodeLetters[Slot] = '\0';
    Cab.SlipFlags[Slot] = false;
    Cab.VehicleNames[Slot].clear();
}

void fill_slot(TDriverCab& Cab, std::size_t Slot, TDynamicObject const& Vehicle, TVehicleParameters const& Physics)
{
    auto& pressures = Cab.VehiclePressures[Slot];
    // A vehicle may have no brake object, and then both reservoir pressures read zero.
    double const control = Physics.Brake != nullptr ? Physics.Brake->ControlReservoirPressure() : 0.0;
    double const auxiliary = Physics.Brake != nullptr ? Physics.Brake->AuxiliaryReservoirPressure() : 0.0;
    // The order is fixed for whoever reads the snapshot: cylinder, main pipe, second pipe, control
    // reservoir, auxiliary reservoir, mass, spring brake. Entry 5 is the total mass divided by
    // 1000 and not a pressure.
    pressures = {static_cast<float>(Physics.BrakePress),   static_cast<float>(Physics.PipePress),
                 static_cast<float>(Physics.ScndPipePress), static_cast<float>(control),
                 static_cast<float>(auxiliary),             static_cast<float>(Physics.TotalMass / 1000.0),
                 static_cast<float>(Physics.SpringBrake.Pressure)};
    Cab.SpringBrakeFlags[Slot] = {Physics.SpringBrake.IsActive, Physics.SpringBrake.ShutOff};
    auto const& side0 = Physics.Doors[0];
    auto const& side1 = Physics.Doors[1];
    // The first flag covers both sides; then side 1 comes before side 0, first for the doors and
    // then for the steps. A step counts as out as soon as its position is above zero.
    Cab.DoorFlags[Slot] = {!side0.IsClosed || !side1.IsClosed, !side1.IsClosed, !side0.IsClosed,
                           side1.StepPosition > 0.f, side0.StepPosition > 0.f};
    Cab.UnitNumbers[Slot] = Cab.UnitCounter;
    Cab.DoorCounts[Slot] = Vehicle.AnimationCounts[anim_kind::door];
    std::string const& type = !Vehicle.TypeName.empty() ? Vehicle.TypeName : Physics.TypeName;
    // The code letter is the last character of the type name. The vehicle's own name is preferred
    // and the physics name stands in when it is empty; with both empty the letter is a null
    // character, as in a cleared slot.
    Cab.CodeLetters[Slot] = type.empty() ? '\0' : type.back();
    Cab.VehicleNames[Slot] = Vehicle.Name;
    Cab.SlipFlags[Slot] = Physics.WheelSlip;

    // UnitCounter starts at 1, so the index is one less. The guard keeps a train with more units
    // than the arrays hold from writing past them; such units still get their per-vehicle slots.
    if (Cab.UnitCounter <= static_cast<int>(TDriverCab::snapshot_units))
    {
        auto const unit = static_cast<std::size_t>(Cab.UnitCounter - 1);
        if (Physics.EnginePowerSource.SourceType == powersupply_current_collector)
        {
            // Several vehicles can share one unit, so each adds its state by OR. A plain
            // assignment would let the last vehicle of the unit erase the others. The same holds
            // for the compressors below.
            Cab.UnitPantographs[unit][0] = Cab.UnitPantographs[unit][0] || Physics.Pantographs[0].IsUp;
            Cab.UnitPantographs[unit][1] = Cab.UnitPantographs[unit][1] || Physics.Pantographs[1].IsUp;
        }
        bool const allowed = Physics.CompressorAllow || Physics.CompressorStart == start_automatic;
        bool const working = Physics.CompressorSpeed > 0.00001 && Physics.CompressorFlag;
        Cab.UnitCompressors[unit][0] = Cab.UnitCompressors[unit][0] || allowed;
        Cab.UnitCompressors[unit][1] = Cab.UnitCompressors[unit][1] || working;
    }
    Cab.Compressors.push_back({static_cast<int>(Slot), Physics.CompressorFlag,
                               Physics.CompressorAllow || Physics.CompressorStart == start_automatic});
}

void fill_unit_row(TDriverCab& Cab, TVehicleParameters& Physics)
{
    // The count doubles as the index of the free row, so the caller must make sure it is below
    // snapshot_units before the call.
    auto const row = static_cast<std::size_t>(Cab.PoweredUnitCount);
    if (Physics.EngineType == enginekind_induction_motor)
    {
        double const force = Physics.eimv.Fr;
        // The lower limit of 1 on Fful avoids dividing by zero. A force of -50 with an Fful of 200
        // gives a share of -0.25, and the row then starts -50, 0, 50, -0.25, 0, 0.25: signed,
        // driving and braking parts.
        double const share = force / std::max(Physics.eimv.Fful, 1.0);
        // One row further on than the unit's number, because row 0 holds the values of the whole
        // train.
        auto& values = Cab.InductionRows[row + 1];
        values = {static_cast<float>(force),
                  static_cast<float>(std::max(force, 0.0)),
                  static_cast<float>(-std::min(force, 0.0)),
                  static_cast<float>(share),
                  static_cast<float>(std::max(share, 0.0)),
                  static_cast<float>(-std::min(share, 0.0)),
                  static_cast<float>(Physics.eimv.If),
                  static_cast<float>(Physics.eimv.Us),
                  static_cast<float>(Physics.eimv.Ipoj),
                  static_cast<float>(Physics.TractionSupplyVoltage())};
        // Adds this unit's Ipoj to the train total. consist_snapshot zeroes that entry before the
        // walk; without it the sum would grow from frame to frame.
        Cab.InductionRows[0][6] += static_cast<float>(Physics.eimv.Ipoj);
    }
    else
    {
        auto const& table_row = resistor_row(Physics, Physics.MainCtrlPos);
        Cab.DieselRows[row] = {static_cast<float>(Physics.EngineSpeed * 60.0),
                               static_cast<float>(Physics.WheelRotation),
                               static_cast<float>(table_row.Resistance),
                               static_cast<float>(Physics.EngineFill),
                               static_cast<float>(table_row.MotorsInSeries),
                               static_cast<float>(Physics.ClutchEngagement),
                               Physics.WaterTemperature,
                               Physics.OilPressure,
                               Physics.EngineTemperature,
                               static_cast<float>(Physics.RetarderFill)};
    }
    Cab.UnitMainSwitch[row] = Physics.Mains;
    Cab.UnitControlVoltage[row] = static_cast<float>(Physics.BatteryVoltage);
    Cab.UnitStates[0][row] = Physics.MotorOverloadRelay;
    Cab.UnitStates[1][row] = Physics.BatterySwitch;
    Cab.UnitStates[2][row] = Physics.ConverterFlag;
    Cab.UnitStates[3][row] = Physics.HeatingSwitch;
    // Comes last because row was taken from the old count; the next powered vehicle then gets the
    // following row.
    ++Cab.PoweredUnitCount;
}

void consist_snapshot(TDriverCab& Cab)
{
    auto& occupied = *Cab.Occupied;
    int const occupied_cab = occupied.CabOccupied;
    // The walk starts at one end of the control-coupled consist, and which end depends on the
    // occupied cab, so slot 0 follows the driver's direction and not the order in which the
    // vehicles were built up.
    TDynamicObject* vehicle = Cab.Vehicle->ConsistEnd(occupied_cab < 0 ? 1 : 0, control_coupling);
    // The sign combines the cab with the way the vehicle stands in the train. Cab 1 with a set
    // DirectionFlag walks ahead, and changing either one walks behind. An occupied cab of 0 gives
    // 0, which is handled as behind.
    int const direction = occupied_cab * (Cab.Vehicle->DirectionFlag != 0 ? 1 : -1);
    Cab.VehicleCount = 0;
    Cab.PoweredUnitCount = 0;
    Cab.UnitCounter = 1;
    Cab.Compressors.clear();
    for (auto& unit : Cab.UnitPantographs)
    {
        unit.fill(false);
    }
    for (auto& unit : Cab.UnitCompressors)
    {
        unit.fill(false);
    }
    Cab.InductionRows[0][6] = 0.f;

    for (std::size_t slot = 0; slot < TDriverCab::snapshot_vehicles; ++slot)
    {
        if (vehicle == nullptr || vehicle->Physics == nullptr)
        {
            // Goes on to the next slot instead of leaving the loop, so the slots after the end of
            // the train are cleared as well. The vehicle pointer does not change here, so the
            // later slots take this branch too.
            clear_slot(Cab, slot);
            continue;
        }
        auto& physics = *vehicle->Physics;
        fill_slot(Cab, slot, *vehicle, physics);
        auto const rows = static_cast<int>(TDriverCab::snapshot_units);
        bool const induction = physics.EngineType == enginekind_induction_motor;
        bool const diesel =
            physics.EngineType == enginekind_diesel || physics.EngineType == enginekind_diesel_electric;
        // Only induction and diesel vehicles get a row, and only while rows are left. Others still
        // fill their vehicle slot, so PoweredUnitCount can be smaller than VehicleCount.
        if (Cab.PoweredUnitCount < rows && (induction || diesel))
        {
            fill_unit_row(Cab, physics);
        }
        Cab.VehicleCount = static_cast<int>(slot) + 1;
        TDynamicObject* const next =
            direction > 0 ? vehicle->CoupledAhead(control_coupling) : vehicle->CoupledBehind(control_coupling);
        TDynamicObject* const unit_next =
            direction > 0 ? vehicle->CoupledAhead(permanent_coupling) : vehicle->CoupledBehind(permanent_coupling);
        // A new unit starts where the next vehicle is reached by the control coupling but not by
        // the permanent one. If A and B are permanently coupled and C only by control, they get
        // units 1, 1 and 2.
        if (next != nullptr && unit_next != next)
        {
            ++Cab.UnitCounter;
        }
        vehicle = next;
    }

    // The demand is split by sign and scaled by the available force. With a demand of -0.4 and an
    // Ftmax of 300000 the force is 300, so driving is 0, braking 120 and the signed entry -120.
    double const demand = occupied.EimcDemand;
    double const traction = std::max(demand, 0.0);
    double const braking = -std::min(demand, 0.0);
    double const force = Cab.Controlled->Ftmax / 1000.0;
    auto& train = Cab.InductionRows[0];
    train[1] = static_cast<float>(traction * force);
    train[2] = static_cast<float>(braking * force);
    train[0] = train[1] - train[2];
    train[3] = static_cast<float>(demand);
    train[4] = static_cast<float>(traction);
    train[5] = static_cast<float>(braking);
    // Entry 6 is left out on purpose: it already holds the sum gathered from the units during the
    // walk.
    train[7] = train[8] = train[9] = 0.f;
    // Clears the rows no powered vehicle claimed in this step, so values of a longer train do not
    // linger.
    for (auto row = static_cast<std::size_t>(Cab.PoweredUnitCount); row < TDriverCab::snapshot_units; ++row)
    {
        Cab.InductionRows[row + 1].fill(0.f);
        Cab.DieselRows[row].fill(0.f);
    }
}

// Sends values worked out by readings earlier in the same step, so it has to run after it. The
// channel numbers are the panel's order.
void analog_outputs(TDriverCab& Cab)
{
    auto const& occupied = *Cab.Occupied;
    PoKeys::AnalogOut(0, occupied.MainResPress);
    PoKeys::AnalogOut(1, occupied.PipePress);
    PoKeys::AnalogOut(2, occupied.BrakePress);
    PoKeys::AnalogOut(3, Cab.HighVoltage);
    PoKeys::AnalogOut(4, Cab.Currents[2]);
    // Entry 0 or entry 1 of the readings, chosen by the lowest bit of the train type; channel 4
    // gets entry 2 in either case.
    PoKeys::AnalogOut(5, (Cab.Controlled->TrainType & 1) != 0 ? Cab.Currents[0] : Cab.Currents[1]);
    PoKeys::AnalogOut(6, Cab.Speedometer);
}

void converter_start(TDriverCab& Cab, double dt)
{
    auto& controlled = *Cab.Controlled;
    // The time counts only while the switch is on and returns to zero when it goes off, so each
    // start of the converter gets a full window.
    Cab.ConverterRunTime = controlled.ConverterSwitch ? Cab.ConverterRunTime + static_cast<float>(dt) : 0.f;
    auto const* driver = Cab.Vehicle->OwnDriver.get();
    // The trip applies to a compressor with the default power source that is already allowed, on
    // series-motor vehicles or multiple units. The next test also leaves out vehicles without a
    // driver, left by the driver or run by the AI.
    bool const guarded = controlled.CompressorAllow && controlled.CompressorPower == compressorpower_default &&
                         (controlled.EngineType == enginekind_series_motor || controlled.TrainType == trainkind_ezt);
    if (!guarded || Cab.Vehicle->LeftByDriver || driver == nullptr || cab_driver::ai_mode(*driver))
    {
        return;
    }
    if (Cab.ConverterRunTime < converter_start_window)
    {
        controlled.ConverterOverloadRelay = true;
        // Every guarded vehicle has its converter relay tripped; those that are not multiple units
        // lose the main switch as well.
        if (controlled.TrainType != trainkind_ezt)
        {
            controlled.SetMainSwitch(false, 0);
        }
    }
    else
    {
        controlled.SetCompressorSwitch(controlled.CompressorFlag, 2);
    }
}

// Carries the cab, the lamp power and the skip marks through one step. feed_gauges fills it and
// update_controls reads the marks, so one object must serve both calls.
struct gauge_feed
{
    TDriverCab& cab;
    bool lamp_power;
    // A marked gauge is passed over when update_controls updates the others. It starts all false
    // in every step, so a mark does not outlast the frame.
    std::array<bool, cab::gauge_keys.size()> skip_update{};

    TCabGauge& at(std::size_t Member) { return cab.Gauges[Member]; }
    bool has(std::size_t Member) const { return defined(cab, Member); }
    void show(std::size_t Member, double Value)
    {
        if (has(Member))
        {
            at(Member).UpdateValue(static_cast<float>(Value));
        }
    }
    void show(std::size_t Member, double Value, std::size_t Sound)
    {
        if (!has(Member))
        {
            return;
        }
        // The slot is only a fallback for the gauge, and Sound may return null when the cab has
        // none, so the value is then set without it.
        if (auto* fallback = cab.Sound(Sound); fallback != nullptr)
        {
            at(Member).UpdateValue(static_cast<float>(Value), *fallback);
        }
        else
        {
            at(Member).UpdateValue(static_cast<float>(Value));
        }
    }
};

void feed_gauges(gauge_feed& Feed, scenario_clock const& Clock)
{
    auto& cab = Feed.cab;
    auto& controlled = *cab.Controlled;
    auto& occupied = *cab.Occupied;
    bool const human = !cab_driver::ai_mode_of(*cab.Vehicle);
    bool const panel = Global.feedbackmode == 4;

    // the partner unit's meters
    if (auto* partner = neighbour_behind(cab); partner != nullptr && partner->PWR > 0.0)
    {
        // Reached only with a powered neighbour behind the cab. Without one these gauges are not
        // written and keep what they showed.
        Feed.show(cab::gauge("hvbcurrent1:"), partner->CurrentIndicatorValue(1));
        Feed.show(cab::gauge("hvbcurrent2:"), partner->CurrentIndicatorValue(2));
        Feed.show(cab::gauge("hvbcurrent3:"), partner->CurrentIndicatorValue(3));
        Feed.show(cab::gauge("hvbcurrent:"), partner->CurrentIndicatorValue(0));
        Feed.show(cab::gauge("water1tempb:"), partner->WaterTemperature);
        Feed.show(cab::gauge("oilpressb:"), partner->OilPressure);
    }

    // the clock
    if (cab.Gauges[cab::gauge("clock_minutes")].SubModel() != nullptr)
    {
        // The presence of the minute hand decides for all three hands. The hour carries the
        // minutes as a fraction so that its hand creeps: 14:30 gives 14.5.
        cab.Gauges[cab::gauge("clock_seconds:")].UpdateValue(static_cast<float>(Clock.second));
        cab.Gauges[cab::gauge("clock_minutes")].UpdateValue(static_cast<float>(Clock.minute));
        cab.Gauges[cab::gauge("clock_hours")].UpdateValue(static_cast<float>(Clock.hour + Clock.minute / 60.0));
    }

    // the extra gauges and lamps of the cab position
    auto& position = cab.Position();
    for (auto& extra : position.gauges)
    {
        // These gauges belong to the cab position and not to the fixed set, so update_controls
        // does not reach them and they are both fed and updated here.
        extra.UpdateFromBoundValue();
        extra.Update(true);
    }
    for (auto& lamp : position.lamps)
    {
        lamp.Update(Feed.lamp_power);
    }

    // the motor voltage
    if (Feed.has(cab::gauge("evoltage:")))
    {
        // Stays zero when no motors are in circuit or no current flows. The test for at least one
        // motor in series also protects the division below.
        double voltage = 0.0;
        auto const& row = resistor_row(controlled, actual_main_position(controlled));
        if (controlled.DynamicBrakeFlag)
        {
            voltage = std::abs(controlled.MotorCurrent * 5.0);
        }
        else if (row.MotorsInSeries >= 1 && controlled.MotorCurrent != 0.0)
        {
            double const k =
                controlled.TrainType == trainkind_et42 && controlled.ImaxActive == controlled.ImaxHi ? 1.0 : 2.0;
            // The supply less the drop over the resistors, shared among the motors in series. With
            // 3000 supplied, a current of 200, a resistance of 5, four motors and k = 2 this gives
            // (3000 - 1000) * 2 / 4 = 1000; k = 1 would give 500.
            voltage = (std::abs(controlled.TractionSupplyVoltage()) - std::abs(controlled.MotorCurrent) * row.Resistance) *
                      k / row.MotorsInSeries;
        }
        Feed.show(cab::gauge("evoltage:"), voltage);
    }
    // Each source counts as zero while it is off, so the meter shows the higher of the battery and
    // converter voltages that are actually present.
    Feed.show(cab::gauge("lvoltage:"), std::max(occupied.BatterySwitch ? occupied.BatteryVoltage : 0.0,
                                               occupied.ConverterFlag ? occupied.LocalVoltage110 : 0.0));

    // the engine speeds of the unit
    if (controlled.EngineType == enginekind_diesel_electric || controlled.EngineType == enginekind_diesel)
    {
        cab.EngineSpeeds[0] = static_cast<float>(controlled.EngineSpeedOfUnitMember(1));
        cab.EngineSpeeds[1] = static_cast<float>(controlled.EngineSpeedOfUnitMember(2));
    }
    if (controlled.EngineType == enginekind_diesel)
    {
        cab.EngineSpeeds[2] = static_cast<float>(controlled.EngineSpeedOfUnitMember(3));
        Feed.show(cab::gauge("maingearstatus:"), controlled.Mains ? 1.1 - std::abs(controlled.ShiftRequest) : 0.0);
        if (cab.Gauges[cab::gauge("ignitionkey:")].GetDesiredValue() == 0.f)
        {
            bool const on = controlled.Mains || controlled.DieselStartRequest || cab.MainSwitchHoldTime > 0.f ||
                            desired_above(cab, cab::gauge("main_sw:"), held) ||
                            desired_above(cab, cab::gauge("main_on_bt:"), held);
            Feed.show(cab::gauge("ignitionkey:"), on ? 1.0 : 0.0);
        }
    }

    // the levers
    Feed.show(cab::gauge("jointctrl:"),
              occupied.LocalBrakePosA > 0.0 ? -10.0 * occupied.LocalBrakePosA : main_controller_shown(occupied),
              cab_sound::ctrl);
    if (panel && human && calibrated(2) && Feed.has(cab::gauge("mainctrl:")))
    {
        // The input is a fraction of the lever's travel: 0.5 with 43 notches is 21.5, which is
        // floored to notch 21. An input that is not finite keeps the present notch as the target.
        double const input = PoKeys::AnalogIn(2);
        double const scaled = input * controlled.MCPN;
        // kept within the lever before it becomes a notch: a calibration may give any number
        int const target = std::isfinite(scaled)
                               ? static_cast<int>(std::floor(std::clamp(scaled, -1.0, static_cast<double>(controlled.MCPN))))
                               : controlled.MainCtrlPos;
        // one notch at a time, until it is there, a step does not move, or after the lever's range
        for (int steps = 0; steps <= controlled.MCPN && controlled.MainCtrlPos != target; ++steps)
        {
            int const before = controlled.MainCtrlPos;
            bool const moved = controlled.MainCtrlPos < target ? controlled.MainControllerIncrease(1)
                                                               : controlled.MainControllerDecrease(1);
            // Ends the loop when the controller refuses or stays where it is, for example when
            // asked for -1 while already on 0. Together with the step limit this keeps the frame
            // from hanging.
            if (!moved || controlled.MainCtrlPos == before)
            {
                break;
            }
        }
        // Stores the unscaled fraction, not the notch, and does so even when the lever could not
        // reach the target.
        occupied.EimcCabInput = input;
    }
    // Shown after the panel input has been applied, so the lever stands where the panel put it in
    // the same frame.
    Feed.show(cab::gauge("mainctrl:"), main_controller_shown(controlled), cab_sound::ctrl);
    Feed.show(cab::gauge("mainctrlact:"),
              actual_main_position(controlled) + (controlled.CoupledCtrl ? actual_secondary_position(controlled) : 0));
    if ((cab.Gauges[cab::gauge("scndctrl:")].Type() & 2) == 0)
    {
        Feed.show(cab::gauge("scndctrl:"), controlled.SecondaryControllerDisplayPosition(), cab_sound::ctrlscnd);
    }
    if (cab.Gauges[cab::gauge("tempomat_sw:")].Type() == 1)
    {
        Feed.show(cab::gauge("tempomat_sw:"), controlled.ScndCtrlPos >= 1 ? 1.0 : 0.0, cab_sound::switch_click);
    }
    Feed.show(cab::gauge("dirkey:"), controlled.ActiveDir, cab_sound::reverserkey);

    // the train brake handle, which the panel's handle may drive
    if (Feed.has(cab::gauge("brakectrl:")))
    {
        // The panel drives the handle only in feedback mode 4, with a human driver and a handle
        // present. Otherwise the gauge just shows the brake position the vehicle already has.
        if (panel && human && occupied.Handle != nullptr)
        {
            double const x = PoKeys::AnalogIn(0);
            double const low = occupied.Handle->PositionOf(0);
            double const high = occupied.Handle->PositionOf(1);
            double position = 0.0;
            if (occupied.BrakeHandle == brakehandle_fv4a)
            {
                // The input spans eight positions from -2: 0 gives -2, 0.5 gives 2 and 1 gives 6,
                // cut off at the handle's upper position.
                position = std::min(high, std::max(-2.0, 8.0 * x - 2.0));
            }
            else if (occupied.BrakeHandle == brakehandle_fvel6)
            {
                // The same idea over seven positions from -1, so 0 gives -1 and 1 gives 6 before
                // the upper limit applies.
                position = std::min(high, std::max(-1.0, 7.0 * x - 1.0));
            }
            else
            {
                // Other handles map the input linearly onto their own range. The bounds are sorted
                // because std::clamp requires the lower one first, and PositionOf(0) may be the
                // larger.
                position = std::clamp(low + (high - low) * x, std::min(low, high), std::max(low, high));
            }
            Feed.at(cab::gauge("brakectrl:")).UpdateValue(static_cast<float>(position));
            occupied.SetTrainBrakePosition(position);
            // The value was already set from the panel, so the later pass over all gauges must
            // leave this one out.
            Feed.skip_update[cab::gauge("brakectrl:")] = true;
        }
        else
        {
            Feed.show(cab::gauge("brakectrl:"), occupied.BrakeCtrlPosR);
        }
    }
    if (panel && human && occupied.LocBrakeHandle == brakehandle_fd1 && calibrated(1))
    {
        // Limited to 0 to 1 because the calibration may give more; the gauge below shows it on a
        // scale of ten, so 0.3 appears as 3.
        occupied.LocalBrakePosA = std::clamp(static_cast<double>(PoKeys::AnalogIn(1)), 0.0, 1.0);
    }
    Feed.show(cab::gauge("localbrake:"), 10.0 * occupied.LocalBrakePosA);
    Feed.show(cab::gauge("maxcurrent_sw:"), controlled.MaxCurrentSwitch ? 1.0 : 0.0);
    if (cab.Gauges[cab::gauge("cabactivation_sw:")].Type() != 2)
    {
        Feed.show(cab::gauge("cabactivation_sw:"),
                  occupied.CabOccupied == occupied.ActiveCab && occupied.CabMaster ? 1.0 : 0.0);
    }
}

// The braking lamps of a vehicle's brake cylinder: lit from 1.45 bar, dark below 0.75, as they were between.
void turn_by_pressure(TCabSwitch& Lamp, double Pressure)
{
    if (Pressure >= 1.45)
    {
        Lamp.Turn(true);
    }
    else if (Pressure < 0.75)
    {
        Lamp.Turn(false);
    }
}

void set_lamps(TDriverCab& Cab, double dt, bool Power, scenario_clock const& Clock)
{
    auto& lamps = Cab.Lamps;
    auto const lamp = [&](std::size_t Member) -> TCabSwitch& { return lamps[Member]; };
    auto& controlled = *Cab.Controlled;
    auto& occupied = *Cab.Occupied;
    double const motor_current = std::abs(controlled.MotorCurrent);

    // whatever the power
    auto& slippery = lamp(cab::lamp("i-slippery:"));
    // True when the wheels show a speed above the vehicle's own by more than one percent of the
    // top speed. With Vmax 120, a speed of 60 and a reading of 62 give -2 / 120, about -0.017,
    // which passes. Vmax is tested first to avoid dividing by zero.
    bool const slipping_check =
        controlled.Vmax > 0.0 && (occupied.Speed - Cab.Speedometer) / controlled.Vmax < -0.01;
    // The lamp latches: it needs a slip, the speed difference and a current above 10 to light, but
    // then stays lit until WheelSlip itself ends.
    if (!controlled.WheelSlip)
    {
        slippery.Turn(false);
    }
    else if (slipping_check && motor_current > 10.0)
    {
        slippery.Turn(true);
    }
    lamp(cab::lamp("i-compressorany:")).Turn(controlled.CompressorFlag || occupied.CompressorFlag);
    lamp(cab::lamp("i-edenabled")).Turn(controlled.DynamicBrakeFlag);
    lamp(cab::lamp("i-cabactived:")).Turn(controlled.ActiveCab != 0);
    // the physics keeps no battery-charging blowers: the lamp stays dark
    lamp(cab::lamp("i-aklvents:")).Turn(false);
    lamp(cab::lamp("i-trainheating:")).Turn(controlled.HeatingActive && !controlled.ConverterOverloadRelay);

    if (!Power)
    {
        for (std::size_t member = 0; member < lamps.size(); ++member)
        {
            // Lamps exempted by the table keep their state or are set elsewhere. After this loop
            // the function returns, so nothing below runs in a powerless cab.
            if (darkened_without_power[member])
            {
                lamps[member].Turn(false);
            }
        }
        Cab.AlerterBlink = 0.0;
        return;
    }

    auto const& vigilance = controlled.SecuritySystem;
    if (vigilance.AlerterLampOn())
    {
        // A counter running from -0.15 to 0.15 gives equal dark and lit halves of about 0.15 each.
        // It starts from 0, so the lamp lights in the very first step of a warning and not after a
        // dark half.
        Cab.AlerterBlink += dt;
        if (Cab.AlerterBlink > 0.15)
        {
            Cab.AlerterBlink = -0.15;
        }
    }
    else
    {
        Cab.AlerterBlink = 0.0;
    }
    bool const aware = vigilance.AlerterLampOn() && Cab.AlerterBlink > 0.0;
    lamp(cab::lamp("i-security_aware:")).Turn(aware);
    lamp(cab::lamp("i-security_cabsignal:")).Turn(vigilance.CabSignalLampOn());
    lamp(cab::lamp("i-security_aware_cabsignal:")).Turn(aware || vigilance.CabSignalLampOn());

    // The closing state counts as closed, so the lamp already lights while the sequence waits for
    // the button's handler.
    bool const breaker = Cab.MainSwitchSequence == 2 || controlled.Mains;
    lamp(cab::lamp("i-mainbreaker:")).Turn(breaker);
    lamp(cab::lamp("i-mainbreakeroff:")).Turn(!breaker);
    lamp(cab::lamp("i-mainbreakerready:"))
        .Turn(!controlled.Mains && Cab.MainSwitchSequence != 2 && controlled.MainInitTimer <= 0.0);
    lamp(cab::lamp("i-mainbreakerblinking:"))
        .Turn(breaker || (controlled.MainInitTimer < 0.0 && Clock.millisecond > 500));

    lamp(cab::lamp("i-converter:")).Turn(occupied.ConverterFlag);
    lamp(cab::lamp("i-converteroff:")).Turn(!occupied.ConverterFlag);
    auto const* driver = Cab.Vehicle->OwnDriver.get();
    // With a driver object its own overload state is shown; the relay is read directly only when
    // there is none.
    lamp(cab::lamp("i-conv_ovld:"))
        .Turn(driver != nullptr ? cab_driver::converter_overload(*driver) : controlled.ConverterOverloadRelay);
    bool const resistors = controlled.UnitResistorsEngaged();
    lamp(cab::lamp("i-resistors:")).Turn(resistors);
    lamp(cab::lamp("i-no_resistors:")).Turn(!resistors || controlled.MainCtrlPos == 0);
    bool const unbraked = controlled.BrakePress < 1.0;
    lamp(cab::lamp("i-contactors:")).Turn(!controlled.LineContactors && unbraked);
    // the ground relay stands for the differential relay: lit while it is open
    lamp(cab::lamp("i-diff_relay:")).Turn(!controlled.GroundRelay && unbraked);
    lamp(cab::lamp("i-motor_ovld:")).Turn(controlled.UnitOverloadRelayTripped() && unbraked);
    // Looks at the coupler at the far end from the occupied cab, as neighbour_behind does. In the
    // engine room no end applies and the lamp stays dark.
    bool control_coupled = false;
    if (controlled.CabOccupied == 1)
    {
        control_coupled = (controlled.Couplers[1].CouplingFlags & control_coupling) != 0;
    }
    else if (controlled.CabOccupied == -1)
    {
        control_coupled = (controlled.Couplers[0].CouplingFlags & control_coupling) != 0;
    }
    lamp(cab::lamp("i-train_controll:")).Turn(control_coupled);
    lamp(cab::lamp("i-brake_delay_r:")).Turn((occupied.BrakeDelayFlag & 1) != 0);
    lamp(cab::lamp("i-vent_ovld:")).Turn(controlled.ResistorFanSpeed < 5.0 && resistors);
    lamp(cab::lamp("i-highcurrent:")).Turn(controlled.OverloadThresholdHigh());
    int const actual = actual_main_position(controlled);
    // Dark only when the secondary controller is at zero and the row for the actual main position
    // has no field step; either one is enough to light it.
    lamp(cab::lamp("i-scnd:")).Turn(!(actual_secondary_position(controlled) < 1 && no_field_step(controlled, actual)));
    lamp(cab::lamp("i-voltbrake:")).Turn(controlled.ActiveDir != 0 && occupied.DynamicBrakeFlag);
    lamp(cab::lamp("i-compressor:")).Turn(controlled.CompressorAllow);
    lamp(cab::lamp("i-compressoroff:")).Turn(!controlled.CompressorAllow);
    lamp(cab::lamp("i-fuelpumpoff:")).Turn(!controlled.FuelPumpActive);
    // Shunting comes either from the secondary controller or, in shunt mode, from a main position
    // whose row has a field step. The four lamps add up: position 3 lights the first three, and
    // shunt mode alone lights just the first.
    bool const shunting = controlled.ScndCtrlPos > 0 ||
                          (controlled.ShuntModeActive && !no_field_step(controlled, controlled.MainCtrlPos));
    lamp(cab::lamp("i-scnd1:")).Turn(shunting);
    lamp(cab::lamp("i-scnd2:")).Turn(shunting && controlled.ScndCtrlPos > 1);
    lamp(cab::lamp("i-scnd3:")).Turn(shunting && controlled.ScndCtrlPos > 2);
    lamp(cab::lamp("i-scnd4:")).Turn(shunting && controlled.ScndCtrlPos > 3);
    if (controlled.BrakeSystem == brakesystem_pneumatic)
    {
        turn_by_pressure(lamp(cab::lamp("i-braking-ezt:")), occupied.BrakePress);
    }
    if ((controlled.TrainType & trainkind_ezt) != 0)
    {
        lamp(cab::lamp("i-braking:")).Turn(controlled.BrakePress >= 0.2 && controlled.BrakeSystem != 0);
    }
    else if ((controlled.TrainType & trainkind_et41) != 0)
    {
        if (Cab.Partner != nullptr)
        {
            lamp(cab::lamp("i-braking:")).Turn(Cab.Partner->BrakePress < 0.4);
        }
    }
    else
    {
        bool const braking = occupied.BrakePress >= 0.1 || controlled.DynamicBrakeFlag;
        lamp(cab::lamp("i-braking:")).Turn(braking);
        lamp(cab::lamp("i-brakingoff:")).Turn(!braking);
    }
    lamp(cab::lamp("i-maxft:")).Turn(motor_current >= 350.0);
    lamp(cab::lamp("i-maxftt:")).Turn(motor_current >= 450.0);
    lamp(cab::lamp("i-radio:")).Turn(occupied.Radio);
    lamp(cab::lamp("i-radiomessage:")).Turn(Cab.RadioMessage);
    lamp(cab::lamp("i-radiostop:")).Turn(occupied.Radio && occupied.EmergencyBrakeLatch);
    lamp(cab::lamp("i-manual_brake:")).Turn(occupied.ManualBrakePos > 0);
    if (driver != nullptr)
    {
        auto const doors = cab_driver::door_flags(*driver);
        std::size_t const left = Cab.Cab == 2 ? 0 : 1;
        lamp(cab::lamp("i-door_left:")).Turn(doors.open[left]);
        lamp(cab::lamp("i-door_right:")).Turn(doors.open[1 - left]);
    }
    lamp(cab::lamp("i-door_blocked:")).Turn(occupied.DoorLockActive);
    lamp(cab::lamp("i-door_blockedoff:")).Turn(!occupied.DoorLock);
    lamp(cab::lamp("i-departure_signal:")).Turn(controlled.DepartureSignal);
    // Above the set speed all three direction lamps go dark together, neutral included, if the
    // vehicle is configured to hide them.
    bool const hidden = occupied.HideDirStatusWhenMoving && occupied.Speed > occupied.HideDirStatusSpeed;
    lamp(cab::lamp("i-forward:")).Turn(!hidden && controlled.ActiveDir > 0);
    lamp(cab::lamp("i-backward:")).Turn(!hidden && controlled.ActiveDir < 0);
    lamp(cab::lamp("i-neutral:")).Turn(!hidden && controlled.ActiveDir == 0);
    lamp(cab::lamp("i-dynamicbrake:")).Turn(controlled.DynamicBrakeFlag);
    lamp(cab::lamp("i-brakeprofileg:")).Turn((occupied.BrakeDelayFlag & 1) != 0);
    lamp(cab::lamp("i-brakeprofilep:")).Turn((occupied.BrakeDelayFlag & 2) != 0);
    lamp(cab::lamp("i-brakeprofiler:")).Turn((occupied.BrakeDelayFlag & 4) != 0);
    lamp(cab::lamp("i-springbrakeactive:")).Turn(occupied.SpringBrake.IsActive);
    lamp(cab::lamp("i-springbrakeinactive:")).Turn(!occupied.SpringBrake.IsActive);
    // The bits and both lamp lists are matched by position, so they must be reordered together. An
    // EndLights value of 5 is 4 + 1 and lights the upper and left lamps of that end.
    constexpr std::array<int, 5> light_bits{4, 1, 16, 2, 32};
    constexpr std::array<std::size_t, 5> front_lamps{cab::lamp("i-upperlight:"), cab::lamp("i-leftlight:"),
                                                     cab::lamp("i-rightlight:"), cab::lamp("i-leftend:"),
                                                     cab::lamp("i-rightend:")};
    constexpr std::array<std::size_t, 5> rear_lamps{cab::lamp("i-rearupperlight:"), cab::lamp("i-rearleftlight:"),
                                                    cab::lamp("i-rearrightlight:"), cab::lamp("i-rearleftend:"),
                                                    cab::lamp("i-rearrightend:")};
    for (std::size_t i = 0; i < light_bits.size(); ++i)
    {
        lamp(front_lamps[i]).Turn((occupied.EndLights[0] & light_bits[i]) != 0);
        lamp(rear_lamps[i]).Turn((occupied.EndLights[1] & light_bits[i]) != 0);
    }
    lamp(cab::lamp("i-malfunction:")).Turn(controlled.FaultFlags != 0);
    // A blower group counts only when it is both switched on and running, and one such group
    // lights the lamp.
    bool const blowers =
        std::any_of(controlled.MotorBlowers.begin(), controlled.MotorBlowers.end(),
                    [](TMotorBlowers const& Blowers) { return Blowers.Switch && Blowers.IsActive; });
    lamp(cab::lamp("i-motorblowers:")).Turn(blowers);
    lamp(cab::lamp("i-coolingfans:")).Turn(controlled.WaterFan > 1.f);
    lamp(cab::lamp("i-tempomat:")).Turn(occupied.SpeedCtrlUnit.IsActive);
    lamp(cab::lamp("i-distancecounter:")).Turn(Cab.DistanceCounter >= 0.f);
    for (std::size_t i = 0; i < 10; ++i)
    {
        // Relies on the ten universal lamps and the ten universal gauges standing next to each
        // other, in the same order, in their key tables.
        lamp(cab::lamp("i-universal0:") + i).Turn(Cab.Gauges[cab::gauge("universal0:") + i].GetValue() > 0.5f);
    }
}

// Must follow set_lamps, because it only adds to the slip and motor overload lamps that function
// has just set for the cab's own vehicle.
void set_partner_lamps(TDriverCab& Cab, bool Power)
{
    auto& lamps = Cab.Lamps;
    auto const lamp = [&](std::size_t Member) -> TCabSwitch& { return lamps[Member]; };
    auto* const partner = neighbour_behind(Cab);
    if (partner == nullptr)
    {
        return;
    }
    if (!Power)
    {
        // the first thirteen are the partner unit's
        for (std::size_t i = 0; i < 13; ++i)
        {
            // Depends on the partner's lamps coming first in the list; the last two are the
            // instrument lamps, which instrument_lights handles. An entry inserted among them
            // shifts this range.
            lamps[own_rule_lamps[i]].Turn(false);
        }
        return;
    }
    lamp(cab::lamp("i-mainbreakerb:")).Turn(partner->Mains);
    lamp(cab::lamp("i-mainbreakerboff:")).Turn(!partner->Mains);
    bool const resistors = partner->UnitResistorsEngaged();
    lamp(cab::lamp("i-resistorsb:")).Turn(resistors);
    lamp(cab::lamp("i-no_resistors_b:")).Turn(!resistors || partner->MainCtrlPos == 0);
    // With the contactors open and a brake pressure of 1 or more neither branch applies, so the
    // lamp keeps its last state.
    if (partner->LineContactors)
    {
        lamp(cab::lamp("i-contactorsb:")).Turn(false);
    }
    else if (partner->BrakePress < 1.0)
    {
        lamp(cab::lamp("i-contactorsb:")).Turn(true);
    }
    lamp(cab::lamp("i-compressorb:")).Turn(partner->CompressorAllow);
    lamp(cab::lamp("i-compressorboff:")).Turn(!partner->CompressorAllow);
    turn_by_pressure(lamp(cab::lamp("i-braking-ezt2:")), partner->BrakePress);
    lamp(cab::lamp("i-conv_ovldb:")).Turn(partner->ConverterOverloadRelay);
    lamp(cab::lamp("i-converterb:")).Turn(partner->ConverterFlag);
    lamp(cab::lamp("i-converterboff:")).Turn(!partner->ConverterFlag);
    lamp(cab::lamp("i-hvoltageb:")).Turn(partner->NoVoltageRelay && partner->OverVoltageRelay);
    lamp(cab::lamp("i-malfunctionb:")).Turn(partner->FaultFlags != 0);

    auto& controlled = *Cab.Controlled;
    auto& slippery = lamp(cab::lamp("i-slippery:"));
    bool const slipping_check =
        controlled.Vmax > 0.0 && (Cab.Occupied->Speed - Cab.Speedometer) / controlled.Vmax < -0.01;
    // If the lamp is already lit, a partner slip keeps it so without the current test; a dark lamp
    // needs more than 10 in the partner's motors. Nothing here turns it off.
    if (partner->WheelSlip && slipping_check && (slippery.State || std::abs(partner->MotorCurrent) > 10.0))
    {
        slippery.Turn(true);
    }
    if (partner->Mains && partner->UnitOverloadRelayTripped())
    {
        lamp(cab::lamp("i-motor_ovld:")).Turn(true);
    }
}

// The mode chooses which supply feeds the lights; each light also needs its own switch flag. A
// mode outside 0 to 4 leaves the supply false, so the lights stay dark.
void instrument_lights(TDriverCab& Cab, bool Power)
{
    bool supply = false;
    switch (Cab.InstrumentLightMode)
    {
    case 0:
        supply = Power;
        break;
    case 1:
        supply = Cab.Controlled->Mains;
        break;
    case 2:
        supply = Cab.Occupied->ConverterFlag;
        break;
    case 3:
        supply = Power;
        // Written on every step, so in this mode the flag cannot be switched off. Mode 4 likewise
        // overwrites it, with whether lights are on at either end.
        Cab.InstrumentLight = true;
        break;
    case 4:
        supply = Power;
        Cab.InstrumentLight = Cab.Occupied->EndLights[0] != 0 || Cab.Occupied->EndLights[1] != 0;
        break;
    default:
        break;
    }
    Cab.InstrumentLightLamp.Turn(Cab.InstrumentLight && supply);
    Cab.Lamps[cab::lamp("i-dashboardlight:")].Turn(Cab.DashboardLight && supply);
    Cab.Lamps[cab::lamp("i-timetablelight:")].Turn(Cab.TimetableLight && supply);
}

void update_controls(TDriverCab& Cab, gauge_feed const& Feed, bool Power)
{
    if (auto const* driver = Cab.Vehicle->OwnDriver.get(); driver != nullptr)
    {
        // A negative value means the driver has no position for the button, and the gauge is then
        // left as it is.
        if (float const helper = cab_driver::helper_button(*driver); helper >= 0.f)
        {
            Cab.Gauges[cab::gauge("helper_bt:")].UpdateValue(helper);
        }
    }
    for (std::size_t member = 0; member < Cab.Gauges.size(); ++member)
    {
        if (!Feed.skip_update[member])
        {
            // Gauges outside the powered list are updated as if power were present, so plain
            // levers still move in a dead cab.
            Cab.Gauges[member].Update(lamp_powered[member] ? Power : true);
        }
    }
    for (auto& lamp : Cab.Lamps)
    {
        // Passes true because set_lamps and the functions after it have already taken the power
        // into account when they set each state.
        lamp.Update(true);
    }
}

void compartment_lights(TDriverCab& Cab)
{
    float const supply = Cab.Occupied->ConverterFlag ? 1.f : 0.5f;
    for (std::size_t index = 0; index < Cab.Positions.size(); ++index)
    {
        auto& position = Cab.Positions[index];
        // Full light without the converter is halved, and a dimmed one falls to 0.4 * 0.5 = 0.2.
        float const level = (position.light ? (position.light_dimmed ? 0.4f : 1.f) : 0.f) * supply;
        // The vehicle is told only about a change. The same inputs give the same float each time,
        // so exact comparison does not cause repeated calls.
        if (level != position.light_level)
        {
            position.light_level = level;
            // The section is named by a single digit character, which works for position indices 0
            // to 9.
            Cab.Vehicle->SetCabSectionLight(static_cast<char>('0' + index), level);
        }
    }
    // Read after the loop so that the current position's level is the one just computed.
    Cab.Vehicle->CabLightLevel = Cab.Position().light_level;
}

} // namespace

namespace cab
{

std::array<std::string, 10> const& debug_channel_labels()
{
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid.
    static std::array<std::string, 10> const labels = []
    {
        std::array<std::string, 10> made;
        for (std::size_t i = 0; i < made.size(); ++i)
        {
            // The remainder puts zero last, like a row of number keys: index 0 gives ch1 and index
            // 9 gives ch0.
            made[i] = "ch" + std::to_string((i + 1) % 10) + ":  ";
        }
        return made;
    }();
    return labels;
}

} // namespace cab

bool TDriverCab::Update(double dt)
{
    // The step functions dereference all three pointers without testing them again, so this check
    // must stay ahead of them.
    if (Vehicle == nullptr || Occupied == nullptr || Controlled == nullptr)
    {
        return true;
    }
    auto const& clock = scenario_clock_instance();
    // The order matters. Timers and door flags come before the commands, the readings after them,
    // the lamps after the readings they compare with, and the gauges and lamps are updated once
    // all of them have been set.
    main_switch_sequence(*this, dt);
    run_timers(*this, dt);
    screen_flags(*this, clock);
    TakeCommands();
    reverser_flags(*this);
    follow_cab(*this);
    follow_main_controller(*this, dt);
    readings(*this, dt, clock);
    consist_snapshot(*this);
    if (Global.feedbackmode == 4)
    {
        analog_outputs(*this);
    }
    converter_start(*this, dt);

    bool const power = low_voltage(*Occupied);
    LampsPowered = power;
    gauge_feed feed{*this, power};
    feed_gauges(feed, clock);
    set_lamps(*this, dt, power, clock);
    set_partner_lamps(*this, power);
    instrument_lights(*this, power);
    update_controls(*this, feed, power);
    FeedbackLamps[0].Turn(Occupied->BrakePress > 0.4);
    FeedbackLamps[1].Turn(Occupied->MotorCurrent != 0.0);
    compartment_lights(*this);
    if (Occupied->ASB != 2 && desired_above(*this, cab::gauge("antislip_bt:"), held))
    {
        // Called in every step the button is held, not just on the press. A vehicle whose ASB is 2
        // is left out here.
        Controlled->AntiSlipBrakeActivate();
    }
    // Screens are refreshed only for the cab the player sits in and not in free flight, while the
    // sounds below are updated for every cab.
    if (this == simulation::PlayerTrain && !freefly)
    {
        RefreshScreens(dt);
    }
    UpdateSounds(dt);
    return true;
}
