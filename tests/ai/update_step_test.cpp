/*
 * Puts TAIDriver into prepared situations and checks what it does by itself and what it advises a
 * human to do. Tests read vehicles through the fixture, set the state of driver and physics by
 * hand, then call Update(), a single procedure such as UncoupleStep() or ConnectStep(), or the
 * vehicle simulation. Update() acts only while simulation::is_ready is true, so the fixture holds
 * it on for the length of a test. AIControl chooses between acting and advising. The outcome is
 * read from driver and vehicle fields, the hint list and the log.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "core/globals.h"
#include "physics/vehicle_parameters.h"
#include "tests/ai/ai_fixture.h"
#include "tests/support/air_train.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "vehicle/driver_hooks.h"

namespace
{

class UpdateStep : public AiScenery
{
protected:
    UpdateStep()
    {
        std::string wagon;
        for (auto const& line : wagon_definition())
        {
            wagon += line + "\n";
        }
        write_file("dynamic/test/wagon.fiz", wagon);
        // the locomotive with screw couplers, to couple to the wagons
        write_file("dynamic/test/screw.fiz",
                   read_file("dynamic/test/series.fiz") + "BuffCoupl. CType=Screw AllowedFlag=39\n");
    }

    // One decision step: the timer is due.
    static void decide(TAIDriver& Driver)
    {
        // Filling the timer up makes the decision due at once, and a time step of 0 lets it happen
        // without time passing.
        Driver.DecisionTimer = Driver.DecisionInterval;
        Driver.Update(0.0);
    }

    static std::vector<std::int32_t> codes_of(TAIDriver const& Driver)
    {
        std::vector<std::int32_t> codes;
        for (auto const& hint : Driver.HintList())
        {
            codes.push_back(hint.code);
        }
        return codes;
    }

    static bool has_hint(TAIDriver const& Driver, std::int32_t Code)
    {
        auto const codes = codes_of(Driver);
        return std::find(codes.begin(), codes.end(), Code) != codes.end();
    }

    saved_value<bool> m_ready{simulation::is_ready, true};
};

TEST_F(UpdateStep, TheScanRangeFollowsTheBrakingDistance)
{
    read(vehicle("rail", "series", "1", -50.0) + vehicle("car", "car", "1", -300.0));
    struct range_case
    {
        char const* vehicle;
        double speed;
        double mass;
        double braking;
        double range;
    };
    // Braking from v km/h takes v * v / (2 * 3.6 * 3.6 * a) metres, and 2 * 3.6 * 3.6 is 25.92. At
    // 0.2 m/s2 a speed of 100 needs 1929 m, and the scan goes 400 m further. A standing train is
    // reckoned at 2 km/h, which gives 0.77 m, and still scans 1500 m.
    double const at_100 = 100.0 * 100.0 / 25.92 / 0.2;
    // The car does not follow the rail figure, which would be 482 m at 50 km/h: it gets 135 m, and
    // 270 m at 2000 t, with the range at 750 m both times.
    for (auto const& c : {
             range_case{"rail", 0.0, 80000.0, 2.0 * 2.0 / 25.92 / 0.2, 1500.0},
             range_case{"rail", 100.0, 80000.0, at_100, at_100 + 400.0},
             range_case{"car", 50.0, 1500.0, 135.0, 750.0},
             // heavier than 1000 t the product doubles; a road vehicle keeps it
             range_case{"car", 50.0, 2.0e6, 270.0, 750.0},
         })
    {
        SCOPED_TRACE(std::string(c.vehicle) + " at " + std::to_string(c.speed));
        auto& v = find(c.vehicle);
        auto& driver = *v.OwnDriver;
        v.Physics->Speed = c.speed;
        driver.ConsistMass = c.mass;
        decide(driver);
        EXPECT_NEAR(driver.BrakingDistance, c.braking, 1e-6);
        EXPECT_NEAR(driver.ScanRange, c.range, 1e-6);
    }
    EXPECT_NEAR(at_100, 1929.0, 1.0);
}

TEST_F(UpdateStep, TheGateTheDecisionCadenceAndTheLogCadence)
{
    saved_value<bool> const log{physicslog, true};
    read(vehicle("v", "series", "1", -50.0));
    auto& driver = *find("v").OwnDriver;

    // a driver not in charge, or before the scenario runs, does nothing
    driver.DriveFlags &= ~drive_flag::in_charge;
    driver.Update(1.0);
    EXPECT_EQ(driver.LogTime, 0.0);
    driver.DriveFlags |= drive_flag::in_charge;
    {
        saved_value<bool> const loading{simulation::is_ready, false};
        driver.Update(1.0);
        EXPECT_EQ(driver.LogTime, 0.0);
    }

    // decisions every interval, but at least every 2 s
    driver.DecisionInterval = 5.0;
    driver.DecisionTimer = 0.0;
    // The interval of 5 s is cut to 2 s: 1.9 is not yet due, and 0.2 more makes 2.1, which
    // triggers the decision and leaves 0.1 in the timer, so the excess is not lost.
    driver.Update(1.9);
    EXPECT_NEAR(driver.DecisionTimer, 1.9, 1e-9);
    driver.Update(0.2);
    EXPECT_NEAR(driver.DecisionTimer, 0.1, 1e-9);

    // one log row each 0.05 s, at most one an update
    auto const rows = [&]
    {
        // Rows may still sit in the stream's buffer, so they are flushed before a second stream
        // reads the file. One line is the heading and is taken off the count.
        driver.PhysicsLog.flush();
        std::ifstream file("physicslog/" + driver.VehicleName + ".dat");
        std::string line;
        int count = 0;
        while (std::getline(file, line))
        {
            ++count;
        }
        return count - 1;
    };
    driver.LogTimer = 0.0;
    int const before = rows();
    for (int i = 0; i < 10; ++i)
    {
        // A row can fall only on an update: 0.03 s is too soon, 0.06 s is enough, and ten steps
        // come to five rows.
        driver.Update(0.03);
    }
    EXPECT_EQ(rows() - before, 5); // 0.3 s
    driver.Update(0.5);
    EXPECT_EQ(rows() - before, 6);
}

TEST_F(UpdateStep, TheAlerterIsAcknowledgedByTheAIAndAHumanIsAdvised)
{
    read(vehicle("human", "series", "1", -50.0) + vehicle("ai", "series", "1", -300.0));
    for (auto const* name : {"human", "ai"})
    {
        SCOPED_TRACE(name);
        auto& v = find(name);
        auto& driver = *v.OwnDriver;
        driver.AIControl = std::string(name) == "ai";
        auto& alerter = v.Physics->SecuritySystem;
        // A state in which the lamp is lit: the alerter is powered and armed, and its timer has
        // run 10 s over the delay. CheckVigilance() is called directly, so no other part of the
        // decision step can put the lamp out or add hints.
        alerter.Powered = true;
        alerter.Armed = true;
        alerter.AwareSystemActive = true;
        alerter.AlarmTimer = 1.0;
        alerter.AlerterTimer = 40.0; // past the delay of 30 s
        driver.CheckVigilance(0.5);
        if (driver.AIControl)
        {
            EXPECT_FALSE(alerter.AlerterLampOn());
            EXPECT_FALSE(has_hint(driver, 79));
        }
        else
        {
            EXPECT_TRUE(has_hint(driver, 79));
            EXPECT_EQ(driver.HintList().back().text, "Acknowledge alerter");
            EXPECT_TRUE(alerter.AlerterLampOn());
        }
    }
}

TEST_F(UpdateStep, DisconnectPartsTheEngineFromTheFirstWagon)
{
    read(vehicle("loco", "series", "1", -50.0) + vehicle("w1", "wagon", "1", -66.0) +
         vehicle("w2", "wagon", "1", -81.0) + vehicle("alone", "series", "1", -400.0));
    auto& loco = find("loco");
    auto& w1 = find("w1");
    auto& w2 = find("w2");
    w1.CoupleTo(&loco, 3);
    w2.CoupleTo(&w1, 3);
    auto& driver = *loco.OwnDriver;
    ASSERT_TRUE(loco.IsCoupledWith(&w2, -1));
    driver.FirstVehicle = &loco;
    driver.LastVehicle = &w2;
    driver.AIControl = true;
    // With 0 the cut comes right behind the locomotive, and w1 and w2 stay together.
    driver.UncoupleCount = 0;
    driver.Direction = 1;
    driver.DirectionOrder = 1;
    driver.DriveFlags |= 0x8; // the buffers are pressed

    log_lines lines;
    driver.UncoupleStep();
    EXPECT_FALSE(loco.IsCoupledWith(&w1, -1));
    EXPECT_TRUE(w1.IsCoupledWith(&w2, -1));
    // The same -2 follows below when there was nothing to part, so the log has to tell the two
    // outcomes apart.
    EXPECT_EQ(driver.UncoupleCount, -2);
    auto const written = lines.take();
    auto const logged = [&](std::string const& Text)
    { return std::find(written.begin(), written.end(), Text) != written.end(); };
    std::string const head = "Uncoupling [" + loco.Physics->Name + "]: ";
    EXPECT_TRUE(logged(head + "actuating and compressing buffers..."));
    EXPECT_TRUE(logged(head + "uncoupled"));

    // nothing to part
    auto& alone = *find("alone").OwnDriver;
    alone.FirstVehicle = &find("alone");
    alone.AIControl = true;
    alone.UncoupleCount = 0;
    alone.DriveFlags |= 0x8;
    log_lines again;
    alone.UncoupleStep();
    EXPECT_EQ(alone.UncoupleCount, -2);
    auto const nothing = again.take();
    EXPECT_NE(std::find(nothing.begin(), nothing.end(),
                        "Uncoupling [" + find("alone").Physics->Name + "]: didn't find anything to disconnect"),
              nothing.end());
}

TEST_F(UpdateStep, ConnectCouplesWithinTwoMetresAndAsksForAnAdapterFirst)
{
    read(vehicle("loco", "screw", "1", -50.0) + vehicle("w", "wagon", "1", -64.0));
    auto& loco = find("loco");
    auto& w = find("w");
    auto& driver = *loco.OwnDriver;
    driver.AIControl = true;
    driver.FirstVehicle = &loco;
    driver.CouplingFlagsWanted = 3;
    // Which coupler is in front depends on the way the locomotive faces; the same end must be used
    // for the target and for the checks below.
    int const end = loco.DirectionFlag == 1 ? 0 : 1;
    driver.CouplingTarget = std::make_pair(&loco, end);
    driver.DriveFlags |= 0x10;
    driver.ObstacleVehicle = &w;
    driver.ObstacleEnd = 1; // the wagon's end facing the locomotive's front
    double const gap = loco.Physics->GapTo(*w.Physics);
    ASSERT_LT(gap, 2.0);
    driver.ObstacleDistance = static_cast<float>(gap);

    // an automatic coupler on the other vehicle: the adapter first
    auto const kind = w.Physics->Couplers[1].CType;
    w.Physics->Couplers[1].CType = 5;
    driver.AIControl = false;
    driver.ConnectStep();
    EXPECT_TRUE(has_hint(driver, 81));
    EXPECT_EQ(loco.Physics->Couplers[end].CouplingFlags, 0);
    w.Physics->Couplers[1].CType = kind;
    driver.Hints.clear();

    driver.AIControl = true;
    driver.ConnectStep();
    EXPECT_EQ(loco.Physics->Couplers[end].CouplingFlags, 3);
    // the flags wanted are there: the order is done
    EXPECT_FALSE(driver.CouplingTarget.has_value());
    EXPECT_EQ(driver.DriveFlags & 0x10, 0);
    EXPECT_EQ(driver.CouplingFlagsWanted, 0);
}

TEST_F(UpdateStep, ReleaseEngineWaitsForTheTrainToStandThenShutsDown)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    auto& p = *v.Physics;
    driver.AIControl = true;
    driver.OrdersClear(); // what the vehicle's timetable queued
    driver.OrderNext(Release_engine);
    p.Speed = 10.0;
    // A moving train is not shut down: the call returns false and sets a short interval of 0.5 s
    // for the next try.
    EXPECT_FALSE(driver.ReleaseEngine());
    EXPECT_EQ(driver.DecisionInterval, 0.5);

    p.Speed = 0.0;
    bool done = driver.ReleaseEngine();
    EXPECT_EQ(driver.DecisionInterval, 2.0); // the shutdown takes its time
    // The call may finish at once or need more steps, and the test accepts both. If it is done
    // here, the loop below does not run, so the order queue has to be advanced by hand.
    if (done)
    {
        driver.JumpToNextOrder(false); // as the order's procedure does
    }
    // At most 200 rounds of 50 steps of 0.01 s, that is 100 s of simulated time. Each round takes
    // one decision, then lets the vehicle carry it out. The limit turns a shutdown that never ends
    // into a failed check instead of a hang.
    for (int i = 0; i < 200 && !done; ++i)
    {
        decide(driver);
        for (int step = 0; step < 50; ++step)
        {
            simulation::Vehicles.update(0.01, 1);
        }
        done = driver.EngineState == 4;
    }
    EXPECT_TRUE(done);
    EXPECT_FALSE(p.BatterySwitch);
    EXPECT_EQ(driver.CurrentOrder(), Wait_for_orders);
    EXPECT_EQ(driver::activity(driver), 4); // the vehicle hides its driver figure
}

TEST_F(UpdateStep, WheelSlipAndAPowerlessSectionAhead)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    auto& p = *v.Physics;
    driver.AIControl = false;
    driver.EngineReady = true;
    // nothing in the consist keeps the engine from being ready
    p.Mains = true;
    p.CompressorSpeed = 0.0;
    p.ConverterStart = start_disabled;
    // slipping while pulling and braking, with sand and an anti-slip brake to use
    p.WheelSlip = true;
    p.SandAmount = 100.0;
    p.ASB = 1;
    p.DrivingForce = 100000.0;
    p.BrakingForce = 20000.0;
    decide(driver);
    for (int code : {60, 84, 86, 92})
    {
        EXPECT_TRUE(has_hint(driver, code)) << code;
    }
    EXPECT_EQ(driver.SlipCount, 1);

    p.WheelSlip = false;
    // Cleared so that codes left from the slip cannot pass for those expected now. The train then
    // moves with the controller at 2 and both pantographs up, so there is something to switch off
    // and to lower.
    driver.Hints.clear();
    p.Speed = 30.0;
    p.MainCtrlPos = 2;
    p.Pantographs[0].IsUp = true;
    p.Pantographs[1].IsUp = true;
    driver.OverheadParam2 = 1.0;
    driver.ManagePantographs();
    for (int code : {49, 16, 18})
    {
        EXPECT_TRUE(has_hint(driver, code)) << code;
    }
}

TEST_F(UpdateStep, AnEngineStaysReadyOnlyWithItsCompressorAndConverterAtWork)
{
    // a compressor or converter that starts by itself has no switch to be on: the driver of such an engine must not
    // lose its prepared engine at every decision step (and with it the pantograph care and the driving controls)
    struct row
    {
        char const* what;
        // A manual start needs its switch, an automatic one does not. An automatic converter is
        // judged by whether it runs, as the last row shows.
        int compressor_start;
        bool compressor_switch;
        int converter_start;
        bool converter_switch;
        bool converter_running;
        bool ready;
    };
    for (auto const& r : {
             row{"both switched on", start_manual, true, start_manual, true, true, true},
             row{"a compressor that starts by itself", start_automatic, false, start_manual, true, true, true},
             row{"a converter that starts by itself", start_manual, true, start_automatic, false, true, true},
             row{"the compressor switched off", start_manual, false, start_manual, true, true, false},
             row{"the converter switched off", start_manual, true, start_manual, false, true, false},
             row{"an automatic converter that does not run", start_manual, true, start_automatic, false, false,
                 false},
         })
    {
        clear_vehicles();
        read(vehicle("v", "series", "1", -50.0));
        auto& v = find("v");
        auto& driver = *v.OwnDriver;
        auto& p = *v.Physics;
        p.Mains = true;
        // Above 0, so the state of the compressor matters; the test before sets 0 to leave it out.
        p.CompressorSpeed = 0.04;
        p.CompressorAllowLocal = true;
        p.CompressorStart = r.compressor_start;
        p.CompressorAllow = r.compressor_switch;
        p.ConverterStart = r.converter_start;
        p.ConverterSwitch = r.converter_switch;
        p.ConverterFlag = r.converter_running;
        driver.EngineReady = true;
        driver.SurveyConsist();
        EXPECT_EQ(driver.EngineReady, r.ready) << r.what;
    }
}

TEST_F(UpdateStep, OnlyACouplerDrawnOutPastItsTravelHoldsThePowerBack)
{
    read(vehicle("loco", "series", "1", -50.0) + vehicle("w1", "wagon", "1", -66.0));
    auto& loco = find("loco");
    auto& w1 = find("w1");
    w1.CoupleTo(&loco, 3);
    auto& driver = *loco.OwnDriver;
    driver.FirstVehicle = &loco;
    driver.LastVehicle = &w1;
    driver.Direction = 1;
    // the two ends of the coupling, whichever they are
    auto& lp = *loco.Physics;
    auto& wp = *w1.Physics;
    // Coupler 1 is taken unseen when 0 is not the one, so the assertion confirms the choice.
    // ConnectedEnd then leads to the wagon's side of the same coupling.
    auto& ahead = lp.Couplers[lp.Couplers[0].Connected == &wp ? 0 : 1];
    ASSERT_EQ(ahead.Connected, &wp);
    auto& behind = wp.Couplers[static_cast<std::size_t>(ahead.ConnectedEnd)];
    struct row
    {
        char const* what;
        double force; // at the locomotive's end; the wagon's end carries the opposite
        double deflection;
        // Tension needs two things at once: the travel exceeded and a negative, pulling force at
        // the locomotive. A pull of -2500 within the travel does not count, nor does a limit
        // passed under a pressure of 60000.
        bool over_limit;
        bool tension;
    };
    for (auto const& r : {
             row{"a train standing on a grade, the buffers lightly pressed", 95.0, -0.0001, false, false},
             row{"a train pulled away, the coupler drawn out within its travel", -2500.0, 0.05, false, false},
             row{"the coupler drawn out past its travel", -60000.0, 0.1, true, true},
             row{"the buffers pressed past their travel", 60000.0, -0.1, true, false},
         })
    {
        ahead.Force = r.force;
        behind.Force = -r.force;
        ahead.Deflection = behind.Deflection = r.deflection;
        ahead.OverLimit = behind.OverLimit = r.over_limit;
        // The last row follows one that gave true, so it also shows that the survey sets
        // CouplerTension anew.
        driver.SurveyConsist();
        EXPECT_EQ(driver.CouplerTension, r.tension) << r.what;
    }
}

TEST_F(UpdateStep, VelocityLimitsStopReasonsAndTheDepartureRequest)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& driver = *find("v").OwnDriver;
    driver.OrderNext(Obey_train);
    driver.DriveFlags = (driver.DriveFlags & ~0x510) | 0x100;
    driver.SetVelocityLimits(0.0, 0.0, stop_semaphore);
    EXPECT_EQ(driver.StopReason, stop_semaphore);
    EXPECT_EQ(driver.WaitTimer, -driver.WaitTime);
    // With a speed above 0 no reason remains, not even the stop_command passed in the same call;
    // the 0x200 bit carries the request to depart.
    driver.SetVelocityLimits(40.0, 60.0, stop_command);
    EXPECT_EQ(driver.StopReason, stop_none);
    EXPECT_EQ(driver.VelocityAllowed, 40.0);
    EXPECT_EQ(driver.VelocityNext, 60.0);
    EXPECT_NE(driver.DriveFlags & 0x200, 0);
    // a stop without a reason keeps the last one
    driver.StopReason = stop_time;
    driver.SetVelocityLimits(0.0, 0.0, 0);
    EXPECT_EQ(driver.StopReason, stop_time);
}

TEST_F(UpdateStep, AStandingTrainsDriverIsUpdatedAfterItsVehicleWentToSleep)
{
    read(vehicle("v", "series", "1", -50.0) + vehicle("parked", "series", "0", -300.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    v.Physics->ActiveCab = 0;
    // 1000 steps of 0.01 s are 10 s. The vehicle falls asleep on the way, yet LogTime reaches the
    // full 10, so its driver went on being updated; updates tied to PhysicsActive would leave
    // LogTime short.
    for (int step = 0; step < 1000; ++step)
    {
        simulation::Vehicles.update(0.01, 1);
    }
    EXPECT_FALSE(v.Physics->PhysicsActive); // parked for 5 s and more
    EXPECT_NEAR(driver.LogTime, 10.0, 1e-6);
    EXPECT_FALSE(find("parked").Physics->PhysicsActive);
}

} // namespace
