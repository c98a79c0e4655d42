// The vehicle's sounds once a frame: which of them play, and with what pitch and gain, as its physics state changes.

#include <algorithm>
#include <cmath>

#include "brakes/brake.h"
#include "brakes/driver_handle.h"
#include "core/globals.h"
#include "core/random.h"
#include "core/timer.h"
#include "track/track.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/sound_view.h"
#include "vehicle/vehicle_table.h"

// Sets which of a vehicle's sounds play, and their pitch and gain, from its physics state.
// UpdateSounds is the entry: unless the simulation is paused or not ready, it runs
// UpdateEngineSounds, then handles auxiliary machines, brakes, doors, couplers and running noise
// itself. Both keep smoothed gains and last readings in the vehicle from call to call, and find
// changes by comparing with them. Single events arrive as bits in sound flag words, which have to
// be read before UpdateSounds clears them. sound_view hands out the one shared view, whose
// outside_view flag decides whether the bogies of the user's own train are heard.
vehicle_sound_view& sound_view()
{
    static vehicle_sound_view view;
    return view;
}

namespace
{

constexpr std::uint32_t once = 0;
constexpr std::uint32_t exclusive = sound_source::exclusive;
// Carries exclusive as well, because a running loop is asked for again on each update.
constexpr std::uint32_t looping = sound_source::looping | sound_source::exclusive;

// The usual law, factor times value plus offset, at a value of 1. It serves sounds that follow no
// quantity.
float base_pitch(sound_source const& Sound)
{
    return Sound.frequency_factor + Sound.frequency_offset;
}

float base_gain(sound_source const& Sound)
{
    return Sound.amplitude_factor + Sound.amplitude_offset;
}

// The pitch of a sound that sounds at the value, a pitch set choosing its piece by the selector instead.
float pitch_or_selector(sound_source const& Sound, double Selector)
{
    return Sound.is_combined() ? static_cast<float>(Selector) : base_pitch(Sound);
}

// Pitch and gain are set before play, so a sound that begins now begins with the values of this
// update.
void play(sound_source& Sound, double Pitch, double Gain, std::uint32_t Flags)
{
    Sound.pitch(static_cast<float>(Pitch)).gain(static_cast<float>(Gain)).play(Flags);
}

// Loops at its base pitch and gain while the device runs.
void loop_while(sound_source& Sound, bool Running)
{
    // Called on each update with the present state, so it needs no memory of the last one: a
    // running device has its values set again, a halted one is told to stop.
    if (Running)
    {
        play(Sound, base_pitch(Sound), base_gain(Sound), looping);
    }
    else
    {
        Sound.stop();
    }
}

void stop_all(std::vector<sound_source>& Sounds, bool Skip_end = false)
{
    for (auto& sound : Sounds)
    {
        sound.stop(Skip_end);
    }
}

// The factors of a list of sounds that share one definition: those of its first entry, plain ones for an empty list.
struct sound_factors
{
    double af{1.0};
    double ao{0.0};
    double ff{1.0};
    double fo{0.0};
    bool combined{false};
};

sound_factors factors_of(std::vector<sound_source> const& Sounds)
{
    // The plain factors, 1 for scale and 0 for offset, keep the callers' formulas defined, where
    // front() on an empty list would not be.
    if (Sounds.empty())
    {
        return {};
    }
    auto const& first = Sounds.front();
    return {first.amplitude_factor, first.amplitude_offset, first.frequency_factor, first.frequency_offset,
            first.is_combined()};
}

bool is_diesel(int EngineType)
{
    return EngineType == enginekind_diesel || EngineType == enginekind_diesel_electric;
}

// How hard the diesel engine works, 0..1: its fuel demand.
double engine_load(TVehicleParameters const& Physics)
{
    return Physics.EngineFill;
}

// The share of the traction or electric brake force asked for, -1..1.
double traction_share(TVehicleParameters const& Physics)
{
    return Physics.ForceRamp;
}

} // namespace

// Expects to run once per update and before SoundFlags is cleared, as the relays at its end read
// that word. The gains of engine and motors are smoothed per call, while the turbocharger, the
// diesel's speeding up and the motor load move by dt.
void TDynamicObject::UpdateEngineSounds(TVehicleParameters const& Physics, double dt)
{
    // A vehicle without power leaves here with its engine sounds untouched. The test also keeps
    // the division by PWR in the diesel-electric case defined.
    if (Physics.PWR == 0.0)
    {
        return;
    }
    auto& s = EngineSounds;
    int const kind = Physics.EngineType;
    double const n = Physics.EngineSpeed;
    double const nmax = Physics.nmax;

    // pumps
    loop_while(s.oil_pump, Physics.OilPumpActive);
    loop_while(s.fuel_pump, Physics.FuelPumpActive);
    loop_while(s.water_pump, Physics.WaterPumpActive);
    loop_while(s.water_heater, Physics.WaterHeaterOn);

    // the main switch
    if (Physics.Mains != MainsSoundState)
    {
        if (Physics.Mains)
        {
            s.shutdown.stop();
            play(s.ignition, base_pitch(s.ignition), base_gain(s.ignition), exclusive);
            play(s.linebreaker_close, base_pitch(s.linebreaker_close), base_gain(s.linebreaker_close), once);
        }
        else
        {
            s.ignition.stop();
            play(s.shutdown, base_pitch(s.shutdown), base_gain(s.shutdown), exclusive);
            play(s.linebreaker_open, base_pitch(s.linebreaker_open), base_gain(s.linebreaker_open), once);
        }
        MainsSoundState = Physics.Mains;
    }

    // the engine, and the engine speeding up
    auto& engine = s.engine;
    double target = 0.0;
    // A dumb engine may sound without turning; the other kinds need some revolutions.
    if (Physics.Mains && (std::abs(n) > 0.01 || kind == enginekind_dumb))
    {
        // For a pitch set 0.6 turns revolutions per second into hundreds per minute: with factor 1
        // and offset 0, n of 10 is 600 per minute and selects 6.
        double pitch =
            engine.frequency_factor * std::abs(n) * (engine.is_combined() ? 0.6 : 1.0) + engine.frequency_offset;
        double const af = engine.amplitude_factor;
        double const ao = engine.amplitude_offset;
        switch (kind)
        {
        case enginekind_dumb:
            target = (std::abs(n) * 60.0 + Physics.EnginePower) * af + ao;
            // Power drags the pitch down, by just under 0.2 when EnginePower equals PWR times
            // 1000. The added 1 keeps the divisor above zero.
            pitch -= Physics.EnginePower * 0.2 / (Physics.PWR * 1000.0 + 1.0);
            break;
        case enginekind_diesel:
            if (n > 0.0)
            {
                // Under power the gain follows the fuel demand, otherwise the share of the
                // greatest revolutions, taken as 0 where nmax is 0.
                target = Physics.EnginePower > 0.0 ? af * engine_load(Physics) + ao
                                                   : std::abs(nmax != 0.0 ? n / nmax : 0.0) * af + ao;
            }
            break;
        case enginekind_diesel_electric:
            // A quarter from power and three quarters from speed: half power at relative speed 0.4
            // gives 0.125 + 0.3 = 0.425 before factor and offset.
            target = (Physics.EnginePower / Physics.PWR * 0.25 + Physics.EngineRelativeSpeed() * 0.75) * af + ao;
            break;
        default:
            target = (std::abs(n) * 60.0 + Physics.EnginePower) * af + ao;
            break;
        }
        // This is the gain left by the previous call, as the new target is blended in further
        // down. An engine starting from silence is therefore heard one call later at the earliest.
        if (EngineGainSmoothed >= 0.05)
        {
            double rising = 0.0;
            if (is_diesel(kind))
            {
                double const rpm = n * 60.0;
                // -1 marks that no revolutions have been read yet, so the first reading does not
                // pass for a sudden rise.
                if (LastEngineRpm != -1.f)
                {
                    DieselIncGain = static_cast<float>(std::max(0.0, DieselIncGain - 2.5 * dt));
                    // Counts as speeding up when the engine is over 1% above idle and gains more
                    // than one revolution per minute each second. The 5 per second added here
                    // against the 2.5 taken off above leaves a net rise of 2.5 per second, up to
                    // 1.25.
                    if (rpm > 1.01 * Physics.EngineIdleRpm() && dt < rpm - LastEngineRpm)
                    {
                        DieselIncGain = static_cast<float>(std::min(1.25, std::max(0.0, 5.0 * dt + DieselIncGain)));
                    }
                }
                LastEngineRpm = static_cast<float>(rpm);
                rising = 0.8 * DieselIncGain;
                if (rising > 0.02)
                {
                    play(s.diesel_inc, pitch_or_selector(s.diesel_inc, pitch), rising, exclusive);
                }
                else
                {
                    s.diesel_inc.stop();
                }
            }
            // A pitch set for the speeding up takes its share out of the engine's gain, so the two
            // do not add up: 0.9 with a rise of 0.4 leaves 0.5 for the engine.
            double const less = (rising > 0.02 && s.diesel_inc.is_combined()) ? rising : 0.0;
            play(engine, pitch, std::max(0.0, EngineGainSmoothed - less), looping);
        }
    }
    else
    {
        engine.stop();
    }

    // the engine that only sounds like one
    if (Physics.Mains)
    {
        // Electric braking gives a negative share, which is cut to 0, so this sound rises with
        // traction alone.
        double const x = std::clamp(traction_share(Physics), 0.0, 1.0);
        auto& fake = s.fake_engine;
        play(fake, x * fake.frequency_factor + fake.frequency_offset, x * fake.amplitude_factor + fake.amplitude_offset,
             looping);
    }
    else
    {
        s.fake_engine.stop();
    }

    // Runs in both cases above. A target of 1 lifts silence to 0.25 and then 0.4375; with the
    // engine off the target is 0 and the gain shrinks by a quarter per call.
    EngineGainSmoothed = 0.25 * target + 0.75 * EngineGainSmoothed;
    if (EngineGainSmoothed < 0.05)
    {
        engine.stop();
    }

    // the turbocharger
    if (Physics.TurboPos > 0)
    {
        auto& turbo = s.turbo;
        // For diesels the aim is the share of revolutions times the load, so it is high just when
        // both are. Other kinds aim at a constant 1.
        double const e = is_diesel(kind) ? (nmax != 0.0 ? n / nmax : 0.0) * engine_load(Physics) : 1.0;
        double const f = std::max(0.025, (turbo.frequency_offset + e) * turbo.frequency_factor);
        // Uses TurboPitch from before this call's step, and asks for the controller to have
        // reached TurboPos with the engine turning.
        double const g = (Physics.MainCtrlPos >= Physics.TurboPos && n > 0.1)
                             ? std::max(0.0, (turbo.amplitude_offset + TurboPitch) * turbo.amplitude_factor)
                             : 0.0;
        double const l = 0.4 * dt;
        // Moves towards f by at most 0.4 per second upwards and 0.2 downwards. With dt 0.1, a
        // value of 0.5 becomes 0.54 on the way to 1, or 0.48 on the way to the floor of 0.025.
        TurboPitch = f < TurboPitch ? std::max(f, TurboPitch - l / 2.0) : std::min(f, TurboPitch + l);
        double const current = turbo.get_gain();
        double const gain = g < current ? std::max(g, current - l) : std::min(g, current + l);
        // The sound itself stores the gain from which the next call goes on, so it is set even
        // while too quiet to play. Otherwise the ramp could not climb past 0.05.
        turbo.pitch(static_cast<float>(0.4 * TurboPitch + 0.4)).gain(static_cast<float>(gain));
        if (gain > 0.05)
        {
            turbo.play(looping);
        }
        else
        {
            turbo.stop();
        }
    }

    // the slipping clutch
    double const engaged = Physics.ClutchEngagement;
    double const slip = std::abs(Physics.ClutchSlip);
    auto& clutch = s.engage_slippery;
    if (engaged > 0.1)
    {
        // With the clutch slipping, pitch follows the slip and gain the engagement. Without slip
        // the loop goes on at pitch 1, silent up to an engagement of 0.2 and above that following
        // the engine's revolutions.
        if (slip > 0.2)
        {
            play(clutch, clutch.frequency_factor * slip + clutch.frequency_offset,
                 clutch.amplitude_factor * engaged + clutch.amplitude_offset, looping);
        }
        else
        {
            double const gain =
                engaged > 0.2 ? (nmax != 0.0 ? n / nmax : 0.0) * 0.2 * clutch.amplitude_factor + clutch.amplitude_offset
                              : 0.0;
            play(clutch, 1.0, gain, looping);
        }
    }
    else
    {
        clutch.stop();
    }

    // the retarder
    if (Physics.IsRetarder)
    {
        auto& retarder = s.retarder;
        double const v = std::abs(Physics.RetarderSpeed);
        double const gain = retarder.amplitude_factor * Physics.RetarderFill + retarder.amplitude_offset;
        retarder.pitch(static_cast<float>(v * retarder.frequency_factor + retarder.frequency_offset))
            .gain(static_cast<float>(gain));
        // A gain alone is not enough, since the offset may give one with an empty retarder: it
        // also has to be engaged and turning.
        if (gain > 0.01 && v > 1.0 && Physics.RetarderEngaged)
        {
            retarder.play(looping);
        }
        else
        {
            retarder.stop();
        }
    }

    // the traction motors
    double const nrot = Physics.WheelRotation;
    if (std::abs(nrot) > 0.01)
    {
        // The first motor's factors set one pitch and one gain, which the whole list then plays.
        auto const motor = factors_of(s.traction_motors);
        double const af = motor.af;
        double const ao = motor.ao;
        double const g = std::abs(nrot) * Physics.TransRatio;
        double const pitch = motor.ff * g * (motor.combined ? 0.6 : 1.0) + motor.fo;
        double h = 0.0;
        switch (kind)
        {
        case enginekind_series_motor:
            h = (g * 60.0 + Physics.EnginePower) * af + ao;
            if (h < 1.0 && Physics.EnginePower < 100.0)
            {
                // the hum of motors that idle along
                double const r = random_between_local(0.0, 100.0) * Physics.EngineSpeed / (nmax + 1.0);
                // Low draws add a flicker of less than 0.01. The draw is scaled by engine speed,
                // so slow motors flicker more often: at half of nmax + 1 a draw must lie below 4
                // of 100.
                if (r < 2.0)
                {
                    h += r / 200.0;
                }
            }
            if (Physics.DynamicBrakeFlag && Physics.EnginePower > 0.1)
            {
                // Electric braking makes series motors louder by a fixed step, outside their
                // factor and offset.
                h += 0.8;
            }
            break;
        case enginekind_induction_motor:
            h = (g * 2.0 + Physics.EnginePower) * af + ao;
            break;
        default:
            h = af * g * 60.0 + ao;
            break;
        }
        // Torque fills this level and time drains it by 1 per second: a torque of 60 holds it
        // steady, and 120 with dt 0.1 adds 0.2 and takes 0.1.
        MotorLoadSmoothed = static_cast<float>(
            std::clamp(std::abs(Physics.MotorTorque) / 60.0 * dt + (MotorLoadSmoothed - dt), 0.0, 1.25));
        // The load counts for at least 0.25, so motors that turn without torque are still heard. A
        // quarter of the result is blended into the gain of the last call.
        MotorGainSmoothed = std::max<double>(MotorLoadSmoothed, 0.25) * h * 0.25 + 0.75 * MotorGainSmoothed;
        for (auto& sound : s.traction_motors)
        {
            if (MotorGainSmoothed >= 0.05)
            {
                play(sound, pitch, MotorGainSmoothed, looping);
            }
            else
            {
                sound.stop();
            }
        }
    }
    else
    {
        // Cleared at standstill, so the next start swells from silence instead of from the old
        // gain.
        MotorGainSmoothed = 0.0;
        stop_all(s.traction_motors);
    }

    // the induction motors and their inverter
    double const frequency = Physics.eimv.fp;
    // The root raises small forces, a share of 0.25 counting as 0.5, and the absolute value treats
    // braking like traction. Motors and inverter both use it.
    double const share = std::sqrt(std::abs(traction_share(Physics)));
    bool const inverting = kind == enginekind_induction_motor && frequency > 0.001;
    if (kind == enginekind_induction_motor)
    {
        for (auto& sound : s.traction_ac_motors)
        {
            if (inverting)
            {
                play(sound, sound.frequency_factor * frequency + sound.frequency_offset,
                     share * sound.amplitude_factor + sound.amplitude_offset, looping);
            }
            else
            {
                sound.stop();
            }
        }
    }

    // the motor blowers, each of the blower of its end
    for (auto& sound : s.motor_blowers)
    {
        // The sound's place along the vehicle picks its blower: a z above 0 takes blower 0,
        // anything else blower 1.
        auto const& blower = Physics.MotorBlowers[sound.offset().z > 0.f ? 0 : 1];
        double const v = blower.Revolutions;
        if (v > 1.0)
        {
            // With a negative Speed, a sound that has its own begin and end pieces is held at a
            // factor of 1 in place of the revolutions. A pitch set still selects by the
            // revolutions.
            double const f = (blower.Speed < 0.f && sound.has_begin_and_end()) ? 1.0 : v;
            double const pitch = sound.is_combined() ? v * 0.01 : f * sound.frequency_factor + sound.frequency_offset;
            play(sound, pitch, f * sound.amplitude_factor + sound.amplitude_offset, looping);
        }
        else
        {
            sound.stop();
        }
    }

    if (inverting)
    {
        play(s.inverter, s.inverter.frequency_factor * frequency + s.inverter.frequency_offset,
             share * s.inverter.amplitude_factor + s.inverter.amplitude_offset, looping);
    }
    else
    {
        s.inverter.stop();
    }

    // the resistor fan
    if (double const v = Physics.ResistorFanSpeed; v > 0.1)
    {
        auto& fan = s.ventilator;
        play(fan, fan.frequency_factor * v + fan.frequency_offset, fan.amplitude_factor * v + fan.amplitude_offset,
             looping);
    }
    else
    {
        s.ventilator.stop();
    }

    // the radiator fans
    if (is_diesel(kind))
    {
        // Speeds count in hundredths here: with factors of 1 and offsets of 0, a fan at 100 gets
        // pitch 1.5 and gain 1, and a slow one comes near 0.5 and 0.5.
        auto const radiator_fan = [](sound_source& Fan, double Speed)
        {
            if (Speed > 0.1)
            {
                play(Fan, Speed * Fan.frequency_factor * 0.01 + (Fan.frequency_offset + 0.5),
                     Fan.amplitude_factor * 0.5 * Speed * 0.01 + (Fan.amplitude_offset + 0.5), looping);
            }
            else
            {
                Fan.stop();
            }
        };
        radiator_fan(s.radiator_fan1, Physics.WaterFan);
        radiator_fan(s.radiator_fan2, Physics.AuxWaterFan);
    }

    // the relays
    int const flags = Physics.SoundFlags;
    // Bit 8 says that a relay has moved. Then 32 picks the field shunt before 16 is looked at, and
    // with neither it is the resistor relay. Bit 1 makes shunt and relay sound at full strength
    // instead of 0.8.
    if ((flags & 8) != 0)
    {
        double const k = (flags & 1) != 0 ? 1.0 : 0.8;
        if ((flags & 32) != 0)
        {
            auto& shunt = s.shunt_field;
            play(shunt, pitch_or_selector(shunt, Physics.FieldStepIndex * 0.01),
                 k * shunt.amplitude_factor + shunt.amplitude_offset, once);
        }
        else if ((flags & 16) != 0)
        {
            // With bit 16 set, bit 1 chooses between two sounds rather than the strength.
            auto& sound = (flags & 1) != 0 ? s.wejscie_na_bezoporow : s.wejscie_na_drugi_uklad;
            play(sound, base_pitch(sound), base_gain(sound), once);
        }
        else
        {
            auto& relay = s.relay;
            play(relay, pitch_or_selector(relay, Physics.ResistorStepIndex * 0.01),
                 k * relay.amplitude_factor + relay.amplitude_offset, once);
        }
    }

    // the transmission
    if (double const speed = Physics.Speed; speed > 0.1)
    {
        auto& gears = s.transmission;
        play(gears, gears.frequency_factor * speed + gears.frequency_offset,
             gears.amplitude_factor * speed + gears.amplitude_offset, looping);
    }
    else
    {
        s.transmission.stop();
    }
}

// Has to run once per frame after the physics has moved on, for it consumes the sound flags of the
// vehicle and its couplers. Several parts hold the last pressure or state, so a step that
// overwrites such a value has to stay behind the steps that compare with it.
void TDynamicObject::UpdateSounds()
{
    // Returning here clears no flags, so events raised before a pause are still there for the
    // first update after it.
    if (!simulation::is_ready || Global.pause_state != 0 || Physics == nullptr)
    {
        return;
    }
    auto& physics = *Physics;
    double const dt = timer_real_delta();
    UpdateEngineSounds(physics, dt);

    int const kind = physics.EngineType;
    double const speed = physics.Speed;
    double const acceleration = physics.SmoothedAcceleration;
    bool const supply = physics.Power24vIsAvailable || physics.Power110vIsAvailable;
    auto& aux = AuxiliarySounds;
    auto& brakes = BrakeSounds;
    auto& gear = RunningGearSounds;

    // Arms the starting jolt again once the vehicle stands or runs evenly.
    if (std::abs(acceleration) < 0.01 || speed < 0.01)
    {
        StartJoltDone = false;
    }

    // the converter
    if (physics.ConverterFlag)
    {
        auto& converter = aux.converter;
        double pitch = base_pitch(converter);
        if (kind == enginekind_series_motor)
        {
            // The pitch follows the supply against the voltage expected for the resistor row: 3300
            // supplied for 3000 expected gives 1.1 times the base pitch.
            double const supplied = std::max(physics.PantographVoltage, physics.CoupledHighVoltage());
            auto const row = static_cast<std::size_t>(std::max(physics.RListSize, 0));
            // A row beyond the list gives 0, which leaves the pitch at its base value instead of
            // reading outside the list.
            double const nominal = row < physics.RList.size() ? physics.RList[row].MotorsInSeries * physics.Volt : 0.0;
            if (supplied > 0.0 && nominal > 0.0)
            {
                pitch *= supplied / nominal;
            }
        }
        // However far the voltage strays, the pitch stays within a quarter of 1 either way.
        converter.pitch(static_cast<float>(std::clamp(pitch, 0.75, 1.25))).play(looping);
    }
    else
    {
        aux.converter.stop();
    }
    loop_while(aux.braking_resistor_ventilator, physics.BrakeResistorFan);

    // the compressor
    if (physics.CompressorSpeed > 0.0)
    {
        if (physics.CompressorFlag)
        {
            // A compressor driven by the engine turns with it: relative speed 0.5, a maximum of
            // 1500 and an idle of 600 revolutions give a pitch of 1.25.
            if (physics.CompressorPower == compressorpower_engine)
            {
                float const pitch = static_cast<float>(std::clamp(
                    physics.EngineRelativeSpeed() * physics.EngineMaxRpm() / physics.EngineIdleRpm(), 0.5, 2.5));
                aux.compressor.pitch(pitch);
                aux.compressor_idle.pitch(pitch);
            }
            // Without an idling sound the working one covers both states. With one, the governor
            // lock decides which plays, and the other is stopped first.
            if (aux.compressor_idle.empty())
            {
                aux.compressor.play(looping);
            }
            else if (physics.CompressorGovernorLock)
            {
                aux.compressor.stop();
                aux.compressor_idle.play(looping);
            }
            else
            {
                aux.compressor_idle.stop();
                aux.compressor.play(looping);
            }
        }
        else
        {
            aux.compressor.stop();
            aux.compressor_idle.stop();
        }
    }
    loop_while(aux.small_compressor, physics.PantCompressorFlag);

    // the heating
    if (physics.HeatingActive && (!is_diesel(kind) || std::abs(physics.EngineSpeed) > 0.01))
    {
        auto& heater = aux.heater;
        heater.pitch(heater.is_combined() ? static_cast<float>(std::abs(physics.EngineSpeed) * 60.0 * 0.01) : 1.f)
            .play(looping);
    }
    else
    {
        aux.heater.stop();
    }
    loop_while(aux.battery, physics.BatterySwitch);

    // the brake cylinder, a sound per fifteenth of its greatest pressure gained or lost
    double const cylinder = std::max(0.0, physics.BrakePress) / std::max(1.0, physics.MaxBP);
    // -1 marks that no pressure has been read yet, so a vehicle that appears with its brakes
    // applied does not sound an application.
    if (LastBrakePress != -1.f)
    {
        for (auto* sound : {&brakes.cylinder_inc, &brakes.cylinder_dec})
        {
            if (!sound->is_playing())
            {
                sound->stop();
            }
        }
        // Compares whole fifteenths, so small wavering within one stays silent. With MaxBP 3,
        // going from 1.1 to 1.3 passes from 5 to 6 and plays the increase once.
        double const level = std::floor(15.0 * cylinder);
        double const steps = level - std::floor(15.0 * std::max(0.f, LastBrakePress) / std::max(1.0, physics.MaxBP));
        if (steps != 0.0)
        {
            auto& sound = steps > 0.0 ? brakes.cylinder_inc : brakes.cylinder_dec;
            sound.pitch(pitch_or_selector(sound, level * 0.01)).play(once);
        }
    }

    // the electro-pneumatic brake, by fiftieths of the independent brake's greatest pressure
    if (physics.BrakeSystem == brakesystem_electropneumatic && physics.LocHandle != nullptr)
    {
        double const largest = std::max(1.0, physics.MaxLBP);
        double const control = physics.LocHandle->ControlPressure();
        double const indirect = (physics.Brake != nullptr && physics.MaxBP > 0.0)
                                    ? physics.Brake->IndirectBrakePressure() / physics.MaxBP
                                    : 0.0;
        // The stronger of the two brake demands, which the next line limits to the share of
        // pressure the independent brake really has.
        double const demand = std::max(indirect, physics.LocalBrakeDemand);
        double const level = std::min(demand, std::max(0.0, control) / largest);
        if (LastEpPress != -1.f)
        {
            for (auto* sound : {&brakes.ep_inc, &brakes.ep_dec})
            {
                if (!sound->is_playing())
                {
                    sound->stop();
                }
            }
            EpIncTimer = static_cast<float>(EpIncTimer + dt);
            EpDecTimer = static_cast<float>(EpDecTimer + dt);
            double const steps = std::floor(50.0 * level) - std::floor(50.0 * std::max(0.f, LastEpPress) / largest);
            // The timers space the sounds out: more than 0.05 s between increases and more than
            // 0.3 s between decreases.
            if (steps >= 1.0 && EpIncTimer > 0.05f)
            {
                brakes.ep_inc.pitch(pitch_or_selector(brakes.ep_inc, std::floor(50.0 * level) * 0.01)).play(once);
                EpIncTimer = 0.f;
            }
            else if (steps < 0.0 && EpDecTimer > 0.3f)
            {
                brakes.ep_dec.pitch(pitch_or_selector(brakes.ep_dec, -steps * 0.01)).play(once);
                EpDecTimer = 0.f;
            }
        }
        // The reference moves on only while a timer stands at 0, as it does right after a sound.
        // Until then changes add up against the old value, so a slow change is heard once it
        // amounts to a step.
        if (EpIncTimer == 0.f || EpDecTimer == 0.f)
        {
            LastEpPress = static_cast<float>(std::min(largest * physics.LocalBrakeDemand, control));
        }
    }

    // the emergency valve
    if (double const flow = physics.EmergencyValveFlow; flow > 0.025)
    {
        // The first flow is taken whole, so the sound starts at once. After that a tenth of the
        // new value is blended in: 0.5 with a flow of 1 becomes 0.55.
        EmergencyFlowSmoothed = EmergencyFlowSmoothed == 0.0 ? flow : 0.9 * EmergencyFlowSmoothed + 0.1 * flow;
        auto& emergency = brakes.emergency;
        // Pipe pressure adds up to 0.5: a smoothed flow of 0.3 at pressure 4 gives 0.3 + 0.4 =
        // 0.7.
        double const level = std::clamp(std::clamp(EmergencyFlowSmoothed, 0.0, 1.0) +
                                            std::min(0.5, std::max(0.0, 0.1 * physics.PipePress)),
                                        0.0, 1.0);
        play(emergency, base_pitch(emergency), level * emergency.amplitude_factor + emergency.amplitude_offset,
             looping);
    }
    else if (flow < 0.015)
    {
        // Between 0.015 and 0.025 neither branch runs, so a flow hovering around the threshold
        // does not switch the sound on and off.
        EmergencyFlowSmoothed = 0.0;
        brakes.emergency.stop();
    }

    // the release of the cylinder
    if (LastBrakePress != -1.f && dt > 0.0)
    {
        // Positive while the cylinder empties. It takes a twentieth of the present rate on each
        // call, and the test of dt above keeps the division defined.
        ReleaseRate = static_cast<float>(0.05 * (LastBrakePress - physics.BrakePress) / dt + 0.95 * ReleaseRate);
    }
    // Stored after both the cylinder steps and the release rate have used the old value; any
    // earlier and both would find no change.
    LastBrakePress = static_cast<float>(physics.BrakePress);
    auto& release = brakes.release;
    if (ReleaseRate > 0.05f && cylinder > 0.05)
    {
        // The fuller the cylinder, the louder the release: the weight runs from 0.25 when nearly
        // empty to 1 at full pressure.
        release.gain(static_cast<float>(ReleaseRate * release.amplitude_factor * (0.75 * cylinder + 0.25)))
            .play(looping);
    }
    else
    {
        // Fades by 0.5 per second rather than stopping dead, so a gain of 1 takes about 1.9 s to
        // fall under 0.05.
        release.gain(static_cast<float>(std::max(0.0, release.get_gain() - 0.5 * dt)));
        if (release.get_gain() < 0.05f)
        {
            release.stop();
        }
    }

    if (physics.Brake != nullptr && physics.Brake->ReleaserFlag())
    {
        // Full gain is reached at a cylinder pressure of 0.8, as 1.25 times 0.8 is 1.
        brakes.releaser.gain(static_cast<float>(std::clamp(1.25 * physics.BrakePress, 0.0, 1.0))).play(looping);
    }
    else
    {
        brakes.releaser.stop();
    }

    // slipping wheels and sand
    if (!physics.WheelSlip)
    {
        gear.slipping.stop();
    }
    else if (physics.BlockForce > 100.0 && speed > 1.0)
    {
        auto& slipping = gear.slipping;
        slipping.gain(static_cast<float>(slipping.amplitude_factor * speed / physics.Vmax + slipping.amplitude_offset))
            .play(looping);
    }
    loop_while(gear.sand, physics.Sanding);

    // the brake blocks: their noise, then their squeal
    double blocks = 0.0;
    if (physics.BlockForce > 10.0 && speed > 0.05)
    {
        // Counts at least one block per axle, and the line below at least one axle, so the divisor
        // cannot be zero.
        int const per_axle = physics.NBpA >= 2 ? physics.NBpA : 1;
        double const full = physics.BrakeForce(1.0, speed) / (std::max(1, physics.NAxles) * per_axle);
        // How hard a block is pressed, as a share of the full brake force at this speed. It stays
        // 0 when the brakes are off, and the squeal and the bogies further down use it too.
        blocks = std::clamp(physics.BlockForce / std::max(1.0, full), 0.0, 1.0);
        double const t = speed / (physics.Vmax + 1.0);
        auto& noise = brakes.block_noise;
        // Louder with both speed and force: with full force the root gives about 0.63 near
        // standstill and 1 close to Vmax.
        play(noise, noise.frequency_factor * speed + noise.frequency_offset,
             std::sqrt(((1.0 - t) * 0.4 + t) * blocks) * noise.amplitude_factor + noise.amplitude_offset, looping);
    }
    else
    {
        brakes.block_noise.stop();
    }

    int const valve_sounds = physics.Brake != nullptr ? physics.Brake->TakeSoundFlags() : 0;
    if (BrakeAccelerator && (valve_sounds & 1) != 0)
    {
        brakes.accelerator.play(exclusive);
    }

    auto& squeal = brakes.squeal;
    if (speed > 2.5)
    {
        // The bracket equals twice the share less 1, so it is negative below half force: with
        // factor 1 and offset 0, a share of 0.75 gives 0.5 and one of 0.5 gives nothing.
        double const gain = (blocks - (1.0 - blocks)) * squeal.amplitude_factor + squeal.amplitude_offset;
        if (gain > 0.075)
        {
            play(squeal, pitch_or_selector(squeal, speed * 0.01), gain, looping);
        }
    }
    else
    {
        // Loses a part of what is left, a quarter with dt 0.1. The lower bound catches a dt above
        // 0.4 s, which would turn the gain negative.
        squeal.gain(static_cast<float>(std::max(0.0, squeal.get_gain() - 2.5 * squeal.get_gain() * dt)));
    }
    if (squeal.get_gain() < 0.05f)
    {
        squeal.stop();
    }

    // the spring brake
    if (bool const applied = physics.SpringBrake.IsActive; applied != SpringBrakeState)
    {
        // Remembered at once, so the pair of sounds below reacts to the change and not to the
        // lasting state.
        SpringBrakeState = applied;
        (applied ? brakes.spring_brake_on : brakes.spring_brake_off).play(exclusive);
        (applied ? brakes.spring_brake_off : brakes.spring_brake_on).stop();
    }

    // loading and unloading
    if (physics.LoadChangeState == 1)
    {
        LoadSounds.loading.play(exclusive);
    }
    else
    {
        LoadSounds.loading.stop();
    }
    if (physics.LoadChangeState == 2)
    {
        LoadSounds.unloading.play(exclusive);
    }
    else
    {
        LoadSounds.unloading.stop();
    }

    // the departure signal
    if (physics.DoorClosureWarning)
    {
        for (auto& signal : DepartureSignals)
        {
            // Stops as well when the supply fails, even if the signal is still asked for.
            loop_while(signal, physics.DepartureSignal && supply);
        }
    }

    // announcements, one after another
    if (supply)
    {
        // The next announcement waits until the player has fallen silent, so they follow in the
        // order they were queued, one per update at most.
        if (!AnnouncementQueue.empty() && !AnnouncementPlayer.is_playing())
        {
            auto const& next = AnnouncementQueue.front();
            AnnouncementPlayer.copy_sounds(next);
            AnnouncementPlayer.owner(this);
            AnnouncementPlayer.range(static_cast<float>(-(physics.L * 0.5)));
            // The announcement's own soundproofing is handed over only where the player has none
            // yet.
            if (next.soundproofing() && !AnnouncementPlayer.soundproofing())
            {
                AnnouncementPlayer.soundproofing(*next.soundproofing());
            }
            AnnouncementPlayer.play(once);
            // Removed last, because next refers to the front entry and would dangle after this.
            AnnouncementQueue.pop_front();
        }
    }
    else
    {
        AnnouncementPlayer.stop();
        // Without supply the waiting announcements are dropped too, so none of them resumes when
        // it returns.
        AnnouncementQueue.clear();
    }

    // the doors and their steps
    for (int side = 0; side < 2; ++side)
    {
        auto const& door = physics.Doors[side];
        for (auto& record : DoorSounds)
        {
            if (record.side != side)
            {
                continue;
            }
            // The leaf waits for the step to finish unfolding, unless PlatformOpenMethod is 2.
            // Past half open the sound is not asked for again.
            if (door.IsOpening && (!door.StepUnfolding || physics.PlatformOpenMethod == 2) && door.Position < 0.5f)
            {
                record.open.play(exclusive);
                record.close.stop();
            }
            // The position test ends the requests once the door is shut, even if it still counts
            // as closing.
            if (door.IsClosing && door.Position > 0.f)
            {
                record.close.play(exclusive);
                record.open.stop();
            }
            if (door.StepUnfolding)
            {
                record.step_open.play(exclusive);
                record.step_close.stop();
            }
            if (door.StepFolding && door.StepPosition < 1.f)
            {
                record.step_close.play(exclusive);
                record.step_open.stop();
            }
        }
    }
    // Plays on a change of the lock only, and for the doors of both sides.
    if (physics.DoorLockActive != DoorLockState)
    {
        DoorLockState = physics.DoorLockActive;
        for (auto& record : DoorSounds)
        {
            (DoorLockState ? record.lock : record.unlock).play(exclusive);
        }
    }

    // the horns, with the warning of a pulled alarm chain
    int horns = physics.WarningSignal;
    if (speed > 0.5 && physics.AlarmChainFlag)
    {
        // Adds the alarm's bits to those of the driver, so both can sound together.
        horns |= physics.EmergencyBrakeWarningSignal;
    }
    for (std::size_t i = 0; i < Horns.size(); ++i)
    {
        // Bit i belongs to horn i: a value of 5 sounds horns 0 and 2 and stops the others.
        loop_while(Horns[i], (horns & (1 << i)) != 0);
    }

    // the bogies, heard unless the user rides the train
    auto& bogies = gear.bogie_noise;
    auto const driven_hook = vehicle_cab_hooks::installed().driven_vehicle;
    auto const* driven = driven_hook != nullptr ? driven_hook() : nullptr;
    // Two vehicles count as the same train when they share a ControllingDriver. The null tests
    // come before driven is read, and an outside view lets the user's own train be heard as well.
    bool const heard = freefly || ControllingDriver == nullptr || driven == nullptr ||
                       ControllingDriver != driven->ControllingDriver || sound_view().outside_view;
    if (speed > 0.5 && !bogies.empty() && heard)
    {
        auto const noise = factors_of(bogies);
        double const quality = std::clamp((CurrentTrack != nullptr ? CurrentTrack->quality : 20) / 20.0, 0.0, 1.0);
        // Pressed blocks add up to an eighth. Track quality scales from 0.8 at 0 to 1.2 at 20, the
        // value also taken when there is no track.
        double gain = (noise.af * speed + noise.ao) * (blocks > 0.0 ? 0.125 * blocks + 1.0 : 1.0) *
                      ((1.0 - quality) * 0.8 + quality * 1.2);
        if (!noise.combined)
        {
            // A single recording fades in up to a speed of 40, being half as strong at 20; a pitch
            // set does without this.
            gain *= std::clamp(speed / 40.0, 0.0, 1.0);
        }
        if (CurrentTrack != nullptr && CurrentTrack->environment == environment_tunnel)
        {
            gain *= 1.3;
        }
        if (CurrentTrack != nullptr && CurrentTrack->environment == environment_bridge)
        {
            gain *= 1.5;
        }
        // Stretches the selector of a pitch set by the vehicle's top speed: a Vmax of 120
        // multiplies it by 1.2.
        double const scale = noise.combined ? physics.Vmax * 0.01 : 1.0;
        for (auto& sound : bogies)
        {
            if (gain > 0.05)
            {
                play(sound, sound.frequency_factor * speed * scale + sound.frequency_offset, gain, looping);
            }
            else
            {
                sound.stop();
            }
        }
    }
    else
    {
        stop_all(bogies, freefly);
    }

    // a flat on the wheels
    if ((physics.Category & 1) != 0)
    {
        auto& flat = gear.wheel_flat;
        if (speed > 1.0 && physics.WheelFlat > 5.0)
        {
            // The mean of flat size, speed share and a constant 1: a flat of 30 at half of Vmax
            // gives (0.5 + 0.5 + 1) / 3, about 0.67.
            double const level = (std::clamp(physics.WheelFlat / 60.0, 0.0, 1.0) + speed / physics.Vmax + 1.0) / 3.0;
            play(flat, flat.frequency_factor * std::abs(physics.WheelRotation) + flat.frequency_offset,
                 level * flat.amplitude_factor + flat.amplitude_offset, looping);
        }
        else
        {
            flat.stop();
        }
    }

    // the flanges squealing in a curve
    double const radius = physics.TrackShape.Radius;
    double squeal_level = 0.0;
    // The squared test passes over radii between -1 and 1, 0 among them, and holds for curves to
    // either side.
    if (speed > 5.0 && radius * radius > 1.0 && std::abs(radius) < 15000.0)
    {
        // A switch with a radius under 1500 raises the level a hundredfold, so a slight sideways
        // acceleration is enough to be heard there.
        double const sharp =
            (CurrentTrack != nullptr && CurrentTrack->type == track_switch && std::abs(radius) < 1500.0) ? 100.0 : 1.0;
        double const c = std::clamp(speed / 40.0, 0.0, 1.0);
        // Sideways acceleration weighted by speed, at half near standstill and in full from 40 on.
        squeal_level = std::abs(physics.LateralAcceleration) * ((1.0 - c) * 0.5 + c) * sharp;
    }
    if (squeal_level > 0.05)
    {
        play(gear.curve, pitch_or_selector(gear.curve, speed * 0.01), 2.5 * squeal_level, looping);
    }
    else
    {
        gear.curve.stop();
    }

    // the jolt of a train that starts: pulled forward, or backward
    double const velocity = physics.Velocity;
    // The acceleration has to point the way the vehicle moves, so braking does not set it off.
    // StartJoltDone holds it to one jolt until the vehicle stands or runs evenly again.
    if (!StartJoltDone && ((velocity > 0.0 && acceleration > 0.1) || (velocity <= 0.0 && acceleration < -0.1)) &&
        speed > 1.0 && speed < 15.0)
    {
        gear.start_jolt.play(exclusive);
        StartJoltDone = true;
    }

    int const flags = physics.SoundFlags;
    if ((flags & 64) != 0)
    {
        aux.pneumatic_relay.gain((flags & 1) != 0 ? 1.f : 0.8f).play(once);
    }
    if ((flags & 65536) != 0)
    {
        for (auto& record : DoorSounds)
        {
            record.permit.play(exclusive);
        }
    }

    // the couplers: buffers and couplings struck, links made or removed
    for (int end = 0; end < 2; ++end)
    {
        // A reference into the physics, so that setting it to 0 at the end of the loop consumes
        // the events there.
        int& word = physics.Couplers[end].SoundFlags;
        if (word == 0)
        {
            continue;
        }
        auto& sounds = CouplerSounds[end];
        // Takes the loud variant when bit 1 is set and the vehicle has such a sound, and falls
        // back to the plain one otherwise.
        auto const loud_or_plain = [&](coupler_sound Plain, coupler_sound Loud) -> sound_source&
        { return ((word & 1) != 0 && !sounds[Loud].empty()) ? sounds[Loud] : sounds[Plain]; };
        if ((word & 4) != 0)
        {
            loud_or_plain(buffer_clamp, buffer_clamp_loud).gain(1.f).play(exclusive);
        }
        if ((word & 2) != 0)
        {
            loud_or_plain(coupler_stretch, coupler_stretch_loud).gain(1.f).play(exclusive);
        }
        // Bit 128 turns the link bits into removals. One word therefore tells of links made or
        // links removed, not both.
        std::size_t const links = (word & 128) == 0 ? coupler_attach : coupler_detach;
        for (std::size_t link = 0; link < 6; ++link)
        {
            // The six links use the bits 256 to 8192, just below the adapter's 16384 and 32768.
            if ((word & (256 << link)) != 0)
            {
                sounds[links + link].play(once);
            }
        }
        if ((word & 16384) != 0)
        {
            sounds[coupler_adapter_attach].play(once);
        }
        if ((word & 32768) != 0)
        {
            sounds[coupler_adapter_remove].play(once);
        }
        word = 0;
    }
    // Cleared after the last reader: the relays in UpdateEngineSounds and the pneumatic relay and
    // door permit above use this word.
    physics.SoundFlags = 0;

    if (physics.IncidentFlag)
    {
        if ((physics.DamageFlags & damage_derailed) != 0)
        {
            gear.derail.play(exclusive);
        }
        // Reset for other incidents too, though a derailment is the one with a sound here.
        physics.IncidentFlag = false;
    }
}
