/*
 * Steps each driver handle against fixed pressures and checks its notch table, settings, control
 * chamber, flows and sound components. HandleFlow returns the air moved in one step: positive out
 * of the pipe, negative into it, already multiplied by dt. The sound components hold rates without
 * dt. Since the pipe does not react in most tests, a long hold shows where the control chamber
 * settles. Init comes before stepping in nearly all of them, because it gives the chamber its
 * starting pressure.
 */
#include "brakes/handles.h"

#include "brakes/air_flow.h"
#include "tests/brakes/handle_kinds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace
{

constexpr double dt = 0.01;

// one step at the position against a pipe and main pipe that do not change
double step(TDriverHandle& handle, double position, double pipe, double main = 8.0)
{
    // The pipe pressure is also passed as the mean pipe pressure, the last argument, which the
    // handles do not use.
    return handle.HandleFlow(position, pipe, main, dt, pipe);
}

// steps for the given seconds
void hold(TDriverHandle& handle, double position, double pipe, double seconds, double main = 8.0)
{
    // The cast drops a part step, so durations should be whole multiples of dt.
    for (int i = 0; i < static_cast<int>(seconds / dt); ++i)
    {
        step(handle, position, pipe, main);
    }
}

} // namespace

TEST(DriverHandle, NotchTables)
{
    // Kinds without notches of their own answer 0 for each index, which cannot be told apart from
    // a real position 0.
    handle_notch_table const none{};
    // Index 2 is filling, 3 running, 6 full service and 7 emergency. For TFV4aM these give -1, 0,
    // 4 and 6.
    std::map<std::string, handle_notch_table> const tables{
        {"base", none},
        {"TFV4aM", {-2, 6, -1, 0, -2, 1, 4, 6, 0, 0, 0, 0}},
        {"TMHZ_EN57", {-1, 10, -1, 0, 0, 2, 9, 10, 0, 0, 0, 0}},
        {"TMHZ_K5P", {-1, 3, -1, 0, 1, 1, 2, 3, 0, 0, 0, 0}},
        {"TMHZ_6P", {-1, 4, -1, 0, 2, 2, 3, 4, 0, 0, 0, 0}},
        {"TM394", {-1, 5, -1, 0, 1, 2, 4, 5, 0, 0, 0, 0}},
        {"TH14K1", {-1, 4, -1, 0, 1, 2, 3, 4, 0, 0, 0, 0}},
        {"TSt113", {-1, 5, -1, 0, 2, 3, 4, 5, 0, 0, 1, 0}},
        {"Ttest", none},
        {"TFD1", none},
        {"TH1405", none},
        {"TFVel6", {-1, 6, -1, 0, 6, 4, 4.7, 5, -1, 0, 1, 0}},
        {"TFVE408", {0, 10, 0, 0, 10, 7, 8, 9, 0, 1, 5, 0}},
    };
    for (auto const& kind : all_handle_kinds())
    {
        SCOPED_TRACE(kind.name);
        auto const handle = kind.make();
        // at() throws for a name that is not listed, so a kind added to all_handle_kinds fails
        // here until it gets a row.
        auto const& table = tables.at(kind.name);
        for (int index = 0; index < handle_notch::count; ++index)
        {
            EXPECT_EQ(handle->PositionOf(index), table[static_cast<std::size_t>(index)]) << "index " << index;
        }
        // An index just outside either end of the table reads as 0 instead of reaching past it.
        EXPECT_EQ(handle->PositionOf(-1), 0.0);
        EXPECT_EQ(handle->PositionOf(handle_notch::count), 0.0);
    }
    EXPECT_EQ(TFV4aM().PositionOf(handle_notch::emergency), 6.0);
    EXPECT_EQ(TMHZ_EN57().PositionOf(handle_notch::emergency), 10.0);
    EXPECT_EQ(TM394().PositionOf(handle_notch::emergency), 5.0);
    EXPECT_EQ(TFVE408().PositionOf(handle_notch::emergency), 9.0);
}

TEST(DriverHandle, ConstructionDefaults)
{
    // EmergencyPosition is a field apart from the emergency notch and need not match it: TSt113
    // has 4 here and 5 in its table, TMHZ_EN57 has 6 here and 10 there.
    std::map<std::string, int> const emergency{{"TM394", 5}, {"TH14K1", 4}, {"TSt113", 4}};
    for (auto const& kind : all_handle_kinds())
    {
        SCOPED_TRACE(kind.name);
        auto const handle = kind.make();
        EXPECT_EQ(handle->EmergencyPosition, emergency.contains(kind.name) ? emergency.at(kind.name) : 6);
        EXPECT_FALSE(handle->AutoOvercharge);
        EXPECT_FALSE(handle->ManualOvercharge);
        EXPECT_FALSE(handle->Flag);
        EXPECT_FALSE(handle->StepwiseControl);
        EXPECT_FALSE(handle->ContinuousControl);
        EXPECT_EQ(handle->UniversalBits, 0);
        for (double const flow : handle->SoundFlows)
        {
            EXPECT_EQ(flow, 0.0);
        }
        EXPECT_EQ(handle->ControlPressure(), 0.0);
    }
    TMHZ_EN57 const en57;
    EXPECT_EQ(en57.OverchargeMax, 1.0);
    EXPECT_EQ(en57.OverchargeDecay, 0.045);
    EXPECT_FALSE(en57.ExtraFillEnabled);
    TMHZ_K5P const k5p;
    TMHZ_6P const mhz6p;
    // The cast gives both pointers one type, which the braced list needs; TMHZ_6P derives from
    // TMHZ_K5P and shares its defaults.
    for (TMHZ_K5P const* handle : {&k5p, static_cast<TMHZ_K5P const*>(&mhz6p)})
    {
        EXPECT_EQ(handle->OverchargeMax, 1.0);
        EXPECT_EQ(handle->OverchargeDecay, 0.002);
        EXPECT_EQ(handle->FillFactor, 1.0);
    }
}

TEST(DriverHandle, InitSetsTheAIControlFlags)
{
    // kind: stepwise, continuous
    std::map<std::string, std::pair<bool, bool>> const flags{
        {"TMHZ_K5P", {true, true}}, {"TMHZ_6P", {true, true}}, {"TM394", {true, false}}, {"TH14K1", {true, true}},
        {"TSt113", {true, true}},   {"TH1405", {true, false}}, {"TFVel6", {true, true}}, {"TFVE408", {true, false}},
    };
    for (auto const& kind : all_handle_kinds())
    {
        SCOPED_TRACE(kind.name);
        auto const handle = kind.make();
        // The control flags are false after construction and take their values in Init, so code
        // that reads them has to initialise the handle first.
        handle->Init(5.0);
        auto const expected = flags.contains(kind.name) ? flags.at(kind.name) : std::pair{false, false};
        EXPECT_EQ(handle->StepwiseControl, expected.first);
        EXPECT_EQ(handle->ContinuousControl, expected.second);
    }
    TDriverHandle base;
    // Both flags are set by hand to show that the base Init clears them and does not merely leave
    // them alone.
    base.StepwiseControl = true;
    base.ContinuousControl = true;
    base.Init(5.0);
    EXPECT_FALSE(base.StepwiseControl);
    EXPECT_FALSE(base.ContinuousControl);
}

TEST(DriverHandle, InitSetsTheControlChamber)
{
    TFV4aM fv4a;
    fv4a.Init(4.8);
    // CP is read directly because ControlPressure() of this kind returns the overcharge memory,
    // and that of TMHZ_EN57 the electro-pneumatic value.
    EXPECT_EQ(fv4a.CP, 4.8);
    EXPECT_EQ(fv4a.ReducedPressure, 4.8);
    TMHZ_EN57 en57;
    en57.Init(4.8);
    EXPECT_EQ(en57.CP, 4.8);
    TMHZ_6P mhz;
    mhz.Init(4.8);
    EXPECT_EQ(mhz.ControlPressure(), 4.8);
    TM394 m394;
    m394.Init(4.8);
    EXPECT_EQ(m394.ControlPressure(), 4.8);
    TH14K1 h14;
    h14.Init(4.8);
    EXPECT_EQ(h14.ControlPressure(), 4.8);
    Ttest test;
    test.Init(4.8);
    EXPECT_EQ(test.CP, 4.8);
    TFD1 fd1;
    // Init puts the factor back to 1.0, so SetFlowFactor has an effect only when it is called
    // after Init.
    fd1.SetFlowFactor(3.5);
    fd1.Init(3.8);
    EXPECT_EQ(fd1.MaxPressure, 3.8);
    EXPECT_EQ(fd1.FlowFactor, 1.0);
    EXPECT_EQ(fd1.ControlPressure(), 0.0);
    TH1405 h1405;
    h1405.Init(3.8);
    EXPECT_EQ(h1405.MaxPressure, 3.8);
}

TEST(DriverHandle, ConfigureStoresTheMhzKeys)
{
    TMHZ_EN57 en57;
    // The arguments are automatic and manual overcharge, extra filling, fill factor, overcharge
    // maximum and decay, in that order. The four numbers are plain doubles, so the compiler will
    // not notice a swap.
    en57.Configure(true, true, 0.3, 2.0, 0.8, 0.01);
    EXPECT_TRUE(en57.AutoOvercharge);
    EXPECT_TRUE(en57.ManualOvercharge);
    EXPECT_TRUE(en57.ExtraFillEnabled);
    EXPECT_EQ(en57.ExtraFill, 0.3);
    EXPECT_EQ(en57.OverchargeMax, 0.8);
    EXPECT_EQ(en57.OverchargeDecay, 0.01);

    TMHZ_6P mhz;
    mhz.Configure(false, true, 0.005, 2.0, 0.5, 0.004);
    EXPECT_FALSE(mhz.AutoOvercharge);
    EXPECT_TRUE(mhz.ManualOvercharge);
    EXPECT_FALSE(mhz.ExtraFillEnabled); // at most 0.01 is no extra filling
    EXPECT_EQ(mhz.ExtraFill, 0.005);
    // The fill factor is stored as one plus the given value, 1 + 2.0 = 3.0; a key of 0 therefore
    // leaves the normal rate of 1.
    EXPECT_EQ(mhz.FillFactor, 3.0);
    EXPECT_EQ(mhz.OverchargeMax, 0.5);
    EXPECT_EQ(mhz.OverchargeDecay, 0.004);
    mhz.Configure(false, false, -1.0, 0.0, 1.0, 0.002);
    // A negative extra filling is raised to zero and cannot lower the filling pressure.
    EXPECT_EQ(mhz.ExtraFill, 0.0);

    TFV4aM fv4a; // reads none of them
    fv4a.Configure(true, true, 0.3, 2.0, 0.8, 0.01);
    EXPECT_FALSE(fv4a.AutoOvercharge);
    EXPECT_FALSE(fv4a.ManualOvercharge);
}

TEST(DriverHandle, TargetPressureAndOffset)
{
    std::map<std::string, double> const targets{
        {"base", 0.0},   {"TFV4aM", 5.2}, {"TMHZ_EN57", 5.2}, {"TMHZ_K5P", 5.2}, {"TMHZ_6P", 5.2},
        {"TM394", 5.2},  {"TH14K1", 5.2}, {"TSt113", 5.2},    {"Ttest", 0.0},    {"TFD1", 0.0},
        {"TH1405", 0.0}, {"TFVel6", 5.0}, {"TFVE408", 5.0},
    };
    for (auto const& kind : all_handle_kinds())
    {
        auto const handle = kind.make();
        // Init at 4.0 does not lower the targets: 5.2 is the working pressure of 5 plus the offset
        // of 0.2. TFVel6 and TFVE408 stay at 5.0, as they leave the offset out.
        handle->Init(4.0);
        handle->SetPressureOffset(0.2);
        EXPECT_NEAR(handle->TargetPressure(), targets.at(kind.name), 1e-12) << kind.name;
    }
    TFV4aM fv4a;
    fv4a.OverchargeTime = 2.5;
    // The memory of 2.5 lifts the target by just 0.2, whereas TMHZ_K5P below adds its 0.3 in full.
    EXPECT_DOUBLE_EQ(fv4a.TargetPressure(), 5.2);
    EXPECT_EQ(fv4a.ControlPressure(), 2.5);
    TMHZ_K5P k5p;
    k5p.OverchargeTime = 0.3;
    EXPECT_DOUBLE_EQ(k5p.TargetPressure(), 5.3);
    TM394 m394;
    m394.Init(6.1);
    // With Init at 4.0 this kind gave 5.2, now it gives 6.1: a control pressure above the working
    // pressure becomes the target.
    EXPECT_DOUBLE_EQ(m394.TargetPressure(), 6.1);
}

TEST(DriverHandle, TheMeanPipePressureIsIgnored)
{
    // The list mixes notches, places between them and values past the end of the shorter handles,
    // and it returns to 0 so that state built up earlier can show.
    double const positions[] = {-1, 0, 1, 2.5, 4, 9, 0, 5, 10, 0.5, -2};
    for (auto const& kind : all_handle_kinds())
    {
        SCOPED_TRACE(kind.name);
        auto const first = kind.make();
        auto const second = kind.make();
        first->Init(5.0);
        second->Init(5.0);
        double pipe = 5.0;
        for (double const position : positions)
        {
            for (int i = 0; i < 50; ++i)
            {
                // The two handles differ in the last argument alone, 0 against 7 bar. Their flows
                // must be exactly equal, since a small difference would build up in the control
                // chamber.
                double const flow = first->HandleFlow(position, pipe, 8.0, dt, 0.0);
                ASSERT_EQ(second->HandleFlow(position, pipe, 8.0, dt, 7.0), flow) << "position " << position;
                // A positive flow leaves the pipe, here one of 50 L, and the pressure is kept from
                // going below zero.
                pipe = std::max(0.0, pipe - flow / 50.0);
            }
        }
    }
}

TEST(FV4aM, RunningAtTheControlPressureMovesNoAir)
{
    TFV4aM handle;
    handle.Init(5.0);
    for (int i = 0; i < 100; ++i)
    {
        // Pipe and control pressure are both 5, so there is no difference to drive a flow, and the
        // chamber must not drift over the 100 steps.
        ASSERT_EQ(step(handle, 0.0, 5.0), 0.0);
    }
    EXPECT_EQ(handle.CP, 5.0);
}

TEST(FV4aM, EmergencyVentsThroughTheFullOpening)
{
    // The control pressures lie below, at and above the pipe's 5 bar. The emergency flow has to be
    // the same for all, as it goes straight to the atmosphere.
    for (double const control : {0.0, 3.4, 5.0, 8.0})
    {
        TFV4aM handle;
        handle.Init(control);
        EXPECT_DOUBLE_EQ(step(handle, 6.0, 5.0), PressureFlow(0.0, 5.0, 0.08, 0.25) * dt) << control;
        // The sound component is the rate, the step's flow without dt, and emergency air is not
        // booked as venting too.
        EXPECT_DOUBLE_EQ(handle.SoundFlows[handle_sound::emergency], PressureFlow(0.0, 5.0, 0.08, 0.25));
        EXPECT_EQ(handle.SoundFlows[handle_sound::venting], 0.0);
        EXPECT_EQ(handle.SoundFlows[handle_sound::filling], 0.0);
        EXPECT_EQ(handle.SoundFlows[handle_sound::overcharge_release], 0.0);
    }
    TFV4aM beyond;
    beyond.Init(5.0);
    EXPECT_DOUBLE_EQ(step(beyond, 9.0, 5.0), PressureFlow(0.0, 5.0, 0.08, 0.25) * dt); // clamped to 5.999
}

TEST(FV4aM, BetweenNotchesTheControlTargetIsInterpolated)
{
    // One start lies above the target and one below, so the chamber has to arrive from both sides.
    // The pipe stays at 5 throughout and does not pull it along.
    for (double const start : {5.0, 3.0})
    {
        TFV4aM handle;
        handle.Init(start);
        hold(handle, 2.5, 5.0, 60.0);
        EXPECT_NEAR(handle.CP, 4.0, 0.002) << "from " << start; // halfway between 4.2 and 3.8
    }
}

TEST(FV4aM, NeutralPassesNoAir)
{
    // -2 is the neutral notch, -1.8 lies beside it and -5 beyond the end of the travel; all three
    // have to shut the valve.
    for (double const position : {-2.0, -1.8, -5.0})
    {
        for (double const pipe : {0.5, 3.0, 5.0, 7.0})
        {
            TFV4aM handle;
            handle.Init(5.0);
            EXPECT_EQ(step(handle, position, pipe), 0.0) << position << " " << pipe;
        }
    }
}

TEST(FV4aM, FlowsReachTheirSoundComponents)
{
    TFV4aM handle;
    handle.Init(5.0);
    double const filling = step(handle, -1.0, 4.0);
    EXPECT_LT(filling, 0.0);
    // Filling air has a negative flow, while its sound is a positive rate, hence the changed sign
    // and the division by dt.
    EXPECT_DOUBLE_EQ(handle.SoundFlow(handle_sound::filling), -filling / dt);
    EXPECT_EQ(handle.SoundFlow(handle_sound::venting), 0.0);
    EXPECT_GT(handle.OverchargeTime, 0.0); // filling builds the overcharge memory

    double const venting = step(handle, 0.0, 6.0);
    EXPECT_GT(venting, 0.0);
    EXPECT_DOUBLE_EQ(handle.SoundFlow(handle_sound::venting), venting / dt);
    // The filling component of the step before must be gone, so the components are renewed in each
    // step and do not add up.
    EXPECT_EQ(handle.SoundFlow(handle_sound::filling), 0.0);
    EXPECT_EQ(handle.SoundFlow(handle_sound::overcharge_decay), 0.045);
    // Indexes outside the sound components read as silence.
    EXPECT_EQ(handle.SoundFlow(5), 0.0);
    EXPECT_EQ(handle.SoundFlow(-1), 0.0);
}

TEST(MHZ_EN57, GradedTargetAndElectroPneumaticValue)
{
    TMHZ_EN57 handle;
    handle.Init(5.0);
    hold(handle, 5.0, 5.0, 60.0);
    EXPECT_NEAR(handle.CP, 4.15, 0.002);
    EXPECT_DOUBLE_EQ(handle.EPValue, 0.5);
    EXPECT_DOUBLE_EQ(handle.ControlPressure(), 0.5);
    // EPCommand depends on the position alone, 5 / 8 = 0.625. EPValue is what the last step left,
    // 0.5 at the same position, so the two are not interchangeable.
    EXPECT_DOUBLE_EQ(handle.EPCommand(5.0), 0.625);

    struct
    {
        double position;
        double command;
    } const commands[] = {{-1.0, 0.0}, {0.0, 0.0}, {4.0, 0.5}, {9.0, 1.0}, {9.4, 1.0}, {9.6, 0.0}, {10.0, 0.0}};
    // An eighth for each position gives 0.5 at 4 and is capped at 1, as at 9. Between 9.4 and 9.6
    // the command drops to zero for the emergency end.
    for (auto const& c : commands)
    {
        EXPECT_DOUBLE_EQ(handle.EPCommand(c.position), c.command) << c.position;
    }
    step(handle, 1.0, 5.0);
    EXPECT_DOUBLE_EQ(handle.EPValue, 0.125);
    step(handle, 12.0, 5.0); // clamped to 9.999
    // Position 12 still gives the full value, although EPCommand(10.0) is zero.
    EXPECT_DOUBLE_EQ(handle.EPValue, 1.0);
}

TEST(MHZ_EN57, AnOvercharge)
{
    // the overcharge is heard wherever the handle is, but decays in running only
    TMHZ_EN57 handle;
    handle.Init(5.2);
    handle.OverchargeTime = 2.0;
    step(handle, 1.0, 5.2);
    // Position 1 is not running, so the memory keeps its exact value while its sound is already
    // reported.
    EXPECT_EQ(handle.OverchargeTime, 2.0);
    EXPECT_EQ(handle.SoundFlow(handle_sound::overcharge_decay), 0.045);
    step(handle, 0.0, 5.2);
    // One step takes off 0.045 * 0.01 = 0.00045. The sound stays at the decay setting and does not
    // shrink with the memory.
    EXPECT_DOUBLE_EQ(handle.OverchargeTime, 2.0 - 0.045 * dt);
    EXPECT_EQ(handle.SoundFlow(handle_sound::overcharge_decay), 0.045);
    // with the control chamber down to 4.9 the memory is gone
    handle.CP = 4.9;
    step(handle, 1.0, 4.9);
    EXPECT_EQ(handle.OverchargeTime, 0.0);
    EXPECT_EQ(handle.SoundFlow(handle_sound::overcharge_decay), 0.0);
}

TEST(MHZ_EN57, ExtraFillingNeedsTheButtonWhenManual)
{
    TMHZ_EN57 handle;
    // Automatic overcharge is off and manual on, so the filling position alone may not raise the
    // pressure above 5.
    handle.Configure(false, true, 0.5, 0.0, 1.0, 0.045);
    handle.Init(5.0);
    EXPECT_EQ(step(handle, -1.0, 5.0), 0.0);
    EXPECT_FALSE(handle.Flag);
    // The button arrives as a bit of the brake status, and it has to be set before the step that
    // should fill.
    handle.SetBrakeStatus(universal_brake::extra_fill);
    EXPECT_LT(step(handle, -1.0, 5.0), 0.0); // now it fills toward 5.9
    EXPECT_TRUE(handle.Flag);
}

TEST(MHZ_K5P, TheLapNotchHoldsTheControlPressure)
{
    // The lap notch is 1 on TMHZ_K5P and 2 on TMHZ_6P; the other positions are counted from it, so
    // one sequence serves both.
    struct
    {
        std::shared_ptr<TMHZ_K5P> handle;
        double lap;
    } const kinds[] = {{std::make_shared<TMHZ_K5P>(), 1.0}, {std::make_shared<TMHZ_6P>(), 2.0}};
    for (auto const& kind : kinds)
    {
        SCOPED_TRACE(kind.lap);
        auto& handle = *kind.handle;
        handle.Init(4.4);
        hold(handle, kind.lap, 5.0, 10.0);
        // The pipe is at 5 for the whole 10 s, and an exact 4.4 shows that the lap neither follows
        // it nor leaks.
        EXPECT_EQ(handle.CP, 4.4);
        hold(handle, kind.lap + 1.0, 5.0, 60.0);
        EXPECT_NEAR(handle.CP, 3.4, 0.005);
        // For TMHZ_6P this is position 1 rather than its running notch 0, and there too the
        // chamber is charged to 5.
        hold(handle, kind.lap - 1.0, 5.0, 60.0);
        EXPECT_NEAR(handle.CP, 5.0, 0.005);
        // the notch above service is the emergency, through twice the opening
        EXPECT_DOUBLE_EQ(step(handle, kind.lap + 2.0, 5.0), PressureFlow(0.0, 5.0, 0.08, 0.25) * dt);
        EXPECT_GT(handle.SoundFlows[handle_sound::emergency], 0.0);
    }
}

TEST(M394, LapHoldsTheControlPressure)
{
    TM394 handle;
    handle.Init(4.2);
    for (int i = 0; i < 1000; ++i)
    {
        // The opening is 5 / 65. With the chamber at 4.2 and the pipe at 5 air keeps leaving, yet
        // the chamber has to stay put for 1000 steps, or the flow would change.
        ASSERT_DOUBLE_EQ(step(handle, 2.0, 5.0), PressureFlow(4.2, 5.0, 5.0 / 65.0, 0.25) * dt);
    }
    EXPECT_EQ(handle.ControlPressure(), 4.2);
}

TEST(M394, FillingFromTheMainPipeAndNeutralFollowingThePipe)
{
    TM394 handle;
    handle.Init(5.0);
    // Filling bypasses the chamber and joins the main pipe at 8 to the pipe at 5 through 13 / 65 =
    // 0.2, so the result is negative.
    EXPECT_DOUBLE_EQ(step(handle, -1.0, 5.0), PressureFlow(8.0, 5.0, 13.0 / 65.0, 0.25) * dt);
    EXPECT_GT(handle.ControlPressure(), 5.0); // rising toward 10
    // Position 1 is the neutral notch, where the chamber follows the pipe and comes down to 4
    // after the filling.
    hold(handle, 1.0, 4.0, 60.0);
    EXPECT_NEAR(handle.ControlPressure(), 4.0, 0.005);
    // an overcharge creeps away in running
    handle.CP = 5.5;
    step(handle, 0.0, 5.5);
    EXPECT_DOUBLE_EQ(handle.ControlPressure(), 5.5 - 0.002 * dt);
    // below -1 the handle is taken as neutral: no flow, the control pressure follows the pipe
    EXPECT_EQ(step(handle, -3.0, 5.0), 0.0);
    // One more step of creeping would end exactly at this bound, so a larger fall shows that the
    // chamber followed the pipe.
    EXPECT_LT(handle.ControlPressure(), 5.5 - 2.0 * 0.002 * dt);
}

TEST(H14K1, RowsAndTheShiftedSt113)
{
    TH14K1 h14;
    h14.Init(5.0);
    // TSt113 has the H14K1 rows one position higher from running on: running is 1 and emergency 5,
    // while filling stays at -1.
    TSt113 st113;
    st113.Init(5.0);
    // filling straight from the main pipe
    EXPECT_DOUBLE_EQ(step(h14, -1.0, 5.0), PressureFlow(8.0, 5.0, 0.1, 0.25) * dt);
    EXPECT_DOUBLE_EQ(step(st113, -1.0, 5.0), PressureFlow(8.0, 5.0, 0.1, 0.25) * dt);
    // running fills to 5 and no further
    EXPECT_DOUBLE_EQ(step(h14, 0.0, 4.0), -FillFlowToLimit(8.0, 4.0, 0.04, 5.0, 0.1) * dt);
    EXPECT_DOUBLE_EQ(step(st113, 1.0, 4.0), -FillFlowToLimit(8.0, 4.0, 0.04, 5.0, 0.1) * dt);
    // Running only fills on this handle: a pipe at 5.5 is above the limit of 5 and is not vented
    // back to it.
    EXPECT_EQ(step(h14, 0.0, 5.5), 0.0);
    // emergency
    EXPECT_DOUBLE_EQ(step(h14, 4.0, 5.0), PressureFlow(0.0, 5.0, 0.15, 0.25) * dt);
    EXPECT_DOUBLE_EQ(step(st113, 5.0, 5.0), PressureFlow(0.0, 5.0, 0.15, 0.25) * dt);
    // the lap vents down to the held control pressure
    h14.CP = 4.0;
    EXPECT_DOUBLE_EQ(step(h14, 2.0, 4.5), VentFlowToLimit(4.5, 0.0, 0.04, 4.0, 0.1) * dt);
    EXPECT_EQ(h14.CP, 4.0);
    // service: the control chamber follows half the pipe pressure
    step(h14, 3.0, 4.5);
    // Half the pipe pressure is 2.25, below the chamber's 4.0, so one step of service already
    // lowers it.
    EXPECT_LT(h14.CP, 4.0);

    struct
    {
        double position;
        double ep;
    } const st113_ep[] = {{-1.0, 0.0}, {0.0, -1.0}, {1.0, 1.0}, {2.0, 0.0}, {3.0, 0.0}};
    for (auto const& c : st113_ep)
    {
        // The step comes first because SecondaryPressure reports what the last one left behind.
        // Position 0 gives -1 and position 1 gives +1, so the sign carries the direction.
        step(st113, c.position, 5.0);
        EXPECT_EQ(st113.SecondaryPressure(), c.ep) << c.position;
        EXPECT_EQ(st113.ControlPressure(), 5.0); // a copy of the pipe
    }
    // in service the copy moves toward half the pipe pressure within the step
    step(st113, 4.0, 5.0);
    EXPECT_LT(st113.ControlPressure(), 5.0);
}

TEST(Ttest, FollowsTheFV4aMRows)
{
    Ttest handle;
    handle.Init(5.0);
    hold(handle, 4.0, 5.0, 30.0);
    EXPECT_NEAR(handle.CP, 3.4, 0.005);
    double const service = step(handle, 4.0, 5.0);
    // The expected flow is built from CP as it stands after the step, so the chamber pressure read
    // here is the one that drove the flow.
    EXPECT_DOUBLE_EQ(service, PressureFlow(handle.CP, 5.0, 0.045, 0.25) * dt);
    EXPECT_DOUBLE_EQ(step(handle, 6.0, 5.0), PressureFlow(0.0, 5.0, 0.08, 0.25) * dt);
    hold(handle, -1.0, 5.0, 30.0);
    // Filling drives the chamber toward 7 bar, well above the working pressure, although the pipe
    // is held at 5.
    EXPECT_NEAR(handle.CP, 7.0, 0.005);
}

TEST(ElectroPneumaticHandles, OpeningsAndValues)
{
    // One position with the flow it should give: source 5 feeds the pipe, source 0 vents it, and
    // an opening of 0 shuts it off. Between 4.3 and 4.7 the TFVel6 rows fit 4 * (position - 4.3),
    // so 4.55 opens by 1.0 hundredth.
    struct flow_case
    {
        double position;
        double source;
        double opening; // hundredths
        double ep;
    };
    struct
    {
        handle_kind kind;
        std::vector<flow_case> cases;
    } const kinds[] = {
        {kind_of<TFVel6>("TFVel6"),
         {{-1.0, 5.0, 2.0, -1.0},
          {0.0, 5.0, 2.0, 0.0},
          {1.0, 5.0, 2.0, 1.0},
          {3.4, 5.0, 2.0, 1.0},
          {4.0, 0.0, 0.0, 1.0},
          {4.3, 0.0, 0.0, 1.0},
          {4.55, 0.0, 1.0, 1.0},
          {4.7, 0.0, 1.6, 1.0},
          {4.8, 0.0, 4.0, 0.0},
          {5.0, 0.0, 4.0, 0.0},
          {5.5, 0.0, 4.0, 0.0},
          {6.0, 0.0, 0.0, 0.0}}},
        {kind_of<TFVE408>("TFVE408"),
         {{0.0, 5.0, 2.0, 0.0},
          {1.0, 5.0, 2.0, 1.15},
          {2.0, 5.0, 2.0, 1.4},
          {3.0, 5.0, 2.0, 2.64},
          {4.0, 5.0, 2.0, 3.84},
          {5.0, 5.0, 2.0, 3.99},
          {6.0, 5.0, 2.0, 0.0},
          {7.0, 0.0, 0.0, 0.0},
          {7.5, 0.0, 4.0, 0.0},
          {8.0, 0.0, 2.0, 0.0},
          {9.0, 0.0, 4.0, 0.0},
          {10.0, 0.0, 0.0, 0.0}}},
    };
    for (auto const& kind : kinds)
    {
        for (auto const& c : kind.cases)
        {
            SCOPED_TRACE(testing::Message() << kind.kind.name << " at " << c.position);
            // A fresh handle for each row, so that no row depends on the position tested before
            // it.
            auto const handle = kind.kind.make();
            handle->Init(5.0);
            EXPECT_NEAR(step(*handle, c.position, 4.0), PressureFlow(c.source, 4.0, c.opening / 100.0, 0.25) * dt,
                        1e-12);
            EXPECT_EQ(handle->SecondaryPressure(), c.ep);
            // Init set 5.0, but the step replaced it with the pipe's 4.0; these kinds keep no
            // control pressure of their own across steps.
            EXPECT_EQ(handle->ControlPressure(), 4.0); // a copy of the pipe
        }
    }
    TFVel6 handle;
    step(handle, 5.0, 4.0);
    EXPECT_GT(handle.SoundFlow(handle_sound::emergency), 0.0);
    // The component is filled by hand, so the zero below comes from SoundFlow ignoring it and not
    // from an empty slot.
    handle.SoundFlows[handle_sound::overcharge_release] = 1.0;
    EXPECT_EQ(handle.SoundFlow(handle_sound::overcharge_release), 0.0); // it reports three components
}

TEST(FD1, MovesItsChamberTowardThePositionShare)
{
    TFD1 handle;
    handle.Init(3.8);
    double moved = 0.0;
    for (int i = 0; i < 6000; ++i)
    {
        // The pipe argument is 0 here, as this handle fills its own chamber toward position times
        // maximum, 0.5 * 3.8 = 1.9. The result is not a pipe flow.
        moved += step(handle, 0.5, 0.0);
    }
    EXPECT_NEAR(handle.ControlPressure(), 1.9, 0.005);
    EXPECT_NEAR(moved, handle.ControlPressure(), 1e-12); // the result is the chamber's change
    // Position 1 asks for 3.8, but the main pipe is lowered to 3.0 and caps the chamber there.
    hold(handle, 1.0, 0.0, 60.0, 3.0);
    EXPECT_NEAR(handle.ControlPressure(), 3.0, 0.005); // never above the main pipe

    TFD1 slow;
    TFD1 fast;
    slow.Init(3.8);
    fast.Init(3.8);
    fast.SetFlowFactor(3.5);
    // One second is too short for either chamber to settle; after a long hold both would stand at
    // the same pressure and the factor would not show.
    hold(slow, 1.0, 0.0, 1.0);
    hold(fast, 1.0, 0.0, 1.0);
    EXPECT_GT(fast.ControlPressure(), slow.ControlPressure());
}

TEST(H1405, FillsAboveHalfAndVentsBelow)
{
    TH1405 handle;
    handle.Init(3.8);
    hold(handle, 1.0, 0.0, 60.0);
    EXPECT_NEAR(handle.ControlPressure(), 3.8, 0.01);
    // at 0.5 the chamber follows a lower cylinder and holds
    EXPECT_EQ(step(handle, 0.5, 2.0), 0.0);
    EXPECT_EQ(handle.ControlPressure(), 2.0);
    hold(handle, 0.0, 2.0, 60.0);
    EXPECT_LT(handle.ControlPressure(), 0.1);
}

TEST(FV4aM, TheEqualisingReservoirFallsSlowlyOnApplyingAndRisesFastOnRelease)
{
    // seconds for the reservoir to fall from 5 bar to 3.5 at full service, and to rise back to 4.9 at running
    TFV4aM handle;
    handle.Init(5.0);
    int falling = 0;
    // The step limit ends the loop after 100 s if the chamber never gets there, and the bound of
    // 20 s below then fails the test.
    while (handle.CP > 3.5 && falling < 10000)
    {
        step(handle, 4.0, 5.0);
        ++falling;
    }
    int rising = 0;
    // The rise starts from the pressure the first loop left in the same handle, so the two loops
    // cannot be swapped.
    while (handle.CP < 4.9 && rising < 10000)
    {
        step(handle, 0.0, 3.5);
        ++rising;
    }
    double const fall = falling * dt;
    double const rise = rising * dt;
    std::printf("equalising reservoir: 5.0 to 3.5 bar in %.2f s, 3.4 to 4.9 bar in %.2f s\n", fall, rise);
    EXPECT_GT(fall, 2.0);
    EXPECT_LT(fall, 20.0);
    // Falling may take 2 to 20 s but rising less than 1 s; making both rates alike would break one
    // of these bounds.
    EXPECT_LT(rise, 1.0);
}
