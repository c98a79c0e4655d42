/*
 * Runs the alerter of a vehicle in quarter-second steps and checks when its lamp, its buzzer and
 * the emergency braking come, and what ends them. Most cases start from a rig with an armed
 * alerter: they set switches and timers on the vehicle's security system, advance it through the
 * vehicle's update, then read the state back. The first case uses a train with a brake pipe, to
 * follow the alarm to the air it vents. The last one reads the settings from text and from a
 * definition file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/globals.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/air_train.h"
#include "tests/support/step_loop.h"

namespace
{

// A quarter second adds up exactly.
constexpr double dt = 0.25;

// A vehicle with the alerter, its cab taken and supplied, running at 50 km/h
// with AwareMinSpeed 10.
struct alerter_rig
{
    TVehicleParameters v{0.0, "loco", "v", 1};
    // Bound to the system inside this rig's own v, so v has to be declared first, and a copied rig
    // would still refer to the first one's system.
    TVigilanceSystem& s = v.SecuritySystem;

    explicit alerter_rig(bool CabSignal = false)
    {
        s.AwareSystemActive = true;
        s.AwareSystemCabSignal = CabSignal;
        s.AwareMinSpeed = 10.0;
        v.Power24vIsAvailable = true;
        v.Speed = 50.0;
        v.ActivateCab(false);
    }
    void step() { v.UpdateSecuritySystem(dt); }
    void run(double Seconds)
    {
        run_steps(dt, Seconds, [this] { step(); });
    }
};

TEST(Vigilance, AlerterLampThenBuzzerThenEmergencyBrakingAndThePipeIsVented)
{
    auto train = make_air_train(0);
    auto& loco = train.front();
    auto& s = loco.SecuritySystem;
    s.AwareSystemActive = true;
    s.AwareMinSpeed = 10.0;
    loco.CabOccupied = 1;
    loco.ActivateCab(true);
    loco.Power24vIsAvailable = true;
    loco.Speed = 50.0;
    auto const step = [&loco] { loco.UpdateSecuritySystem(dt); };

    // After 120 steps the timer stands at exactly 30 s and the lamp is still dark; step 121, at
    // 30.25 s, lights it.
    EXPECT_DOUBLE_EQ(run_steps_until(dt, 60.0, step, [&s] { return s.AlerterLampOn(); }), 30.25);
    EXPECT_FALSE(s.AlarmSoundOn());
    EXPECT_TRUE(s.WarningActive());
    EXPECT_DOUBLE_EQ(run_steps_until(dt, 60.0, step, [&s] { return s.AlarmSoundOn(); }), 5.0);
    // The pipe is updated while the buzzer already sounds, to show that the buzzer alone opens no
    // emergency valve; the braking falls due 5 s later.
    loco.UpdateBrakePipe(0.01);
    EXPECT_DOUBLE_EQ(loco.EmergencyValveFlow, 0.0) << "not yet due";
    EXPECT_DOUBLE_EQ(run_steps_until(dt, 60.0, step, [&s] { return s.EmergencyBrakeDue(); }), 5.0);
    loco.UpdateBrakePipe(0.01);
    EXPECT_GT(loco.EmergencyValveFlow, 0.0);

    // acknowledging ends it all and starts the period again
    s.AcknowledgePress();
    s.AcknowledgeRelease();
    EXPECT_FALSE(s.EmergencyBrakeDue());
    EXPECT_FALSE(s.AlerterLampOn());
    EXPECT_FALSE(s.WarningActive());
    // A full 30.25 s again shows that the timer went back to zero; anything left on it would light
    // the lamp sooner.
    EXPECT_DOUBLE_EQ(run_steps_until(dt, 60.0, step, [&s] { return s.AlerterLampOn(); }), 30.25);
    loco.SecurityAcknowledge();
    EXPECT_FALSE(s.AlerterLampOn());
    EXPECT_DOUBLE_EQ(s.AlarmTimer, 0.0);
}

TEST(Vigilance, HoldingTheButtonTooLongStartsTheAlarmUntilItIsLetGo)
{
    alerter_rig r;
    r.s.AcknowledgePress();
    // Six steps, 1.5 s, are still an allowed hold; the seventh, at 1.75 s, lights the lamp long
    // before the 30 s period ends.
    EXPECT_DOUBLE_EQ(run_steps_until(
                         dt, 10.0, [&r] { r.step(); }, [&r] { return r.s.AlerterLampOn(); }),
                     1.75);
    EXPECT_TRUE(r.s.WarningActive());
    r.run(10.0);
    EXPECT_TRUE(r.s.AlarmSoundOn());
    r.s.AcknowledgeRelease();
    EXPECT_FALSE(r.s.AlerterLampOn());
    EXPECT_FALSE(r.s.WarningActive());
    EXPECT_DOUBLE_EQ(r.s.HoldTimer, 0.0);
    // a short press leaves a running alarm timer alone
    r.s.AlarmTimer = 1.0;
    // The press lasts a single step, under the hold limit, so the timer must come out at exactly
    // 1.0, neither cleared by the release nor advanced by the step.
    r.s.AcknowledgePress();
    r.step();
    r.s.AcknowledgeRelease();
    EXPECT_DOUBLE_EQ(r.s.AlarmTimer, 1.0);
}

TEST(Vigilance, CabSignalAlarmAndItsSeparateButton)
{
    alerter_rig r(true);
    r.step();
    // the first powered step raises the cab-signal alarm, its buzzer at once
    EXPECT_TRUE(r.s.CabSignalLampOn());
    EXPECT_TRUE(r.s.CabSignalSoundOn());
    EXPECT_TRUE(r.s.AlarmSoundOn());
    r.s.AcknowledgePress();
    r.s.AcknowledgeRelease();
    EXPECT_FALSE(r.s.CabSignalLampOn()) << "one button for both";

    alerter_rig separate(true);
    separate.s.SeparateAcknowledge = true;
    EXPECT_TRUE(separate.s.SeparateAcknowledgeFitted());
    separate.step();
    EXPECT_TRUE(separate.s.CabSignalSoundOn());
    EXPECT_FALSE(separate.s.AlarmSoundOn()) << "the alerter buzzer keeps quiet for a cab signal";
    separate.s.AcknowledgePress();
    separate.s.AcknowledgeRelease();
    EXPECT_TRUE(separate.s.CabSignalLampOn()) << "the alerter button does not answer it";
    separate.s.CabSignalAcknowledge();
    EXPECT_FALSE(separate.s.CabSignalLampOn());
    EXPECT_FALSE(separate.s.WarningActive());
}

TEST(Vigilance, MagnetHoldsTheCabSignalAlarmWhileThePressStillResetsTheAlerter)
{
    alerter_rig r(true);
    // Twenty seconds stay under the 30 s period, so the alerter timer is running but only the cab
    // signal has raised an alarm.
    r.run(20.0);
    r.s.SetMagnetSignal(true);
    EXPECT_GT(r.s.AlerterTimer, 0.0);
    r.s.AcknowledgePress();
    EXPECT_DOUBLE_EQ(r.s.AlerterTimer, 0.0);
    r.s.AcknowledgeRelease();
    r.s.CabSignalAcknowledge();
    r.v.SecurityAcknowledge();
    EXPECT_TRUE(r.s.CabSignalAlarm);
    EXPECT_TRUE(r.s.CabSignalLampOn());
    r.s.SetMagnetSignal(false);
    r.s.CabSignalAcknowledge();
    EXPECT_FALSE(r.s.CabSignalAlarm);
}

TEST(Vigilance, BelowTheLeastSpeedTheTimersStand)
{
    for (bool sifa : {false, true})
    {
        alerter_rig r;
        r.s.AwareSystemSifa = sifa;
        // Exactly the least speed still counts as too slow; the 10.5 set further down lets the
        // alerter timer run.
        r.v.Speed = 10.0;
        // The button stays down for the whole pass, so the hold timer could run even at this
        // speed: it does without Sifa and stands with it.
        r.s.AcknowledgePress();
        r.run(50.0);
        EXPECT_DOUBLE_EQ(r.s.AlerterTimer, 0.0) << sifa;
        EXPECT_EQ(r.s.HoldTimer > 0.0, !sifa) << sifa;
        EXPECT_EQ(r.s.AlerterLampOn(), !sifa) << "held too long, at any speed without Sifa";
        r.v.Speed = 10.5;
        r.step();
        EXPECT_DOUBLE_EQ(r.s.AlerterTimer, 0.25) << sifa;
    }
}

TEST(Vigilance, ArmedWithoutSupplyBrakesAtOnceAndDebugModeHoldsTheTimers)
{
    alerter_rig r;
    // The lamp comes at 30.25 s and the buzzer at 35.25 s, so 36 s is past both yet short of the
    // braking at 40.25 s; what falls due in the next step comes from the lost supply.
    r.run(36.0);
    EXPECT_TRUE(r.s.AlarmSoundOn());
    r.v.Power24vIsAvailable = false;
    r.step();
    EXPECT_TRUE(r.s.EmergencyBrakeDue());
    EXPECT_DOUBLE_EQ(r.s.AlarmTimer, 0.0);
    EXPECT_FALSE(r.s.AlarmSoundOn()) << "no supply, no buzzer";
    EXPECT_FALSE(r.s.AlerterLampOn());
    // Either supply will do: 110 V alone ends the braking, with 24 V still off.
    r.v.Power110vIsAvailable = true;
    r.step();
    EXPECT_FALSE(r.s.EmergencyBrakeDue());
    // disarmed with the cab, nothing is due without supply
    r.v.DeactivateCab(false);
    r.v.Power110vIsAvailable = false;
    r.step();
    EXPECT_FALSE(r.s.EmergencyBrakeDue());

    bool const was = debugmode;
    // The flag is global, so it is put back before the results are checked. The 60 s run would
    // pass the braking at 40.25 s if the timers counted.
    debugmode = true;
    alerter_rig debug;
    debug.run(60.0);
    debugmode = was;
    EXPECT_DOUBLE_EQ(debug.s.AlerterTimer, 0.0);
    EXPECT_DOUBLE_EQ(debug.s.AlarmTimer, 0.0);
    EXPECT_FALSE(debug.s.EmergencyBrakeDue());
}

TEST(Vigilance, SecurityLineReadsTheKeysAndTakesATenthOfVmaxUnlessGiven)
{
    TVigilanceSystem s;
    s.ReadDefinition("Security: AwareSystem=Active,CabSignal,Sifa AwareDelay=60 SoundSignalDelay=3 "
                     "EmergencyBrakeDelay=4 MaxHoldTime=2 RadioStop=Yes MagnetLocation=12.5 CabDependent=Yes",
                     120.0);
    EXPECT_TRUE(s.AwareSystemActive && s.AwareSystemCabSignal && s.AwareSystemSifa);
    EXPECT_FALSE(s.SeparateAcknowledge);
    // The line has no AwareMinSpeed key, so the value is a tenth of the 120 passed in; the second
    // definition gives 3 and keeps it.
    EXPECT_DOUBLE_EQ(s.AwareMinSpeed, 12.0);
    EXPECT_DOUBLE_EQ(s.AwareDelay, 60.0);
    EXPECT_DOUBLE_EQ(s.SoundSignalDelay, 3.0);
    EXPECT_DOUBLE_EQ(s.EmergencyBrakeDelay, 4.0);
    EXPECT_DOUBLE_EQ(s.MaxHoldTime, 2.0);
    EXPECT_TRUE(s.RadioStopEnabled());
    EXPECT_DOUBLE_EQ(s.MagnetLocation, 12.5);
    EXPECT_TRUE(s.CabDependent);

    TVigilanceSystem given;
    given.ReadDefinition("Security: AwareSystem=SeparateAcknowledge AwareMinSpeed=3", 120.0);
    EXPECT_DOUBLE_EQ(given.AwareMinSpeed, 3.0);
    EXPECT_TRUE(given.SeparateAcknowledge);
    EXPECT_FALSE(given.AwareSystemActive);
    EXPECT_DOUBLE_EQ(given.AwareDelay, 30.0) << "missing keys keep their values";

    // through the definition reader, with the vehicle's Vmax of 120 km/h
    TVehicleParameters v(0.0, "t1", "v", 1);
    ASSERT_TRUE(v.ReadFizDefinition(std::string(KQ29_TEST_DATA_DIR) + "/"));
    EXPECT_TRUE(v.SecuritySystem.AwareSystemActive);
    EXPECT_DOUBLE_EQ(v.SecuritySystem.AwareDelay, 60.0);
    EXPECT_DOUBLE_EQ(v.SecuritySystem.AwareMinSpeed, 12.0);
    EXPECT_EQ(v.EmergencyBrakeWarningSignal, 2);
}

} // namespace
