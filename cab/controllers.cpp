// The handlers of the driving controllers and the reverser: the master controller (and a joint lever whose lower
// range is the independent brake), the secondary controller (or a diesel-electric vehicle's shunting power), and the
// reverser. The controllers act on the controlled vehicle, the reverser on the occupied one; the vehicle operations
// send the new positions on to the control-coupled vehicles.
//
// While the driver works the master controller the cab's ControlMoved flag is set; letting go clears it and arms
// FollowTimer, after which the per-step update lets the controller follow the vehicle.

#include <algorithm>
#include <utility>

#include "cab/command_handlers.h"
#include "cab/driver_cab.h"
#include "cab/handler_rules.h"
#include "physics/vehicle_parameters.h"

namespace
{

using namespace cab;

// The return times after the driver lets go of a stepping command and of a set command, s.
constexpr float step_return_time = 2.f;
constexpr float set_return_time = 0.5f;
// The shunting power's step, 0..1.
constexpr double shunting_power_step = 0.025;

void hold(TDriverCab& Cab)
{
    Cab.ControlMoved = true;
}

void let_go(TDriverCab& Cab, float ReturnTime)
{
    Cab.ControlMoved = false;
    Cab.FollowTimer = ReturnTime;
}

bool joint_lever(TDriverCab const& Cab)
{
    return Cab.HasControl("jointctrl:");
}

// The master controller's last position: through the secondary positions too on a combined lever.
int lever_range(TVehicleParameters const& V)
{
    return V.MCPN + (V.CoupledCtrl ? V.SCPN : 0);
}

// --- master controller ---

// A stepping command of the master controller: on press and repeat, a joint lever whose independent brake side
// is in use (Brake) hands over to that command, else the controller steps; release lets go.
template <typename Brake, typename Step>
void master_step(TDriverCab& Cab, queued_command const& Command, command_id BrakeCommand, Brake&& BrakeInUse,
                 Step&& StepController)
{
    if (released(Command))
    {
        let_go(Cab, step_return_time);
        return;
    }
    if (Cab.Controlled == nullptr || Cab.Occupied == nullptr)
    {
        return;
    }
    if (joint_lever(Cab) && BrakeInUse())
    {
        run_handler(Cab, BrakeCommand, Command);
        return;
    }
    StepController(*Cab.Controlled);
    hold(Cab);
}

void master_controller_increase(TDriverCab& Cab, queued_command const& Command)
{
    master_step(
        Cab, Command, command_named("independentbrakedecrease"), [&] { return Cab.Occupied->LocalBrakePosA > 0.0; },
        [](TVehicleParameters& V) { V.MainControllerIncrease(1); });
}

void master_controller_increase_fast(TDriverCab& Cab, queued_command const& Command)
{
    master_step(
        Cab, Command, command_named("independentbrakedecreasefast"),
        [&] { return Cab.Occupied->LocalBrakePosA > 0.0; }, [](TVehicleParameters& V) { V.MainControllerIncrease(V.MCPN); });
}

void master_controller_decrease(TDriverCab& Cab, queued_command const& Command)
{
    master_step(
        Cab, Command, command_named("independentbrakeincrease"),
        [&] { return Cab.Controlled->MainControllerAtNeutral(); },
        [](TVehicleParameters& V) { V.MainControllerDecrease(1); });
}

void master_controller_decrease_fast(TDriverCab& Cab, queued_command const& Command)
{
    master_step(
        Cab, Command, command_named("independentbrakeincreasefast"),
        [&] { return Cab.Controlled->MainControllerAtNeutral(); },
        [](TVehicleParameters& V) { V.MainControllerDecrease(V.MainControllerPowerPosition()); });
}

void master_controller_set(TDriverCab& Cab, queued_command const& Command)
{
    if (released(Command))
    {
        let_go(Cab, set_return_time);
        return;
    }
    Cab.SetMainControllerPosition(Command.param1);
    hold(Cab);
}

// One lever for traction and the independent brake: 0.5 to 1 the traction range, below 0.5 the brake, fully
// applied at 0.
void joint_controller_set(TDriverCab& Cab, queued_command const& Command)
{
    if (released(Command))
    {
        let_go(Cab, set_return_time);
        return;
    }
    if (Cab.Controlled == nullptr || Cab.Occupied == nullptr || !std::isfinite(Command.param1))
    {
        return;
    }
    auto& controlled = *Cab.Controlled;
    double const lever = Command.param1;
    if (lever >= 0.5)
    {
        Cab.SetMainControllerPosition((2.0 * lever - 1.0) * lever_range(controlled));
        hold(Cab);
        Cab.Occupied->LocalBrakePosA = 0.0;
        return;
    }
    Cab.Occupied->LocalBrakePosA = std::clamp(1.0 - 2.0 * lever, 0.0, 1.0);
    if (controlled.MainControllerPowerPosition() > 0)
    {
        Cab.SetMainControllerPosition(controlled.CombinedControllerBrakePositions());
    }
}

// --- secondary controller ---

bool diesel_electric(TVehicleParameters const& V)
{
    return V.EngineType == enginekind_diesel_electric;
}

// The shunting power of a diesel-electric vehicle in its shunting mode, which the secondary controller's commands
// work instead: true when the command went there.
bool shunting_power(TVehicleParameters& V, queued_command const& Command, bool NeedsOption, double Power, bool Set)
{
    if (!diesel_electric(V) || !V.ShuntModeActive || (NeedsOption && !V.ShuntModeAllowed))
    {
        return false;
    }
    if (pressed_or_repeated(Command))
    {
        V.ShuntMode = std::clamp(Set ? Power : V.ShuntMode + Power, 0.0, 1.0);
    }
    return true;
}

// The speed-control button follows the secondary controller's first step: pressed with the controller, let go
// with it.
void speed_control_button(TDriverCab& Cab, queued_command const& Command, bool Decrease)
{
    std::string_view const key =
        Decrease && Cab.HasControl("tempomatoff_sw:") ? std::string_view("tempomatoff_sw:") : "tempomat_sw:";
    auto& button = control(Cab, key);
    if (springs_back(button) && Cab.Controlled->ScndCtrlPos <= 1)
    {
        move_control(Cab, button, released(Command) ? 0.f : 1.f);
    }
}

void second_controller_increase(TDriverCab& Cab, queued_command const& Command)
{
    if (Cab.Controlled == nullptr ||
        shunting_power(*Cab.Controlled, Command, true, shunting_power_step, false))
    {
        return;
    }
    auto& lever = control(Cab, "scndctrl:");
    bool const push = springs_back(lever);
    if (pressed(Command) || (repeated(Command) && !push))
    {
        Cab.Controlled->SecondaryControllerIncrease(1);
    }
    if (push)
    {
        move_control(Cab, lever, released(Command) ? rest_position(push_toggle(lever)) : 1.f);
    }
    speed_control_button(Cab, Command, false);
}

void second_controller_decrease(TDriverCab& Cab, queued_command const& Command)
{
    if (Cab.Controlled == nullptr ||
        shunting_power(*Cab.Controlled, Command, false, -shunting_power_step, false))
    {
        return;
    }
    auto& lever = control(Cab, "scndctrl:");
    bool const push = springs_back(lever);
    bool const steps = push ? push_toggle(lever) && pressed(Command) : pressed_or_repeated(Command);
    if (steps)
    {
        Cab.Controlled->SecondaryControllerDecrease(1);
    }
    if (push)
    {
        float const held = push_toggle(lever) ? 0.f : 1.f;
        move_control(Cab, lever, released(Command) ? rest_position(push_toggle(lever)) : held);
    }
    speed_control_button(Cab, Command, true);
}

void second_controller_increase_fast(TDriverCab& Cab, queued_command const& Command)
{
    if (Cab.Controlled == nullptr || shunting_power(*Cab.Controlled, Command, false, 1.0, true))
    {
        return;
    }
    if (pressed_or_repeated(Command))
    {
        Cab.Controlled->SecondaryControllerIncrease(2);
    }
}

void second_controller_decrease_fast(TDriverCab& Cab, queued_command const& Command)
{
    if (Cab.Controlled == nullptr || shunting_power(*Cab.Controlled, Command, false, 0.0, true))
    {
        return;
    }
    if (pressed_or_repeated(Command))
    {
        Cab.Controlled->SecondaryControllerDecrease(2);
    }
}

void second_controller_set(TDriverCab& Cab, queued_command const& Command)
{
    if (Cab.Controlled == nullptr)
    {
        return;
    }
    auto& controlled = *Cab.Controlled;
    auto& lever = control(Cab, "scndctrl:");
    bool const push = springs_back(lever);
    if (released(Command))
    {
        if (push)
        {
            move_control(Cab, lever, rest_position(push_toggle(lever)));
        }
        return;
    }
    // the display position runs from -1 (an et42's electrodynamic brake) to the last position
    auto const target = whole_position(Command.param1, -1, controlled.SCPN);
    if (!target)
    {
        return;
    }
    if (push)
    {
        float value = *target != 0 ? 1.f : 0.f;
        if (push_toggle(lever))
        {
            value = *target < controlled.ScndCtrlPos ? 0.f
                    : *target > controlled.ScndCtrlPos ? 1.f
                                                       : lever.GetDesiredValue();
        }
        move_control(Cab, lever, value);
    }
    step_to(
        *target, [&] { return controlled.SecondaryControllerDisplayPosition(); },
        [&] { return controlled.SecondaryControllerDecrease(1); },
        [&] { return controlled.SecondaryControllerIncrease(1); }, controlled.SCPN + 2);
}

// --- reverser ---

// The reverser's positions: backward, neutral, forward, forward high.
constexpr int reverser_positions = 4;

// The reverser as the driver sees it: the direction, and the low-current setting a multiple unit's reverser
// works beyond forward.
std::pair<int, int> reverser_state(TDriverCab const& Cab)
{
    return {Cab.Occupied->ActiveDir, Cab.Occupied->IminActive};
}

bool reverser_forward(TDriverCab& Cab)
{
    return Cab.Controlled->ReverserUnlocked() && Cab.Occupied->ReverserForward();
}

bool reverser_backward(TDriverCab& Cab)
{
    return Cab.Controlled->ReverserUnlocked() && Cab.Occupied->ReverserBackward();
}

bool reverser_bound(TDriverCab const& Cab)
{
    return Cab.Controlled != nullptr && Cab.Occupied != nullptr;
}

int direction(TDriverCab const& Cab)
{
    return Cab.Occupied->ActiveDir;
}

// Steps the reverser while the condition holds.
template <typename Condition, typename Step>
void reverser_run(TDriverCab& Cab, Condition&& Holds, Step&& Move)
{
    step_while(Holds, [&] { return Move(Cab); }, [&] { return reverser_state(Cab); }, reverser_positions);
}

void reverser_increase(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && reverser_bound(Cab) && reverser_forward(Cab) && direction(Cab) != 0)
    {
        sync_ai_direction(Cab);
    }
}

void reverser_decrease(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command) && reverser_bound(Cab) && reverser_backward(Cab) && direction(Cab) != 0)
    {
        sync_ai_direction(Cab);
    }
}

// A reverser button: pressed it moves to 1 and works the reverser, released it comes back.
template <typename Press>
void reverser_button(TDriverCab& Cab, queued_command const& Command, std::string_view Key, Press&& Act)
{
    if (repeated(Command) || !reverser_bound(Cab))
    {
        return;
    }
    if (released(Command))
    {
        move_control(Cab, Key, 0.f);
        return;
    }
    move_control(Cab, Key, 1.f);
    Act();
}

void reverser_forward_button(TDriverCab& Cab, queued_command const& Command)
{
    reverser_button(Cab, Command, "dirforward_bt:",
                    [&]
                    {
                        if (direction(Cab) != 0)
                        {
                            return;
                        }
                        reverser_run(Cab, [&] { return direction(Cab) < 1; }, reverser_forward);
                        if (direction(Cab) == 1)
                        {
                            sync_ai_direction(Cab);
                        }
                    });
}

void reverser_backward_button(TDriverCab& Cab, queued_command const& Command)
{
    reverser_button(Cab, Command, "dirbackward_bt:",
                    [&]
                    {
                        if (direction(Cab) != 0)
                        {
                            return;
                        }
                        reverser_run(Cab, [&] { return direction(Cab) >= 0; }, reverser_backward);
                        if (direction(Cab) == -1)
                        {
                            sync_ai_direction(Cab);
                        }
                    });
}

void reverser_neutral_button(TDriverCab& Cab, queued_command const& Command)
{
    reverser_button(Cab, Command, "dirneutral_bt:",
                    [&]
                    {
                        reverser_run(Cab, [&] { return direction(Cab) < 0; }, reverser_forward);
                        reverser_run(Cab, [&] { return direction(Cab) > 0; }, reverser_backward);
                    });
}

// Forward high from any position: one step back (which leaves forward high), up to forward, then one step on.
void reverser_forward_high(TDriverCab& Cab, queued_command const& Command)
{
    if (!pressed(Command) || !reverser_bound(Cab))
    {
        return;
    }
    reverser_decrease(Cab, Command);
    if (direction(Cab) < 1)
    {
        reverser_run(Cab, [&] { return direction(Cab) < 1; }, reverser_forward);
        if (direction(Cab) == 1)
        {
            sync_ai_direction(Cab);
        }
    }
    reverser_increase(Cab, Command);
}

constexpr handler_entry handlers[] = {
    {command_named("jointcontrollerset"), &joint_controller_set},
    {command_named("mastercontrollerincrease"), &master_controller_increase},
    {command_named("mastercontrollerincreasefast"), &master_controller_increase_fast},
    {command_named("mastercontrollerdecrease"), &master_controller_decrease},
    {command_named("mastercontrollerdecreasefast"), &master_controller_decrease_fast},
    {command_named("mastercontrollerset"), &master_controller_set},
    {command_named("secondcontrollerincrease"), &second_controller_increase},
    {command_named("secondcontrollerincreasefast"), &second_controller_increase_fast},
    {command_named("secondcontrollerdecrease"), &second_controller_decrease},
    {command_named("secondcontrollerdecreasefast"), &second_controller_decrease_fast},
    {command_named("secondcontrollerset"), &second_controller_set},
    {command_named("reverserincrease"), &reverser_increase},
    {command_named("reverserdecrease"), &reverser_decrease},
    {command_named("reverserforwardhigh"), &reverser_forward_high},
    {command_named("reverserforward"), &reverser_forward_button},
    {command_named("reverserneutral"), &reverser_neutral_button},
    {command_named("reverserbackward"), &reverser_backward_button},
};

} // namespace

std::span<handler_entry const> cab::controller_handlers()
{
    return handlers;
}

void TDriverCab::SetMainControllerPosition(double Position)
{
    if (Controlled == nullptr)
    {
        return;
    }
    auto& controlled = *Controlled;
    int const range = lever_range(controlled);
    auto const target = whole_position(Position, -1, range);
    if (!target)
    {
        return;
    }
    step_to(
        *target, [&] { return controlled.MainCtrlPos + (controlled.CoupledCtrl ? controlled.ScndCtrlPos : 0); },
        [&] { return controlled.MainControllerDecrease(1); }, [&] { return controlled.MainControllerIncrease(1); },
        range + 1);
}
