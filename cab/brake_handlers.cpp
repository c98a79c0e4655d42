// The handlers of the brakes: the train brake handle of the occupied vehicle (steps, named positions, the spring
// return of self-returning handles, the FV4a/M handle's base pressure, the brake operating mode), the independent
// brake (handed over to and from the master controller on a joint lever), bail-off, the hand brake, the spring
// brake, the electro-pneumatic brake control, the universal brake buttons, the brake acting speed and load
// setting, the alarm chain, the wheelspin brake and sanding.
//
// A few act on the vehicle of TDriverCab::CommandTarget: with the free camera the one nearest along the track.

#include <algorithm>
#include <bit>
#include <cmath>

#include "brakes/brake.h"
#include "brakes/driver_handle.h"
#include "cab/command_handlers.h"
#include "cab/driver_cab.h"
#include "cab/driver_hooks.h"
#include "cab/handler_rules.h"
#include "core/globals.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

using namespace cab;

// The FV4a/M handle's base-pressure offset, bar.
constexpr double pressure_offset_min = -1.5;
constexpr double pressure_offset_max = 2.0;
// The step serves both kinds of handle in base_pressure: bar for the FV4a/M, positions for the
// others.
constexpr double pressure_offset_step = 0.01;

bool fv4a(TVehicleParameters const& V)
{
    return V.BrakeHandle == brakehandle_fv4a;
}

// The handle position of a role of the handle's notch table; nothing without a handle.
std::optional<double> handle_role(TDriverCab const& Cab, int Role)
{
    // Callers may use Cab.Occupied without a further test once this has returned a value.
    if (Cab.Occupied == nullptr || Cab.Occupied->Handle == nullptr)
    {
        return std::nullopt;
    }
    return Cab.Occupied->Handle->PositionOf(Role);
}

// --- train brake handle ---

void train_brake_increase(TDriverCab& Cab, queued_command const& Command)
{
    if (Cab.Occupied == nullptr)
    {
        return;
    }
    auto& v = *Cab.Occupied;
    // Most handles move by one fixed step per press, while the FV4a/M moves continuously as long
    // as the key repeats.
    if (pressed(Command) && !fv4a(v))
    {
        Cab.SetTrainBrakeHandle(v.BrakeCtrlPosR + Global.brakestep);
    }
    else if (repeated(Command) && fv4a(v))
    {
        // The travel is a share of the whole range, so handles with more positions move faster in
        // positions. With a brakespeed of 0.25, a time of 0.1 and a BCPN of 6 the handle moves by
        // 0.15. This goes past SetTrainBrakeHandle and so makes no valve click.
        v.MoveTrainBrake(Global.brakespeed * Command.time * v.BCPN);
    }
}

void train_brake_decrease(TDriverCab& Cab, queued_command const& Command)
{
    if (Cab.Occupied == nullptr)
    {
        return;
    }
    auto& v = *Cab.Occupied;
    if (released(Command))
    {
        // Decreasing is the direction that leads to -1, the one position ReturnTrainBrakeHandle
        // springs back from, so the release is handled here and not in train_brake_increase.
        Cab.ReturnTrainBrakeHandle();
    }
    else if (pressed(Command) && !fv4a(v))
    {
        Cab.SetTrainBrakeHandle(v.BrakeCtrlPosR - Global.brakestep);
    }
    else if (repeated(Command) && fv4a(v))
    {
        v.MoveTrainBrake(-Global.brakespeed * Command.time * v.BCPN);
    }
}

void train_brake_set(TDriverCab& Cab, queued_command const& Command)
{
    if (released(Command))
    {
        Cab.ReturnTrainBrakeHandle();
        return;
    }
    auto const lowest = handle_role(Cab, handle_notch::lowest);
    auto const highest = handle_role(Cab, handle_notch::highest);
    // The finite test is needed because std::clamp hands a NaN through unchanged, which would then
    // end up in the handle position.
    if (!lowest || !highest || !std::isfinite(Command.param1))
    {
        return;
    }
    double const share = std::clamp(Command.param1, 0.0, 1.0);
    // The share runs over the handle's own range: from -1 to 6, a share of 0.5 gives position 2.5.
    // Occupied is known to be there, as handle_role gives no value without it.
    Cab.Occupied->SetTrainBrakePosition(*lowest + (*highest - *lowest) * share);
}

void train_brake_charging(TDriverCab& Cab, queued_command const& Command)
{
    if (released(Command))
    {
        Cab.ReturnTrainBrakeHandle();
        return;
    }
    // The handle is held at -1 only while the key is down; the release above lets self-returning
    // handles go back to 0.
    Cab.SetTrainBrakeHandle(-1.0);
}

// A press that puts the handle to a position of its own.
template <typename Position>
void train_brake_to(TDriverCab& Cab, queued_command const& Command, Position&& Where)
{
    if (!pressed(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    // An empty result means the handle has no such position, and then nothing moves.
    if (std::optional<double> const position = Where(*Cab.Occupied))
    {
        Cab.SetTrainBrakeHandle(*position);
    }
}

void train_brake_release(TDriverCab& Cab, queued_command const& Command)
{
    train_brake_to(Cab, Command, [](TVehicleParameters const&) { return std::optional(0.0); });
}

void train_brake_first_service(TDriverCab& Cab, queued_command const& Command)
{
    train_brake_to(Cab, Command, [](TVehicleParameters const&) { return std::optional(1.0); });
}

void train_brake_service(TDriverCab& Cab, queued_command const& Command)
{
    // The middle of the range, one position further for the FV4a/M: a BCPN of 6 gives 3, or 4 for
    // the FV4a/M.
    train_brake_to(Cab, Command, [](TVehicleParameters const& V)
                   { return std::optional<double>(V.BCPN / 2 + (fv4a(V) ? 1 : 0)); });
}

void train_brake_full_service(TDriverCab& Cab, queued_command const& Command)
{
    // Full service is one position below BCPN.
    train_brake_to(Cab, Command, [](TVehicleParameters const& V) { return std::optional<double>(V.BCPN - 1); });
}

void train_brake_handle_off(TDriverCab& Cab, queued_command const& Command)
{
    train_brake_to(Cab, Command, [&](TVehicleParameters const&) { return handle_role(Cab, handle_notch::neutral); });
}

void train_brake_emergency(TDriverCab& Cab, queued_command const& Command)
{
    train_brake_to(Cab, Command,
                   [&](TVehicleParameters const&) { return handle_role(Cab, handle_notch::emergency); });
}

// The FV4a/M handle's base pressure: "increase" lowers the offset the handle subtracts. Other handles move by a
// hundredth of a position.
void base_pressure(TDriverCab& Cab, queued_command const& Command, double Step)
{
    if (!pressed_or_repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    auto& v = *Cab.Occupied;
    if (fv4a(v))
    {
        // The step is subtracted here but added for the other handles, so the same command has
        // opposite signs in the two branches. From an offset of 0, 150 increases reach the lower
        // bound of -1.5 and 200 decreases the upper bound of 2.0.
        v.HandlePressureOffset =
            std::clamp(v.HandlePressureOffset - Step, pressure_offset_min, pressure_offset_max);
    }
    else
    {
        v.MoveTrainBrake(Step);
    }
}

void base_pressure_increase(TDriverCab& Cab, queued_command const& Command)
{
    base_pressure(Cab, Command, pressure_offset_step);
}

void base_pressure_decrease(TDriverCab& Cab, queued_command const& Command)
{
    base_pressure(Cab, Command, -pressure_offset_step);
}

void base_pressure_reset(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && Cab.Occupied != nullptr)
    {
        Cab.Occupied->HandlePressureOffset = 0.0;
    }
}

// The brake operating mode: the next allowed mode bit up or down; the switch shows the bit's number.
void operation_mode(TDriverCab& Cab, queued_command const& Command, bool Up)
{
    if (!pressed(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    auto& v = *Cab.Occupied;
    // The mode is a single bit, so doubling or halving moves it by one place.
    int const mode = Up ? v.BrakeOpModeFlag * 2 : v.BrakeOpModeFlag / 2;
    // Only the neighbouring bit is tried, so a gap in the allowed modes is not jumped: with 2 and
    // 8 allowed, going up from 2 tries 4 and stays at 2. Halving 1 gives 0, which can never pass
    // this test, so the lowest mode stays set.
    if ((v.BrakeOpModes & mode) == 0)
    {
        return;
    }
    v.BrakeOpModeFlag = mode;
    // The position is the number of the set bit: a mode of 4 has a bit width of 3 and shows as
    // position 2.
    float const position = mode < 1 ? 0.f : static_cast<float>(std::bit_width(static_cast<unsigned>(mode)) - 1);
    control(Cab, "brakeopmode_sw:").UpdateValue(position);
}

void operation_mode_increase(TDriverCab& Cab, queued_command const& Command)
{
    operation_mode(Cab, Command, true);
}

void operation_mode_decrease(TDriverCab& Cab, queued_command const& Command)
{
    operation_mode(Cab, Command, false);
}

TVehicleParameters* target_physics(TDriverCab const& Cab, queued_command const& Command)
{
    auto* const target = Cab.CommandTarget(Command.freefly, Command.location);
    // The vehicle keeps ownership, so the pointer is meant for use within the handler. It is null
    // both without a vehicle in reach and for one without physics, and callers test for it.
    return target != nullptr ? target->Physics.get() : nullptr;
}

// Cuts the target vehicle's brake out of the brake pipe, or back in.
void operation_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (!pressed(Command))
    {
        return;
    }
    if (auto* const v = target_physics(Cab, Command); v != nullptr && v->Brake)
    {
        // Flips this one bit and leaves the valve's braking, filling and releaser bits as they
        // are.
        v->Brake->StatusBits ^= brake_status::cut_out;
    }
}

// --- independent brake ---

bool joint_lever(TDriverCab const& Cab)
{
    return Cab.HasControl("jointctrl:");
}

// One step of the independent brake in tenths; on a joint lever a notch, held as the controller is.
void independent_step(TDriverCab& Cab, queued_command const& Command, bool Up, float Fast)
{
    // The callers have already checked that there is an occupied vehicle.
    auto& v = *Cab.Occupied;
    float step = Fast;
    // A Fast of 0 asks for the normal step, which on a separate lever grows with the time the key
    // is held: a brakespeed of 0.25 and a time of 0.1 give 0.25 tenths. The fast commands pass 10
    // tenths, the whole travel.
    if (step == 0.f)
    {
        step = joint_lever(Cab) ? 1.f : static_cast<float>(Global.brakespeed * Command.time * 10.0);
    }
    if (Up)
    {
        v.IndependentBrakeIncrease(step);
    }
    else
    {
        v.IndependentBrakeDecrease(step);
    }
    if (joint_lever(Cab))
    {
        Cab.ControlMoved = true;
    }
}

// Applying: nothing for a hand-operated local brake; on a joint lever in its traction range (above the brake
// positions of a combined controller, which count as its neutral) the controller comes down instead.
void independent_apply(TDriverCab& Cab, queued_command const& Command, command_id Controller, float Fast)
{
    if (!pressed_or_repeated(Command) || Cab.Occupied == nullptr || Cab.Occupied->LocalBrake == localbrake_manual)
    {
        return;
    }
    // One lever covers traction and braking, so traction has to come off before the brake goes on.
    // The whole command is passed on, so the controller's handler sees the same press or repeat.
    if (joint_lever(Cab) && Cab.Occupied->MainControllerPowerPosition() > 0)
    {
        run_handler(Cab, Controller, Command);
        return;
    }
    independent_step(Cab, Command, true, Fast);
}

// Releasing: a hand-operated local brake only releases what it holds; on a joint lever at the end of the brake
// range the controller notches up instead.
void independent_release(TDriverCab& Cab, queued_command const& Command, command_id Controller, float Fast)
{
    if (!pressed_or_repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    auto const& v = *Cab.Occupied;
    // At 0 there is nothing left to release. This test comes before the joint-lever one, so a
    // hand-operated brake at 0 never hands the command to the controller.
    if (v.LocalBrake == localbrake_manual && v.LocalBrakePosA == 0.0)
    {
        return;
    }
    // The brake has to be fully off before the lever moves on into traction. LocalBrakePosA stays
    // above 0 until the last step, so the same key first empties the brake and then notches up.
    if (joint_lever(Cab) && v.LocalBrakePosA == 0.0)
    {
        run_handler(Cab, Controller, Command);
        return;
    }
    independent_step(Cab, Command, false, Fast);
}

void independent_brake_increase(TDriverCab& Cab, queued_command const& Command)
{
    independent_apply(Cab, Command, command_named("mastercontrollerdecrease"), 0.f);
}

void independent_brake_increase_fast(TDriverCab& Cab, queued_command const& Command)
{
    independent_apply(Cab, Command, command_named("mastercontrollerdecreasefast"), 10.f);
}

void independent_brake_decrease(TDriverCab& Cab, queued_command const& Command)
{
    independent_release(Cab, Command, command_named("mastercontrollerincrease"), 0.f);
}

void independent_brake_decrease_fast(TDriverCab& Cab, queued_command const& Command)
{
    independent_release(Cab, Command, command_named("mastercontrollerincreasefast"), 10.f);
}

void independent_brake_set(TDriverCab& Cab, queued_command const& Command)
{
    // The position is written directly, without the checks of independent_apply for a
    // hand-operated brake or a joint lever. A NaN is refused because the clamp would let it
    // through.
    if (pressed_or_repeated(Command) && Cab.Occupied != nullptr && std::isfinite(Command.param1))
    {
        Cab.Occupied->LocalBrakePosA = std::clamp(Command.param1, 0.0, 1.0);
    }
}

void independent_brake_bail_off(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command))
    {
        return;
    }
    // The releaser follows the key: on with the press, off with the release. Repeats are dropped
    // above because they change nothing.
    int const state = pressed(Command) ? 1 : 0;
    // From the free camera the command works on the nearest vehicle itself, so no cab button moves
    // and the drive tests below do not apply.
    if (Command.freefly)
    {
        if (auto* const v = target_physics(Cab, Command))
        {
            v->SetBrakeReleaser(state);
        }
        return;
    }
    if (Cab.Occupied == nullptr || Cab.Controlled == nullptr)
    {
        return;
    }
    int const engine = Cab.Controlled->EngineType;
    // From the cab the releaser works only when the controlled vehicle is not an electric multiple
    // unit and has one of the three engine types listed, and when the occupied vehicle has a brake
    // handle range at all.
    if (Cab.Controlled->TrainType == trainkind_ezt ||
        (engine != enginekind_series_motor && engine != enginekind_induction_motor &&
         engine != enginekind_diesel_electric) ||
        Cab.Occupied->BCPN <= 0)
    {
        return;
    }
    move_control(Cab, "releaser_bt:", static_cast<float>(state));
    Cab.Occupied->SetBrakeReleaser(state);
}

// --- hand brake ---

void manual_brake(TDriverCab& Cab, queued_command const& Command, bool Up)
{
    if (!pressed_or_repeated(Command))
    {
        return;
    }
    auto* const v = target_physics(Cab, Command);
    // Either kind of hand brake will do: a local brake worked by hand or a separate one. A vehicle
    // with neither is left alone.
    if (v == nullptr || (v->LocalBrake != localbrake_manual && !v->ManualBrake))
    {
        return;
    }
    if (Up)
    {
        // One step for each press and each repeat, so holding the key keeps turning the brake.
        v->ManualBrakeIncrease(1);
    }
    else
    {
        v->ManualBrakeDecrease(1);
    }
}

void manual_brake_increase(TDriverCab& Cab, queued_command const& Command)
{
    manual_brake(Cab, Command, true);
}

void manual_brake_decrease(TDriverCab& Cab, queued_command const& Command)
{
    manual_brake(Cab, Command, false);
}

// --- spring brake ---

// The spring brake's on or off button: pressed it works the brake and lets the other button go.
void spring_brake_button(TDriverCab& Cab, queued_command const& Command, bool On)
{
    if (repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    std::string_view const button = On ? "springbrakeon_bt:" : "springbrakeoff_bt:";
    // The release only lets the button out; the brake stays as the press left it.
    if (released(Command))
    {
        move_control(Cab, button, 0.f);
        return;
    }
    Cab.Occupied->SetSpringBrake(On);
    move_control(Cab, button, 1.f);
    // The other button is let out as well, so the pair never shows both pressed after a command.
    move_control(Cab, On ? "springbrakeoff_bt:" : "springbrakeon_bt:", 0.f);
}

void spring_brake_enable(TDriverCab& Cab, queued_command const& Command)
{
    spring_brake_button(Cab, Command, true);
}

void spring_brake_disable(TDriverCab& Cab, queued_command const& Command)
{
    spring_brake_button(Cab, Command, false);
}

void spring_brake_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    if (released(Command))
    {
        // The press may have changed the state, so it no longer tells which of the two buttons
        // went in. Both are let out.
        move_control(Cab, "springbrakeon_bt:", 0.f);
        move_control(Cab, "springbrakeoff_bt:", 0.f);
        return;
    }
    // The brake's own state decides, and the chosen handler moves its button as if it had been
    // called directly.
    if (Cab.Occupied->SpringBrake.Activate)
    {
        spring_brake_disable(Cab, Command);
    }
    else
    {
        spring_brake_enable(Cab, Command);
    }
}

void spring_brake_release(TDriverCab& Cab, queued_command const& Command)
{
    if (!pressed(Command))
    {
        return;
    }
    // This acts on the command's target and not just the occupied vehicle, so from the free camera
    // it reaches the nearest one.
    if (auto* const v = target_physics(Cab, Command))
    {
        v->ResetSpringBrake();
    }
}

// Set is given the present shut-off state and returns the new one, so enable, disable and toggle
// share the same press and null tests.
template <typename Change>
void spring_brake_shut_off(TDriverCab& Cab, queued_command const& Command, Change&& Set)
{
    if (pressed(Command) && Cab.Occupied != nullptr)
    {
        auto& shut_off = Cab.Occupied->SpringBrake.ShutOff;
        shut_off = Set(shut_off);
    }
}

void spring_brake_shut_off_enable(TDriverCab& Cab, queued_command const& Command)
{
    spring_brake_shut_off(Cab, Command, [](bool) { return true; });
}

void spring_brake_shut_off_disable(TDriverCab& Cab, queued_command const& Command)
{
    spring_brake_shut_off(Cab, Command, [](bool) { return false; });
}

void spring_brake_shut_off_toggle(TDriverCab& Cab, queued_command const& Command)
{
    spring_brake_shut_off(Cab, Command, [](bool On) { return !On; });
}

// --- electro-pneumatic brake control ---

void pneumatic_click(TDriverCab& Cab)
{
    // A cab without this sound simply stays silent.
    if (auto* sound = Cab.Sound(cab_sound::pneumatic_switch))
    {
        sound->play();
    }
}

// Switches the EP control on; the pneumatic click when it took effect.
bool ep_control_on(TDriverCab& Cab)
{
    bool const changed = Cab.Occupied->SetEpBrakeControl(true);
    if (changed)
    {
        pneumatic_click(Cab);
    }
    return changed;
}

void ep_control_enable(TDriverCab& Cab, queued_command const& Command)
{
    auto& button = control(Cab, "epbrake_bt:");
    // The switching call stands last because it has an effect: it must run only for a press on a
    // latching button in an occupied vehicle. The button moves only if the control really changed,
    // so a refused command leaves it where it was.
    if (pressed(Command) && Cab.Occupied != nullptr && latching(button) && ep_control_on(Cab))
    {
        move_control(Cab, button, 1.f);
    }
}

void ep_control_disable(TDriverCab& Cab, queued_command const& Command)
{
    auto& button = control(Cab, "epbrake_bt:");
    // A button that does not latch cannot switch the control off, neither here nor in the toggle.
    // There is no pneumatic click in this direction.
    if (pressed(Command) && Cab.Occupied != nullptr && latching(button) && Cab.Occupied->SetEpBrakeControl(false))
    {
        move_control(Cab, button, 0.f);
    }
}

void ep_control_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    auto& button = control(Cab, "epbrake_bt:");
    if (released(Command))
    {
        // Only a springing button comes out on release; the others keep the position the press
        // gave them.
        if (springs_back(button))
        {
            move_control(Cab, button, 0.f);
        }
        return;
    }
    if (latching(button))
    {
        if (Cab.Occupied->EpBrakeControl)
        {
            Cab.Occupied->SetEpBrakeControl(false);
        }
        else
        {
            ep_control_on(Cab);
        }
        // The state is read again after the attempt, so a refused change shows the old position. A
        // push-toggle button is the exception: it is shown pressed in whichever way it switched.
        move_control(Cab, button, push_toggle(button) ? 1.f : (Cab.Occupied->EpBrakeControl ? 1.f : 0.f));
    }
    else if (springs_back(button))
    {
        // A springing button that does not latch only ever switches the control on; pressing it
        // again does not switch it off.
        ep_control_on(Cab);
        move_control(Cab, button, 1.f);
    }
}

// --- universal brake buttons ---

void universal_brake_button(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    int const index = family_index(Command, command_named("universalbrakebutton1"));
    int const state = pressed(Command) ? 1 : 0;
    // The gauge is found by counting on from the first button, so the gauges of the three buttons
    // have to stay next to each other and in the same order as their commands.
    move_control(Cab, Cab.Gauges[cab::gauge("universalbrake1_bt:") + static_cast<std::size_t>(index)],
                 static_cast<float>(state));
    Cab.Occupied->SetUniversalBrakeButton(index, state);
}

// --- brake acting speed and load ---

template <typename Flags>
void acting_speed(TDriverCab& Cab, queued_command const& Command, Flags&& NewFlags)
{
    if (!pressed(Command))
    {
        return;
    }
    // The vehicle object is needed and not only its physics, because SetBrakeActingSpeed compares
    // it with the cab's own vehicle to decide whether the cab switches move.
    auto* const target = Cab.CommandTarget(Command.freefly, Command.location);
    if (target == nullptr || target->Physics == nullptr)
    {
        return;
    }
    // An empty result means the setting is already at the end of its range, and nothing is sent.
    if (std::optional<int> const flags = NewFlags(target->Physics->BrakeDelayFlag))
    {
        Cab.SetBrakeActingSpeed(*target, *flags);
    }
}

// Each press moves the single mode bit one place up by doubling. From rapid on, the magnetic bit
// is added beside the rapid one instead of replacing it, and with the magnetic bit set there is no
// further step.
void acting_speed_increase(TDriverCab& Cab, queued_command const& Command)
{
    acting_speed(Cab, Command,
                 [](int F) -> std::optional<int>
                 {
                     if ((F & brake_delay::magnetic) != 0)
                     {
                         return std::nullopt;
                     }
                     return F >= brake_delay::rapid ? F | brake_delay::magnetic : 2 * F;
                 });
}

// The way back mirrors the increase: the magnetic bit goes first and leaves rapid in place, then
// halving moves the mode down until goods, where it stops.
void acting_speed_decrease(TDriverCab& Cab, queued_command const& Command)
{
    acting_speed(Cab, Command,
                 [](int F) -> std::optional<int>
                 {
                     if (F == brake_delay::goods)
                     {
                         return std::nullopt;
                     }
                     return F >= brake_delay::magnetic ? F & ~brake_delay::magnetic : F / 2;
                 });
}

void acting_speed_cargo(TDriverCab& Cab, queued_command const& Command)
{
    // The direct settings ignore the present flags, so choosing goods, passenger or rapid also
    // drops a magnetic bit.
    acting_speed(Cab, Command, [](int) { return std::optional<int>(brake_delay::goods); });
}

void acting_speed_passenger(TDriverCab& Cab, queued_command const& Command)
{
    acting_speed(Cab, Command, [](int) { return std::optional<int>(brake_delay::passenger); });
}

void acting_speed_rapid(TDriverCab& Cab, queued_command const& Command)
{
    acting_speed(Cab, Command, [](int) { return std::optional<int>(brake_delay::rapid); });
}

// The load setting is set at the vehicle itself: only from the free camera.
void load_compensation(TDriverCab& Cab, queued_command const& Command, bool Up)
{
    if (!pressed(Command) || !Command.freefly)
    {
        return;
    }
    if (auto* const v = target_physics(Cab, Command))
    {
        if (Up)
        {
            v->LoadCompensationIncrease();
        }
        else
        {
            v->LoadCompensationDecrease();
        }
    }
}

void load_compensation_increase(TDriverCab& Cab, queued_command const& Command)
{
    load_compensation(Cab, Command, true);
}

void load_compensation_decrease(TDriverCab& Cab, queued_command const& Command)
{
    load_compensation(Cab, Command, false);
}

// --- alarm chain ---

template <typename State>
void alarm_chain(TDriverCab& Cab, queued_command const& Command, State&& NewState)
{
    if (!pressed(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    // The present state is passed in so that one function serves enable, disable and toggle; the
    // first two ignore it.
    bool const on = NewState(Cab.Occupied->AlarmChainFlag);
    Cab.Occupied->SetAlarmChain(on);
    control(Cab, "alarmchain:").UpdateValue(on ? 1.f : 0.f);
}

void alarm_chain_enable(TDriverCab& Cab, queued_command const& Command)
{
    alarm_chain(Cab, Command, [](bool) { return true; });
}

void alarm_chain_disable(TDriverCab& Cab, queued_command const& Command)
{
    alarm_chain(Cab, Command, [](bool) { return false; });
}

void alarm_chain_toggle(TDriverCab& Cab, queued_command const& Command)
{
    alarm_chain(Cab, Command, [](bool On) { return !On; });
}

// --- wheelspin brake and sanding ---

void wheelspin_brake(TDriverCab& Cab, queued_command const& Command)
{
    // Repeats are ignored because the brake follows the key: the press applies it and the release
    // lets it go.
    if (repeated(Command) || Cab.Occupied == nullptr || Cab.Controlled == nullptr ||
        !require_control(Cab, "antislip_bt:", Command))
    {
        return;
    }
    auto& button = control(Cab, "antislip_bt:");
    // Without an electro-pneumatic brake only the button moves here and no brake level is set.
    if (Cab.Occupied->BrakeSystem != brakesystem_electropneumatic)
    {
        move_control(Cab, button, pressed(Command) ? 1.f : 0.f);
        return;
    }
    if (released(Command))
    {
        move_control(Cab, button, 0.f, cab_sound::pneumatic_switch);
        // The level is cleared without asking for the handle kind or the EP control, so it also
        // goes back to 0 if the control was switched off while the button was held.
        Cab.Occupied->SetEpBrakeLevel(0.0);
        return;
    }
    move_control(Cab, button, 1.f, cab_sound::pneumatic_switch);
    // The full level is given only with this handle kind, and only while the controlled vehicle's
    // EP control is on. The button moves and sounds in either case.
    if (Cab.Occupied->BrakeHandle == brakehandle_st113 && Cab.Controlled->EpBrakeControl)
    {
        Cab.Occupied->SetEpBrakeLevel(1.0);
    }
}

void sandbox_activate(TDriverCab& Cab, queued_command const& Command)
{
    // Manual sanding runs as long as the key is held, so press and release both act and repeats
    // are dropped.
    if (repeated(Command) || Cab.Controlled == nullptr || !require_control(Cab, "sand_bt:", Command))
    {
        return;
    }
    if (pressed(Command))
    {
        move_control(Cab, "sand_bt:", 1.f);
        // The setting is sent along to the coupled vehicles, on the release as well as on the
        // press, so sanding stops wherever it was started.
        Cab.Controlled->SetManualSanding(true, send_range);
    }
    else
    {
        control(Cab, "sand_bt:").UpdateValue(0.f);
        Cab.Controlled->SetManualSanding(false, send_range);
    }
}

// NewState turns the present setting into the wanted one. The switch then shows the wanted value,
// not one read back from the vehicle.
template <typename State>
void auto_sandbox(TDriverCab& Cab, queued_command const& Command, State&& NewState)
{
    if (!pressed(Command) || Cab.Occupied == nullptr)
    {
        return;
    }
    bool const on = NewState(Cab.Occupied->SandingAuto);
    Cab.Occupied->SetAutoSandbox(on);
    move_control(Cab, "autosandallow_sw:", on ? 1.f : 0.f);
}

void auto_sandbox_activate(TDriverCab& Cab, queued_command const& Command)
{
    auto_sandbox(Cab, Command, [](bool) { return true; });
}

void auto_sandbox_deactivate(TDriverCab& Cab, queued_command const& Command)
{
    auto_sandbox(Cab, Command, [](bool) { return false; });
}

void auto_sandbox_toggle(TDriverCab& Cab, queued_command const& Command)
{
    auto_sandbox(Cab, Command, [](bool On) { return !On; });
}

// One entry per command. The three universal brake buttons share a function that works out the
// button from the command, while the other commands have a function each.
constexpr handler_entry handlers[] = {
    // the train brake handle
    {command_named("trainbrakeincrease"), &train_brake_increase},
    {command_named("trainbrakedecrease"), &train_brake_decrease},
    {command_named("trainbrakeset"), &train_brake_set},
    {command_named("trainbrakecharging"), &train_brake_charging},
    {command_named("trainbrakerelease"), &train_brake_release},
    {command_named("trainbrakefirstservice"), &train_brake_first_service},
    {command_named("trainbrakeservice"), &train_brake_service},
    {command_named("trainbrakefullservice"), &train_brake_full_service},
    {command_named("trainbrakehandleoff"), &train_brake_handle_off},
    {command_named("trainbrakeemergency"), &train_brake_emergency},
    {command_named("trainbrakebasepressureincrease"), &base_pressure_increase},
    {command_named("trainbrakebasepressuredecrease"), &base_pressure_decrease},
    {command_named("trainbrakebasepressurereset"), &base_pressure_reset},
    {command_named("trainbrakeoperationtoggle"), &operation_toggle},
    {command_named("trainbrakeoperationmodeincrease"), &operation_mode_increase},
    {command_named("trainbrakeoperationmodedecrease"), &operation_mode_decrease},
    // the other brakes and sanding
    {command_named("independentbrakeincrease"), &independent_brake_increase},
    {command_named("independentbrakeincreasefast"), &independent_brake_increase_fast},
    {command_named("independentbrakedecrease"), &independent_brake_decrease},
    {command_named("independentbrakedecreasefast"), &independent_brake_decrease_fast},
    {command_named("independentbrakeset"), &independent_brake_set},
    {command_named("independentbrakebailoff"), &independent_brake_bail_off},
    {command_named("universalbrakebutton1"), &universal_brake_button},
    {command_named("universalbrakebutton2"), &universal_brake_button},
    {command_named("universalbrakebutton3"), &universal_brake_button},
    {command_named("manualbrakeincrease"), &manual_brake_increase},
    {command_named("manualbrakedecrease"), &manual_brake_decrease},
    {command_named("alarmchaintoggle"), &alarm_chain_toggle},
    {command_named("alarmchainenable"), &alarm_chain_enable},
    {command_named("alarmchaindisable"), &alarm_chain_disable},
    {command_named("wheelspinbrakeactivate"), &wheelspin_brake},
    {command_named("sandboxactivate"), &sandbox_activate},
    {command_named("autosandboxtoggle"), &auto_sandbox_toggle},
    {command_named("autosandboxactivate"), &auto_sandbox_activate},
    {command_named("autosandboxdeactivate"), &auto_sandbox_deactivate},
    {command_named("epbrakecontroltoggle"), &ep_control_toggle},
    {command_named("epbrakecontrolenable"), &ep_control_enable},
    {command_named("epbrakecontroldisable"), &ep_control_disable},
    {command_named("brakeactingspeedincrease"), &acting_speed_increase},
    {command_named("brakeactingspeeddecrease"), &acting_speed_decrease},
    {command_named("brakeactingspeedsetcargo"), &acting_speed_cargo},
    {command_named("brakeactingspeedsetpassenger"), &acting_speed_passenger},
    {command_named("brakeactingspeedsetrapid"), &acting_speed_rapid},
    {command_named("brakeloadcompensationincrease"), &load_compensation_increase},
    {command_named("brakeloadcompensationdecrease"), &load_compensation_decrease},
    {command_named("springbraketoggle"), &spring_brake_toggle},
    {command_named("springbrakeenable"), &spring_brake_enable},
    {command_named("springbrakedisable"), &spring_brake_disable},
    {command_named("springbrakeshutofftoggle"), &spring_brake_shut_off_toggle},
    {command_named("springbrakeshutoffenable"), &spring_brake_shut_off_enable},
    {command_named("springbrakeshutoffdisable"), &spring_brake_shut_off_disable},
    {command_named("springbrakerelease"), &spring_brake_release},
};

} // namespace

std::span<handler_entry const> cab::brake_handlers()
{
    // The table is a constant with static lifetime, so the returned span stays valid.
    return handlers;
}

void TDriverCab::SetTrainBrakeHandle(double Position)
{
    if (Occupied == nullptr)
    {
        return;
    }
    auto& v = *Occupied;
    // The old position and notch have to be taken before the move, since the click below depends
    // on both ends of it.
    double const old_position = v.BrakeCtrlPosR;
    int const old_notch = v.BrakeCtrlPosNo;
    v.SetTrainBrakePosition(Position);
    // A handle already at its stop, or set again to the same place, has not moved and makes no
    // click. Steps under a hundredth of a position count as no movement.
    if (std::abs(v.BrakeCtrlPosR - old_position) < 0.01 || Controlled == nullptr)
    {
        return;
    }
    // Notches below 5 except 0 count, and so does -1. It is enough if the old or the new notch is
    // one of them: moving from 4 to 6 clicks, moving from 5 to 6 does not.
    auto const service = [](int Notch) { return Notch < 5 && Notch != 0; };
    auto const& c = *Controlled;
    // an electro-pneumatic unit's valves click as its handle passes the service notches
    if (c.TrainType == trainkind_ezt && v.BrakeSubsystem == 5 && c.BatterySwitch && c.EpBrakeControl && c.ActiveDir != 0 &&
        (service(old_notch) || service(v.BrakeCtrlPosNo)))
    {
        pneumatic_click(*this);
    }
}

void TDriverCab::ReturnTrainBrakeHandle()
{
    if (Occupied == nullptr || Vehicle == nullptr)
    {
        return;
    }
    int const kind = Occupied->BrakeHandle;
    // The handle springs back only from notch -1, only for the three handle kinds listed, and not
    // while the computer drives the vehicle. Handlers can therefore call this on a release without
    // checking the handle first.
    if (Occupied->BrakeCtrlPosNo == -1 && !cab_driver::ai_mode_of(*Vehicle) && Global.feedbackmode <= 2 &&
        (kind == brakehandle_fvel6 || kind == brakehandle_mhz_en57 || kind == brakehandle_mhz_k8p))
    {
        // Going through SetTrainBrakeHandle lets the return make the valve click as well.
        SetTrainBrakeHandle(0.0);
    }
}

void TDriverCab::SetBrakeActingSpeed(TDynamicObject& Target, int Flags)
{
    // The order matters: SetBrakeDelay does the actual change in the middle of this condition,
    // after the null test for the physics. The tests after it only decide about the cab, so a
    // change to another vehicle takes effect without moving the switches here.
    if (Target.Physics == nullptr || !Target.Physics->SetBrakeDelay(Flags) || &Target != Vehicle ||
        Occupied == nullptr)
    {
        return;
    }
    // The flags are read back from the occupied vehicle, so the switches show what is set there
    // and not what was asked for.
    int const f = Occupied->BrakeDelayFlag;
    bool const rapid = (f & brake_delay::rapid) != 0;
    auto const move = [&](std::string_view Key, float Value)
    {
        // Cabs have different sets of these switches, so each one is moved only where it exists.
        if (HasControl(std::string(Key)))
        {
            cab::move_control(*this, Key, Value);
        }
    };
    // With the rapid bit set the position is 2, with or without the magnetic bit. Otherwise it is
    // one less than the flag value: 1 gives position 0 and 2 gives position 1.
    move("brakeprofile_sw:", rapid ? 2.f : static_cast<float>(f - 1));
    move("brakeprofileg_sw:", f == brake_delay::goods ? 1.f : 0.f);
    move("brakeprofiler_sw:", rapid ? 1.f : 0.f);
}
