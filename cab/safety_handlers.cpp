// The handlers of the vigilance and cab-signal acknowledgement, the horns and the whistle, the train radio (power,
// channel, volume, radio-stop and radio call 3), the distance counter and the two multiple-unit indicators.
//
// The radio works while it is switched on and the occupied vehicle has its battery or converter on. Its channel,
// 1 to 10, is kept by the cab vehicle's AI driver; channel 10 is the radio-stop channel.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "audio/audio_renderer.h"
#include "cab/command_handlers.h"
#include "cab/driver_cab.h"
#include "cab/driver_hooks.h"
#include "cab/handler_rules.h"
#include "events/event_scheduler.h"
#include "physics/vehicle_parameters.h"
#include "scene/region.h"
#include "vehicle/dynamic_object.h"

namespace
{

using namespace cab;

// Also the upper bound of the channel range in set_channel and radio_channel_set, so another value
// here changes what the selector accepts as well.
constexpr int radio_stop_channel = 10;
constexpr int radio_call_3 = -3;
// An eighth is exact in binary, so repeated steps do not drift: eight steps down from 1 land on 0
// exactly.
constexpr float volume_step = 0.125f;

// The three signals are single bits of WarningSignal, set and cleared on their own, so they can
// sound together: low horn and whistle give 1 | 4 = 5.
constexpr int low_horn = 1;
constexpr int high_horn = 2;
constexpr int whistle = 4;

// --- vigilance ---

bool acknowledges(TVehicleParameters const& Occupied)
{
    // A vehicle of the trainkind_ezt type acknowledges with the direction at 0 too; the others
    // need ActiveDir set, to either side.
    return Occupied.TrainType == trainkind_ezt || Occupied.ActiveDir != 0;
}

void alerter_acknowledge(TDriverCab& Cab, queued_command const& Command)
{
    auto& occupied = *Cab.Occupied;
    if (pressed(Command))
    {
        // The button moves in any case; whether the press reaches the security system is decided
        // separately below.
        move_control(Cab, "security_reset_bt:", 1.f);
        if (acknowledges(occupied))
        {
            occupied.SecuritySystem.AcknowledgePress();
        }
    }
    else if (released(Command))
    {
        control(Cab, "security_reset_bt:").UpdateValue(0.f);
        if (acknowledges(occupied))
        {
            occupied.SecuritySystem.AcknowledgeRelease();
        }
    }
}

void cab_signal_acknowledge(TDriverCab& Cab, queued_command const& Command)
{
    auto& vigilance = Cab.Occupied->SecuritySystem;
    if (pressed(Command))
    {
        // Without a separate acknowledgement the press does nothing, and the button does not move
        // either. The release below needs no such check, since it just puts the button back to 0.
        if (vigilance.SeparateAcknowledgeFitted())
        {
            vigilance.CabSignalAcknowledge();
            move_control(Cab, "shp_reset_bt:", 1.f);
        }
    }
    else if (released(Command))
    {
        move_control(Cab, "shp_reset_bt:", 0.f);
    }
}

// --- horns ---

// A horn of the bit: the single lever shows Lever for it, the own button 1.
void horn(TDriverCab& Cab, queued_command const& Command, int Bit, std::string_view Button, float Lever)
{
    bool const lever = control_present(Cab, "horn_bt:");
    bool const button = control_present(Cab, Button);
    // One of the two controls is enough: a cab may have the shared lever, the signal's own button,
    // or both.
    if (!lever && !button)
    {
        report_missing_control(Bit == whistle ? "whistle_bt:" : "horn_bt:", Command);
        return;
    }
    auto& signals = Cab.Occupied->WarningSignal;
    if (pressed(Command))
    {
        // A press while the bit is already set stops here, so a signal that is sounding does not
        // get its controls moved again.
        if ((signals & Bit) != 0)
        {
            return;
        }
        signals |= Bit;
        // A Lever of 0 marks a signal that has no place on the shared lever. The whistle passes
        // it, so blowing the whistle leaves the lever where it is.
        if (Lever != 0.f)
        {
            control(Cab, "horn_bt:").UpdateValue(Lever);
        }
        control(Cab, Button).UpdateValue(1.f);
    }
    else if (released(Command))
    {
        // Clears this signal's bit and no other: with both horns on (3), releasing the low one
        // leaves 3 & ~1 = 2, and the high horn sounds on.
        signals &= ~Bit;
        if (Lever != 0.f)
        {
            control(Cab, "horn_bt:").UpdateValue(0.f);
        }
        control(Cab, Button).UpdateValue(0.f);
    }
}

void horn_high(TDriverCab& Cab, queued_command const& Command)
{
    horn(Cab, Command, high_horn, "hornhigh_bt:", 1.f);
}
void horn_low(TDriverCab& Cab, queued_command const& Command)
{
    horn(Cab, Command, low_horn, "hornlow_bt:", -1.f);
}
void whistle_activate(TDriverCab& Cab, queued_command const& Command)
{
    // The whistle must have its own button. The check in horn() is also met by the horn lever
    // alone, so without this one a cab with just that lever would whistle.
    if (!require_control(Cab, "whistle_bt:", Command))
    {
        return;
    }
    horn(Cab, Command, whistle, "whistle_bt:", 0.f);
}

// --- radio ---

bool radio_works(TDriverCab const& Cab)
{
    auto const& occupied = *Cab.Occupied;
    // Radio is the switch and the other two are the supply. The handlers below move the switch
    // without asking for power, so a radio switched on in a dead vehicle starts to work once the
    // battery or the converter comes on.
    return occupied.Radio && (occupied.BatterySwitch || occupied.ConverterFlag);
}

void radio_enable(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command))
    {
        Cab.Occupied->Radio = true;
    }
}
void radio_disable(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command))
    {
        Cab.Occupied->Radio = false;
    }
}
void radio_toggle(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command))
    {
        Cab.Occupied->Radio = !Cab.Occupied->Radio;
    }
}

// Sets the AI driver's channel within 1..10 and shows it; nothing without a driver.
void set_channel(TDriverCab& Cab, int Channel)
{
    auto* driver = Cab.Vehicle->OwnDriver.get();
    if (driver == nullptr)
    {
        return;
    }
    // The range ends are stops and do not wrap round: a step up from 10 asks for 11 and stays at
    // 10, a step down from 1 asks for 0 and stays at 1.
    int const channel = std::clamp(Channel, 1, radio_stop_channel);
    cab_driver::set_radio_channel(*driver, channel);
    // The selector counts from 0, the channels from 1: channel 1 shows as 0 and channel 10 as 9.
    control(Cab, "radiochannel_sw:").UpdateValue(static_cast<float>(channel - 1));
}

void radio_channel_step(TDriverCab& Cab, queued_command const& Command, int Step, std::string_view Button)
{
    auto const* driver = Cab.Vehicle->OwnDriver.get();
    if (driver == nullptr)
    {
        // Without a driver there is no channel to step from, so the button does not react either,
        // at the press or at the release.
        return;
    }
    if (pressed(Command))
    {
        // The sum may leave the range by one; set_channel brings it back.
        set_channel(Cab, cab_driver::radio_channel(*driver) + Step);
        control(Cab, Button).UpdateValue(1.f);
    }
    else if (released(Command))
    {
        control(Cab, Button).UpdateValue(0.f);
    }
}
void radio_channel_increase(TDriverCab& Cab, queued_command const& Command)
{
    radio_channel_step(Cab, Command, 1, "radiochannelnext_sw:");
}
void radio_channel_decrease(TDriverCab& Cab, queued_command const& Command)
{
    radio_channel_step(Cab, Command, -1, "radiochannelprev_sw:");
}
void radio_channel_set(TDriverCab& Cab, queued_command const& Command)
{
    if (released(Command))
    {
        return;
    }
    // A parameter that gives no channel within the range is dropped, not clamped, and the channel
    // stays as it was.
    if (auto const channel = whole_position(Command.param1, 1, radio_stop_channel))
    {
        set_channel(Cab, *channel);
    }
}

void set_volume(TDriverCab& Cab, double Volume)
{
    // Must come before the clamp: NaN fails both of its comparisons and would pass through into
    // RadioVolume. Infinite values are refused here too instead of becoming 0 or 1.
    if (!std::isfinite(Volume))
    {
        return;
    }
    Cab.RadioVolume = static_cast<float>(std::clamp(Volume, 0.0, 1.0));
    control(Cab, "radiovolume_sw:").UpdateValue(Cab.RadioVolume);
    // Raised at each accepted setting, even when the clamp leaves the volume unchanged.
    audio::volume_changed = true;
}

void radio_volume_step(TDriverCab& Cab, queued_command const& Command, float Step, std::string_view Button)
{
    if (pressed(Command))
    {
        set_volume(Cab, Cab.RadioVolume + Step);
        control(Cab, Button).UpdateValue(1.f);
    }
    else if (released(Command))
    {
        control(Cab, Button).UpdateValue(0.f);
    }
}
void radio_volume_increase(TDriverCab& Cab, queued_command const& Command)
{
    radio_volume_step(Cab, Command, volume_step, "radiovolumenext_sw:");
}
void radio_volume_decrease(TDriverCab& Cab, queued_command const& Command)
{
    radio_volume_step(Cab, Command, -volume_step, "radiovolumeprev_sw:");
}
void radio_volume_set(TDriverCab& Cab, queued_command const& Command)
{
    if (!released(Command))
    {
        // The parameter is the volume itself, not a step; 1.5 ends up as 1.
        set_volume(Cab, Command.param1);
    }
}

void send_radio_stop(TDriverCab& Cab)
{
    // The channel is not asked here, unlike in radio_stop_test. The button goes down below whether
    // or not the signal went out.
    if (radio_works(Cab) && simulation::Region != nullptr)
    {
        simulation::Region->radio_stop(Cab.Vehicle->Position);
    }
    control(Cab, "radiostop_sw:").UpdateValue(1.f);
}

void radio_stop_send(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command))
    {
        send_radio_stop(Cab);
    }
    else if (released(Command))
    {
        control(Cab, "radiostop_sw:").UpdateValue(0.f);
    }
}
void radio_stop_enable(TDriverCab& Cab, queued_command const& Command)
{
    // The button's own reading is the memory of the state: the stop is sent while it reads 0, and
    // a further enable with the button down sends nothing.
    if (pressed(Command) && control(Cab, "radiostop_sw:").GetValue() == 0.f)
    {
        send_radio_stop(Cab);
    }
}
void radio_stop_disable(TDriverCab& Cab, queued_command const& Command)
{
    // Lets the button up and no more; a stop already sent is not called back.
    if (pressed(Command) && control(Cab, "radiostop_sw:").GetValue() > 0.f)
    {
        control(Cab, "radiostop_sw:").UpdateValue(0.f);
    }
}

int channel_of(TDriverCab const& Cab)
{
    auto const* driver = Cab.Vehicle->OwnDriver.get();
    // 0 lies outside the channels 1 to 10 and stands for no driver, so callers can compare the
    // result without a null check.
    return driver != nullptr ? cab_driver::radio_channel(*driver) : 0;
}

void radio_stop_test(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command))
    {
        // The test stays within the cab's own vehicle, which receives the stop directly; the
        // region is not involved, so other trains are not reached from here.
        if (channel_of(Cab) == radio_stop_channel && radio_works(Cab))
        {
            Cab.Vehicle->ReceiveRadioStop();
        }
        control(Cab, "radiotest_sw:").UpdateValue(1.f);
    }
    else if (released(Command))
    {
        control(Cab, "radiotest_sw:").UpdateValue(0.f);
    }
}

void radio_call_3_send(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command))
    {
        int const channel = channel_of(Cab);
        // The call needs a driver, a channel other than the radio-stop one and a working radio.
        // The button moves even when the call is held back.
        if (channel != 0 && channel != radio_stop_channel && radio_works(Cab))
        {
            simulation::Events.trigger_radio_launchers(radio_call_3, Cab.Vehicle->Position);
        }
        control(Cab, "radiocall3_sw:").UpdateValue(1.f);
    }
    else if (released(Command))
    {
        control(Cab, "radiocall3_sw:").UpdateValue(0.f);
    }
}

// --- the distance counter and the unit's indicators ---

void distance_counter_activate(TDriverCab& Cab, queued_command const& Command)
{
    if (pressed(Command))
    {
        move_control(Cab, "distancecounter_sw:", 1.f);
        auto const& occupied = *Cab.Occupied;
        // A negative CountdownTimer means that no delay is running. With DCMB set and a DCDPP of
        // 3, the first press sets the timer to 3; a second press while it is still 0 or more takes
        // the other branch and zeroes the counter at once.
        if (occupied.DCMB && Cab.CountdownTimer < 0.f)
        {
            // the counter starts once the delay has run
            Cab.CountdownTimer = occupied.DCDPP;
        }
        else
        {
            Cab.DistanceCounter = 0.f;
        }
    }
    else if (released(Command))
    {
        move_control(Cab, "distancecounter_sw:", 0.f);
    }
}

void braking_indicator_toggle(TDriverCab& Cab, queued_command const& Command)
{
    // Releases are ignored, so each press flips the indicator and it stays that way. The control
    // is asked for after the press test, so a release does not get that far.
    if (!pressed(Command) || !require_control(Cab, "signalling_sw:", Command))
    {
        return;
    }
    auto& controlled = *Cab.Controlled;
    if (controlled.TrainType == trainkind_ezt)
    {
        controlled.BrakingIndicator = !controlled.BrakingIndicator;
        move_control(Cab, "signalling_sw:", controlled.BrakingIndicator ? 1.f : 0.f);
    }
}

void current_indicator_other_source(TDriverCab& Cab, queued_command const& Command)
{
    if (repeated(Command) || !require_control(Cab, "nextcurrent_sw:", Command))
    {
        return;
    }
    // Follows the button instead of toggling: on at the press, off at the release. Repeats have
    // been turned away above, so they cannot alter it while the button is held.
    Cab.CurrentIndicatorOtherSource = pressed(Command);
    move_control(Cab, "nextcurrent_sw:", Cab.CurrentIndicatorOtherSource ? 1.f : 0.f);
}

// The handlers are local to this file and are reached through this table, so a new one needs an
// entry here. The array is constexpr, so the command names are resolved while compiling.
constexpr handler_entry safety_handlers_list[] = {
    {command_named("mucurrentindicatorothersourceactivate"), &current_indicator_other_source},
    {command_named("mubrakingindicatortoggle"), &braking_indicator_toggle},
    {command_named("alerteracknowledge"), &alerter_acknowledge},
    {command_named("cabsignalacknowledge"), &cab_signal_acknowledge},
    {command_named("hornlowactivate"), &horn_low},
    {command_named("hornhighactivate"), &horn_high},
    {command_named("whistleactivate"), &whistle_activate},
    {command_named("radiotoggle"), &radio_toggle},
    {command_named("radioenable"), &radio_enable},
    {command_named("radiodisable"), &radio_disable},
    {command_named("radiochannelincrease"), &radio_channel_increase},
    {command_named("radiochanneldecrease"), &radio_channel_decrease},
    {command_named("radiochannelset"), &radio_channel_set},
    {command_named("radiostopsend"), &radio_stop_send},
    {command_named("radiostopenable"), &radio_stop_enable},
    {command_named("radiostopdisable"), &radio_stop_disable},
    {command_named("radiostoptest"), &radio_stop_test},
    {command_named("radiocall3send"), &radio_call_3_send},
    {command_named("radiovolumeincrease"), &radio_volume_increase},
    {command_named("radiovolumedecrease"), &radio_volume_decrease},
    {command_named("radiovolumeset"), &radio_volume_set},
    {command_named("distancecounteractivate"), &distance_counter_activate},
};

} // namespace

std::span<handler_entry const> cab::safety_handlers()
{
    // The span points into an array of static storage, so callers may keep it as long as the
    // program runs.
    return safety_handlers_list;
}
