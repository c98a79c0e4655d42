// The cab's sounds each frame, from the state of the occupied vehicle: the independent brake's air, the driver's
// brake valve, the brake squeal, the running, wind, resonance and hunting noises, rain, the speed recorder's
// clockwork, the vigilance buzzers, the wheel-slip alarm and the distance counter; and the radio loudspeaker with
// its queue of messages, audible only while the radio is on, powered and tuned to the message's channel.

#include <algorithm>
#include <cmath>
#include <memory>

#include "application/pokeys.h"
#include "brakes/driver_handle.h"
#include "cab/driver_cab.h"
#include "cab/driver_hooks.h"
#include "core/globals.h"
#include "physics/vehicle_parameters.h"
#include "track/track.h"
#include "vehicle/dynamic_object.h"

namespace
{

namespace slot = cab_sound;

// The play flags combine as bits: looping (1) and exclusive (2) together make 3.
constexpr int looping_exclusive = 3;
constexpr int looping = 1;
constexpr int exclusive = 2;
// the feedback output of the alerter's buzzer
constexpr int buzzer_output = 0x4000;

float clamp_gain(double Gain, double High)
{
    return static_cast<float>(std::clamp(Gain, 0.0, High));
}

// A share of the speed over the vehicle's top speed; 0 for a vehicle without one.
double speed_share(double Speed, double Vmax)
{
    // The added 1 keeps the divisor above zero for a top speed of 0, and keeps the share just
    // below 1 at top speed: 60 of 119 gives 0.5, 119 of 119 about 0.99.
    return Vmax + 1.0 > 0.0 ? Speed / (Vmax + 1.0) : 0.0;
}

// Plays the sound at the gain when that is above the threshold, else stops it.
void play_above(sound_source& Sound, double Gain, double Threshold)
{
    // A gain exactly at the threshold stops the sound. The gain is set before play, so a sound
    // does not start at its former loudness.
    if (Gain > Threshold)
    {
        Sound.gain(static_cast<float>(Gain));
        Sound.play(looping_exclusive);
    }
    else
    {
        Sound.stop(false);
    }
}

// A fading sound of the independent brake: it loses a tenth of its gain per second and stops below 0.05.
void fade(sound_source& Sound, double dt)
{
    // The loss is a fixed 0.1 of gain per second, not a share of what is left: from 1.0 it takes
    // 9.5 s to reach 0.05. A frame without time changes nothing.
    float const gain = std::max(Sound.get_gain() - static_cast<float>(0.1 * dt), 0.f);
    Sound.gain(gain);
    if (gain < 0.05f)
    {
        Sound.stop(false);
    }
}

// The share of the vehicle's braking force in the force of its blocks at full pressure, 0..1.
double braking_share(TVehicleParameters const& Occupied)
{
    // Compares the force of one block with the full force divided by the number of blocks. Four
    // axles with two blocks each and a full force of 400 give 50 per block, so a BlockForce of 25
    // is a share of 0.5. The lower limits of 1 keep both divisions away from zero.
    double const blocks = Occupied.NAxles * std::max(Occupied.NBpA, 1);
    double const full = Occupied.BrakeForce(1.0, Occupied.Speed);
    return std::clamp(Occupied.BlockForce / std::max(full / std::max(blocks, 1.0), 1.0), 0.0, 1.0);
}

// The buzzer's feedback output, changed only when it differs.
void set_buzzer_output(bool On)
{
    bool const lit = (PoKeys::Bits() & static_cast<std::uint32_t>(buzzer_output)) != 0;
    if (On && !lit)
    {
        PoKeys::BitsSet(buzzer_output);
    }
    else if (!On && lit)
    {
        PoKeys::BitsClear(buzzer_output);
    }
}

} // namespace

// Runs once per frame: the brake rate, the last brake pressure and the air flows are running
// averages or memories carried from one frame to the next, so a second call in the same frame
// would shift them. A cab may lack a sound, so each one is tested for null before use. Without an
// occupied, controlled or own vehicle nothing is updated, the radio included.
void TDriverCab::UpdateSounds(double dt)
{
    if (Occupied == nullptr || Controlled == nullptr || Vehicle == nullptr)
    {
        return;
    }
    auto& occupied = *Occupied;
    double const speed = occupied.Speed;
    double const vmax = occupied.Vmax;
    auto const sound = [&](std::size_t Slot) { return Sound(Slot); };

    // 1. the independent brake's rate: the first frame only records the pressure, a frame without time keeps it
    auto const pressure = static_cast<float>(occupied.LocalBrakePress);
    // A running average of ten times the pressure change per second. From a rate of 0, a rise of
    // 0.01 in 0.02 s is 0.5 per second, times 10 is 5, and a tenth of that makes the new rate 0.5.
    // The test of dt also prevents a division by zero.
    if (LocalBrakePressure != -1.f && dt > 0.0)
    {
        LocalBrakeRate = static_cast<float>(0.9 * LocalBrakeRate + 0.1 * (10.0 * (pressure - LocalBrakePressure) / dt));
    }
    if (dt > 0.0 || LocalBrakePressure == -1.f)
    {
        LocalBrakePressure = pressure;
    }
    // 2, 3. its air
    if (auto* air = sound(slot::localbrakesound))
    {
        // Air escaping: the pressure falls and is not clearly below that of the brake cylinder.
        // The rate is negative here, so subtracting it raises the gain: a rate of -4 with factor 1
        // and offset 0 gives 0.2.
        if (LocalBrakeRate < -0.05 && pressure > occupied.BrakePress - 0.05)
        {
            air->gain(clamp_gain(air->amplitude_offset - LocalBrakeRate * air->amplitude_factor * 0.05, 1.5));
            air->play(looping_exclusive);
        }
        else
        {
            // Once the rate is back near zero the sound dies away instead of being cut off.
            fade(*air, dt);
        }
    }
    if (auto* air = sound(slot::localbrakesound2))
    {
        // The counterpart for rising pressure, with no comparison to the brake cylinder. Between
        // -0.05 and 0.05 both sounds fade.
        if (LocalBrakeRate > 0.05)
        {
            air->gain(clamp_gain(LocalBrakeRate * air->amplitude_factor * 0.05 + air->amplitude_offset, 1.5));
            air->play(looping_exclusive);
        }
        else
        {
            fade(*air, dt);
        }
    }

    // 4. the driver's brake valve
    if ((occupied.BrakeHandle == brakehandle_fv4a || occupied.BrakeHandle == brakehandle_fvel6) &&
        occupied.Handle != nullptr)
    {
        // These two valves report a separate flow for each of five sounds, while the other handles
        // have one signed flow that is split between two.
        auto const& handle = *occupied.Handle;
        if (auto* air = sound(slot::airsound))
        {
            // The first flow is averaged far more heavily than the second (0.95 against 0.75 of
            // the old value), so its sound follows the handle more slowly. A flow that is not
            // positive gives a gain of 0, or the offset alone could keep the sound going.
            AirFlows[0] = static_cast<float>(0.95 * AirFlows[0] + 0.05 * handle.SoundFlow(0));
            double const e = AirFlows[0] > 0.f ? AirFlows[0] * air->amplitude_factor * 0.25 + air->amplitude_offset : 0.0;
            play_above(*air, 0.5 * e, 0.05);
        }
        if (auto* air = sound(slot::airsound2))
        {
            AirFlows[1] = static_cast<float>(0.75 * AirFlows[1] + 0.25 * handle.SoundFlow(1));
            double const e = AirFlows[1] > 0.f ? AirFlows[1] * air->amplitude_factor + air->amplitude_offset : 0.0;
            play_above(*air, 0.5 * e, 0.05);
        }
        // Flows 2, 3 and 4 belong to airsound3 and the two slots after it, so those slots have to
        // stay next to each other. These flows are not averaged, and the offset counts even at
        // zero flow.
        for (int flow = 2; flow < 5; ++flow)
        {
            if (auto* air = sound(slot::airsound3 + static_cast<std::size_t>(flow - 2)))
            {
                play_above(*air, 0.5 * (air->amplitude_factor * handle.SoundFlow(flow) + air->amplitude_offset), 0.05);
            }
        }
    }
    else
    {
        double const flow = occupied.HandleFlow;
        if (auto* air = sound(slot::airsound))
        {
            // Only the positive part of the flow enters this average and only the negative part
            // the one below, so after a reversal one sound dies away while the other builds up.
            AirFlows[0] = static_cast<float>((4.0 * AirFlows[0] + std::max(flow, 0.0)) / 5.0);
            double const e = AirFlows[0] > 0.f ? 2.0 * air->amplitude_factor * AirFlows[0] + air->amplitude_offset : 0.0;
            play_above(*air, e, 0.05);
        }
        if (auto* air = sound(slot::airsound2))
        {
            AirFlows[1] = static_cast<float>((4.0 * AirFlows[1] + std::min(flow, 0.0)) / 5.0);
            // The stored flow is negative, so subtracting it adds to the gain.
            double const e = AirFlows[1] < 0.f ? air->amplitude_offset - AirFlows[1] * air->amplitude_factor : 0.0;
            play_above(*air, e, 0.01);
        }
    }

    // 5. the brake squeal
    if (auto* squeal = sound(slot::brakesound))
    {
        if (occupied.BlockForce > 10.0 && speed > 0.05)
        {
            double const k = braking_share(occupied);
            double const o = speed_share(speed, vmax);
            // Speed weighs the braking share by 0.4 at a standstill up to nearly 1 at top speed.
            // With k = 0.5 and o = 0.5 this is 0.5 × 0.7 = 0.35, whose root is about 0.59, before
            // factor and offset.
            double const gain = std::sqrt(k * ((1.0 - o) * 0.4 + o)) * squeal->amplitude_factor + squeal->amplitude_offset;
            // Outside the cab the squeal is muted but keeps playing, so it is already under way
            // when the user comes back.
            squeal->gain(freefly ? 0.f : static_cast<float>(gain));
            squeal->pitch(static_cast<float>(squeal->frequency_factor * speed + squeal->frequency_offset));
            squeal->play(looping_exclusive);
        }
        else
        {
            squeal->stop(false);
        }
    }

    // 6, 7.
    if (auto* fade_sound = sound(slot::fadesound))
    {
        fade_sound->play(looping_exclusive);
    }
    if (auto* alarm = sound(slot::slipalarm))
    {
        if (Controlled->WheelSlip && speed > 1.0)
        {
            alarm->play(looping_exclusive);
        }
        else
        {
            alarm->stop(false);
        }
    }

    // 8. the speed noises
    for (std::size_t const noise : {slot::windsound, slot::resonancenoise, slot::runningnoise, slot::huntingnoise})
    {
        auto* source = sound(noise);
        if (source == nullptr)
        {
            continue;
        }
        if (freefly)
        {
            source->stop(true);
            continue;
        }
        // True for the other three noises at once; only the hunting noise has to wait for the
        // vehicle to hunt.
        bool const hunting = noise != slot::huntingnoise || Vehicle->HuntingActive || occupied.HuntingOscillation;
        if (Global.side_view || speed <= 0.5 || !hunting)
        {
            source->stop(false);
            continue;
        }
        // The speed moves the gain from half of the factor near a standstill to almost all of it
        // at top speed.
        double gain = (speed_share(speed, vmax) * 0.5 + 0.5) * source->amplitude_factor + source->amplitude_offset;
        double pitch = 0.0;
        if (noise == slot::windsound || noise == slot::resonancenoise)
        {
            pitch = source->frequency_factor * speed * (vmax * 0.01) + source->frequency_offset;
        }
        else
        {
            // A combined sound has its pitch scaled by the top speed over 100, 1.6 for a vehicle
            // of 160; a simple one goes by the speed alone.
            double const m = source->is_combined() ? vmax * 0.01 : 1.0;
            if (std::abs(occupied.WheelRotation) > 0.01)
            {
                // Braking on turning wheels makes the noise louder by up to an eighth.
                gain *= 1.0 + 0.125 * braking_share(occupied);
            }
            // Track quality from 0 to 20 becomes a factor from 0.8 to 1.2, so a quality of 10
            // leaves the gain as it is. Without a track the quality counts as full.
            double const quality =
                Vehicle->CurrentTrack != nullptr ? std::clamp(Vehicle->CurrentTrack->quality / 20.0, 0.0, 1.0) : 1.0;
            gain *= 0.8 * (1.0 - quality) + 1.2 * quality;
            if (!source->is_combined())
            {
                // A simple sound also fades in with speed and reaches its full gain at 25.
                gain *= std::clamp(speed / 25.0, 0.0, 1.0);
            }
            pitch = source->frequency_factor * speed * m + source->frequency_offset;
            if (noise == slot::huntingnoise)
            {
                double const band = Vehicle->HuntingSpeedMax - Vehicle->HuntingSpeedMin;
                // The hunting noise grows across its speed band: between 60 and 100, a speed of 70
                // gives a quarter. An empty band gives 0, which avoids the division and silences
                // the noise.
                gain *= band > 0.0 ? std::clamp((speed - Vehicle->HuntingSpeedMin) / band, 0.0, 1.0) : 0.0;
            }
        }
        // The pitch is changed only when the gain passes the same 0.05 at which play_above plays,
        // so a sound about to stop keeps its pitch.
        if (gain > 0.05)
        {
            source->pitch(static_cast<float>(pitch));
        }
        play_above(*source, gain, 0.05);
    }

    // 9. rain on the roof
    if (auto* rain = sound(slot::rainsound))
    {
        if (freefly || Global.side_view || Global.weather != "rain:")
        {
            rain->stop(false);
        }
        else
        {
            if (rain->is_combined())
            {
                // A combined rain sound takes its intensity from the overcast value above 1: 1.5
                // gives a pitch of 0.5.
                rain->pitch(Global.overcast - 1.f);
            }
            rain->gain(rain->amplitude_factor + rain->amplitude_offset);
            rain->play(looping_exclusive);
        }
    }

    // 10. the speed recorder's clockwork
    if (auto* clock = sound(slot::tachoclock))
    {
        // Starting at 3 and stopping below 1 leaves a gap in which the clockwork stays as it was,
        // so an indicator wavering around one limit does not switch it on and off.
        if (MovementIndicator >= 3.f)
        {
            clock->pitch(clock->is_combined() ? Speedometer * 0.01f : clock->frequency_factor + clock->frequency_offset);
            clock->gain(clock->amplitude_factor + clock->amplitude_offset);
            clock->play(looping_exclusive);
        }
        else if (MovementIndicator < 1.f)
        {
            clock->stop(false);
        }
    }

    // 11. what sounds only with power
    auto const tuned = [](sound_source& Sound)
    {
        // Applied only as a sound starts, so a buzzer that is already sounding is not retuned in
        // each frame.
        Sound.pitch(Sound.frequency_factor + Sound.frequency_offset);
        Sound.gain(Sound.amplitude_factor + Sound.amplitude_offset);
    };
    auto* buzzer = sound(slot::buzzer);
    auto* cab_signal = sound(slot::buzzershp);
    if (occupied.BatterySwitch || occupied.ConverterFlag)
    {
        auto const& vigilance = occupied.SecuritySystem;
        if (cab_signal != nullptr)
        {
            if (vigilance.CabSignalSoundOn())
            {
                if (!cab_signal->is_playing())
                {
                    tuned(*cab_signal);
                    cab_signal->play(looping);
                }
            }
            else if (cab_signal->is_playing())
            {
                cab_signal->stop(false);
            }
        }
        // the output follows the alarm, also while the sound cannot be heard from where the user is
        if (buzzer != nullptr)
        {
            if (vigilance.AlarmSoundOn())
            {
                if (!buzzer->is_playing())
                {
                    tuned(*buzzer);
                    buzzer->play(looping);
                }
                set_buzzer_output(true);
            }
            else
            {
                if (buzzer->is_playing())
                {
                    buzzer->stop(false);
                }
                set_buzzer_output(false);
            }
        }
        if (auto* counter = sound(slot::distancecounter))
        {
            // Without any driver the length is 0, so the signal sounds as soon as the counter is
            // above 0.
            TAIDriver const* driver =
                Vehicle->ControllingDriver != nullptr ? Vehicle->ControllingDriver : Vehicle->OwnDriver.get();
            double const length = driver != nullptr ? cab_driver::screen_values(*driver).train_length : 0.0;
            if (DistanceCounter > length)
            {
                // The reset makes the signal sound once per count, since -1 does not exceed a
                // train length and AdvanceDistanceCounter leaves it at -1.
                DistanceCounter = -1.f;
                tuned(*counter);
                counter->play(exclusive);
            }
        }
    }
    else
    {
        if (buzzer != nullptr)
        {
            if (buzzer->is_playing())
            {
                buzzer->stop(false);
            }
            // Losing power also clears the output, or it would stay as the last powered frame left
            // it.
            set_buzzer_output(false);
        }
        if (cab_signal != nullptr && cab_signal->is_playing())
        {
            cab_signal->stop(false);
        }
        if (auto* counter = sound(slot::distancecounter))
        {
            counter->stop(false);
        }
    }

    // 12.
    UpdateRadio();
}

// The message starts playing even when it cannot be heard, with a gain of 0. A driver who turns
// the radio on or changes channel halfway therefore joins it in the middle, as UpdateRadio sets
// the gain afresh each time.
void TDriverCab::QueueRadioMessage(sound_source const& Message, int Channel)
{
    if (Occupied == nullptr)
    {
        return;
    }
    float const range = Message.get_range();
    // A range of 0 or less means no limit. The distance is judged once, as the message arrives:
    // one out of range is dropped for good, even if the vehicle comes nearer later.
    if (range > 0.f && Vehicle != nullptr)
    {
        glm::dvec3 const offset = Message.location() - Vehicle->Position;
        // Squares are compared, which spares the root; the cast makes the product a double like
        // the other side.
        if (glm::dot(offset, offset) > static_cast<double>(range) * range)
        {
            return;
        }
    }
    auto message = std::make_shared<sound_source>(RadioTemplate);
    *message = Message;
    message->gain(RadioUsable() && ListensTo(Channel) ? 1.f : 0.f);
    // Without the looping flag the message ends by itself, and that is what lets UpdateRadio
    // remove it.
    message->play(0);
    RadioMessages.push_back({Channel, std::move(message)});
}

bool TDriverCab::RadioUsable() const
{
    return Occupied != nullptr && Occupied->Radio && (Occupied->BatterySwitch || Occupied->ConverterFlag);
}

// Without an own driver there is no channel to listen to, so the messages stay mute.
bool TDriverCab::ListensTo(int Channel) const
{
    auto const* driver = Vehicle != nullptr ? Vehicle->OwnDriver.get() : nullptr;
    return driver != nullptr && cab_driver::radio_channel(*driver) == Channel;
}

void TDriverCab::UpdateRadio()
{
    bool audible = false;
    // Finished messages go first, so they can no longer light the lamp. Nothing else removes a
    // message here; several on one channel sound together.
    std::erase_if(RadioMessages, [](radio_message const& Message) { return !Message.sound->is_playing(); });
    bool const usable = RadioUsable();
    for (auto& message : RadioMessages)
    {
        if (usable && ListensTo(message.channel))
        {
            // Set on each update, so a change of volume or channel takes effect on messages
            // already playing.
            message.sound->gain(RadioVolume);
            audible = true;
        }
        else
        {
            message.sound->gain(0.f);
        }
    }
    if (auto* stop = Sound(slot::radiostop))
    {
        // Testing usable first also guards the pointer, as RadioUsable is false without an
        // occupied vehicle.
        if (usable && Occupied->SecuritySystem.RadioStopEnabled() && Occupied->EmergencyBrakeLatch)
        {
            stop->play(looping_exclusive);
            audible = true;
        }
        else
        {
            stop->stop(false);
        }
    }
    if (audible)
    {
        // The lamp's gain follows the volume only while something is audible; otherwise it keeps
        // its last value, and RadioMessage alone tells that the radio is silent.
        Lamps[cab::lamp("i-radiomessage:")].SetGain(RadioVolume);
    }
    RadioMessage = audible;
}
