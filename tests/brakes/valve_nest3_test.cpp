// The NESt3 valve family and its relay parts.
#include "brakes/air_flow.h"
#include "brakes/relay_parts.h"
#include "tests/brakes/valve_kinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>

namespace
{

// The pilot is read at the head of the chain. If that part is a plain pipe, its pressure is that
// of the part it feeds, so in a chain of three pipes this returns the cylinder's pressure. If it
// is a relay with a pressure of its own, this returns that pressure, which can differ from the
// cylinder's.
double pilot_of(TNESt3 const& valve)
{
    return valve.Parts[0]->Pressure();
}

} // namespace

TEST(DistributorValveNESt3, PartsByTheValveType)
{
    struct
    {
        char const* type;
        // std::type_info can't be copied, so a row holds references; the objects typeid yields
        // live until the program ends.
        std::type_info const& pilot;
        std::type_info const& middle;
        std::type_info const& cylinder;
        double fast_fill_below;
        // False for the two types with a lower-case d, "ESt3-3d" and "ESt4d". "ESt4-ED" stays
        // true, so the case of the letter matters.
        bool continuous_release;
        // A factor on the maximum cylinder pressure; 0.0 stands for no limit, as
        // HBG300StopsThePilotAtTheMaximum shows by running both values.
        double pilot_limit;
    } const cases[] = {
        {"ESt3", typeid(TRura), typeid(TRura), typeid(TRura), 0.7, true, 0.0},
        {"NESt3", typeid(TRura), typeid(TRura), typeid(TRura), 0.7, true, 0.0},
        {"ESt3AL2", typeid(TRura), typeid(TPrzekCiagly), typeid(TRura), 0.7, true, 0.0},
        {"ESt4", typeid(TRapid), typeid(TRura), typeid(TPrzeciwposlizg), -1.0, true, 0.0},
        {"ESt4-s216", typeid(TRapid), typeid(TRura), typeid(TPrzeciwposlizg), -1.0, true, 0.0},
        {"ESt4-ED", typeid(TRapid), typeid(TRura), typeid(TPrzekED), -1.0, true, 0.0},
        {"ESt4PZZ", typeid(TRapid), typeid(TPrzek_PZZ), typeid(TPrzeciwposlizg), -1.0, true, 0.0},
        {"ESt3-3d", typeid(TRura), typeid(TRura), typeid(TRura), 0.7, false, 0.0},
        {"ESt4d", typeid(TRapid), typeid(TRura), typeid(TPrzeciwposlizg), -1.0, false, 0.0},
        {"ESt3-HBG300", typeid(TRura), typeid(TRura), typeid(TRura), 0.7, true, 1.0},
        {"", typeid(TRapid), typeid(TRura), typeid(TPrzeciwposlizg), -1.0, true, 0.0}, // no word it knows
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.type);
        auto const valve = make_test_nest3(c.type);
        auto const& parts = valve->Parts;
        // Dereferencing the pointer makes typeid report the part's dynamic type, so a part derived
        // from the expected class would not pass.
        EXPECT_EQ(typeid(*parts[0]), c.pilot);
        EXPECT_EQ(typeid(*parts[1]), c.middle);
        EXPECT_EQ(typeid(*parts[2]), c.cylinder);
        EXPECT_EQ(valve->FastFillBelow, c.fast_fill_below);
        EXPECT_EQ(valve->ContinuousRelease, c.continuous_release);
        EXPECT_EQ(valve->PilotLimitFactor, c.pilot_limit);
        // the chain: each part fills from the auxiliary reservoir into the next, the last into the cylinder
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(parts[i]->Source, valve->AuxiliaryReservoir);
            // The capacities run 1, 2, 3 from the pilot to the cylinder side, so parts put in the
            // wrong order show up here even where all three are pipes.
            EXPECT_EQ(parts[i]->Capacity, static_cast<double>(i + 1));
        }
        EXPECT_EQ(parts[0]->Output, parts[1]);
        EXPECT_EQ(parts[1]->Output, parts[2]);
        EXPECT_EQ(parts[2]->Output, valve->Cylinder);
    }

    // the speed stage's nozzles: the larger ones of "-s216" and "-ED", the small one otherwise
    struct
    {
        char const* type;
        // Opening of a nozzle of diameter d as d * d * 0.7854 / 1000: 5.0 gives 0.019635, 6.4
        // gives 0.0321700 and 7.2 gives 0.0407151. The values are rounded to seven decimals, hence
        // the tolerance of 5e-8 below.
        double opening;
    } const rapid[] = {{"ESt4", 0.019635}, {"ESt4-s216", 0.0321700}, {"ESt4-ED", 0.0407151}};
    for (auto const& r : rapid)
    {
        auto const valve = make_test_nest3(r.type);
        // A cast to a reference throws std::bad_cast if the first part is of another kind, so the
        // test fails here instead of reading foreign fields.
        auto const& part = dynamic_cast<TRapid const&>(*valve->Parts[0]);
        EXPECT_NEAR(part.FillOpening, r.opening, 5e-8) << r.type;
        EXPECT_NEAR(part.VentOpening, r.opening, 5e-8) << r.type;
        EXPECT_EQ(part.Ratio, 2.0) << r.type;
        // The speed stage starts switched off.
        EXPECT_EQ(part.Input, 0.0) << r.type;
    }
}

TEST(DistributorValveNESt3, NozzlesByTheSize)
{
    auto const valve = make_test_nest3("ESt3", 14);
    double const diameters[11] = {4.3, 2.85, 1.83, 1.57, 3.4, 1.1, 0.9, 2.2, 1.1, 4.3, 1.83};
    for (int i = 0; i < 11; ++i)
    {
        // The formula is written out here instead of calling NozzleOpening, so that function is
        // checked too. The later checks can then rely on it.
        EXPECT_NEAR(valve->Nozzles[i], diameters[i] * diameters[i] * 0.7854 / 1000.0, 1e-15) << "N" << i + 1;
    }
    // 4.3 * 4.3 = 18.49, times 0.7854 / 1000 = 0.014522: a fixed number that holds even if the
    // formula above were changed together with the code.
    EXPECT_NEAR(valve->Nozzles[0], 0.0145220, 5e-8);

    // the first and the last row of the table
    EXPECT_NEAR(make_test_nest3("ESt3", 10)->Nozzles[4], TNESt3::NozzleOpening(1.6), 1e-15);
    EXPECT_NEAR(make_test_nest3("ESt3", 375)->Nozzles[1], TNESt3::NozzleOpening(0.7886956521739131), 1e-15);
    EXPECT_NEAR(make_test_nest3("ESt3", 375)->Nozzles[10], TNESt3::NozzleOpening(3.99), 1e-15);

    // a size without a row: only the two nozzles of the control reservoir
    for (int size : {0, 13, 376})
    {
        // 0 lies below the first row, 13 falls between rows and 376 is one past the last, so
        // neither a neighbouring row nor the nearest end may be taken instead.
        auto const unknown = make_test_nest3("ESt3", size);
        for (int i = 0; i < 11; ++i)
        {
            // Indexes 5 and 6 are N6 and N7, with the same 1.1 and 0.9 as in the row of size 14.
            // The others have to be exactly 0.0, which is what keeps such a valve from filling or
            // venting its cylinder.
            double const expected = i == 5 ? TNESt3::NozzleOpening(1.1) : (i == 6 ? TNESt3::NozzleOpening(0.9) : 0.0);
            EXPECT_EQ(unknown->Nozzles[i], expected) << "size " << size << " N" << i + 1;
        }
    }
}

TEST(DistributorValveNESt3, InitAndSlots)
{
    auto const valve = std::make_shared<TNESt3>(3.8, 0.2, 0.1, 100.0, 1, 7, 10, 4, 2); // disc brakes
    valve->ConfigureParts(14, "ESt3");
    // The pipe starts at 4.8, below the 5.0 of the control reservoir, so the checks below can tell
    // which reservoirs take the pipe pressure and which take the high pressure.
    valve->Init(4.8, 5.0, 3.5, 2.0, brake_delay::goods);
    EXPECT_EQ(valve->DelayMode, brake_delay::goods);
    // Equality, not a bit test: no flag besides braking may be set at the start.
    EXPECT_EQ(valve->StatusFlags(), brake_status::braking); // started above 1 bar
    EXPECT_EQ(valve->ControlReservoir->Capacity, 15.0);
    EXPECT_EQ(valve->ControlReservoirPressure(), 5.0);
    EXPECT_EQ(valve->IntermediateReservoir->Capacity, 5.0);
    EXPECT_NEAR(valve->IntermediateReservoir->Pressure(), 4.8, 1e-12);
    EXPECT_NEAR(valve->ValveReservoirPressure(), 4.8, 1e-12);
    EXPECT_NEAR(valve->AuxiliaryReservoirPressure(), 4.8, 1e-12);
    // The divisor is 0.05 less than the 1.5 bar between the 5.0 and 3.5 given to Init, so the
    // ratio is about 2.62.
    EXPECT_NEAR(valve->PressureRatio, 3.8 / 1.45, 1e-12);
    EXPECT_FALSE(valve->DeepBrakeLatch);
    EXPECT_TRUE(valve->DiscBrakes);
    // the pilot of a chain of pipes reads the cylinder
    EXPECT_GT(valve->CylinderPressure(), 0.5);
    // Exact equality is right here: each pipe passes on the reading of its output and the last
    // output is the cylinder, so no arithmetic comes between. The check before it rules out a
    // match of two empty readings.
    EXPECT_EQ(pilot_of(*valve), valve->CylinderPressure());

    auto const blocks = make_test_nest3("ESt3");
    // 0.5 bar in the cylinder is under the 1 bar mark, so the valve starts without the braking
    // flag, unlike the one above with 2.0.
    blocks->Init(5.0, 5.0, 3.5, 0.5, brake_delay::passenger);
    EXPECT_EQ(blocks->StatusFlags(), 0);
    EXPECT_FALSE(blocks->DiscBrakes);

    // This is the first valve again, whose reservoirs were seen above at 4.8 and 5.0, so the zeros
    // come from the emptying.
    valve->EmptyReservoirs();
    EXPECT_EQ(valve->ControlReservoirPressure(), 0.0);
    EXPECT_EQ(valve->IntermediateReservoir->Pressure(), 0.0);
    EXPECT_EQ(valve->AuxiliaryReservoirPressure(), 0.0);
    EXPECT_EQ(valve->ValveReservoirPressure(), 0.0);
}

TEST(DistributorValveNESt3, ESt3PilotIsTheCylinder)
{
    auto const valve = make_test_nest3("ESt3", 14);
    valve_rig<TNESt3> rig(valve);
    rig.init(5.0);
    full_load(*valve);
    rig.set_pipe(3.5);
    for (int i = 0; i < 30; ++i)
    {
        rig.run(1.0);
        // Checked every second while the cylinder fills, not just at the end, since a lag between
        // pilot and cylinder would vanish once the pressures settle.
        ASSERT_EQ(pilot_of(*valve), valve->CylinderPressure()) << "at " << rig.time << " s";
    }
    EXPECT_NEAR(valve->CylinderPressure(), 3.8, 0.05);
}

TEST(DistributorValveNESt3, LoadWeighingOfAL2)
{
    auto const valve = make_test_nest3("ESt3AL2", 14);
    valve_rig<TNESt3> rig(valve);
    rig.init(5.0);
    valve->SetLoadCurve(20.0, 40.0, 1.9);
    valve->UpdateLoadRatio(20.0);
    // 1.9 of the 3.8 bar maximum at the empty mass of 20 gives 0.5. If this were off, the share
    // measured at the end would say nothing about the relay, so the test stops.
    ASSERT_NEAR(valve->Load.LoadRatio, 0.5, 1e-12);
    rig.run(1.0);
    rig.set_pipe(3.5);
    rig.run(40.0);
    // The first part is a pipe into the load relay, so the pilot is the relay's own pressure. It
    // rises to the full 3.8 while the relay holds the cylinder at half of it, about 1.9.
    double const pilot = pilot_of(*valve);
    EXPECT_NEAR(pilot, 3.8, 0.05);
    EXPECT_NEAR(valve->CylinderPressure(), 0.5 * pilot, 0.01);
}

TEST(DistributorValveNESt3, SpeedStageOfTheRapidMode)
{
    // the cylinder over the pilot as the speed changes
    struct
    {
        int mode;
        double speed;
        // Off, the cylinder gets the pilot divided by the stage's ratio of 2.0, so 3.8 becomes
        // 1.9; engaged, it gets the whole pilot.
        double share;
    } const run[] = {
        {brake_delay::rapid, 80.0, 1.0}, {brake_delay::rapid, 60.0, 1.0},      // held down to 50 km/h
        {brake_delay::rapid, 45.0, 0.5}, {brake_delay::rapid, 60.0, 0.5},      // not taken up again under 70
        {brake_delay::rapid, 71.0, 1.0}, {brake_delay::passenger, 120.0, 0.5}, // only in R
    };
    auto const valve = make_test_nest3("ESt4-s216", 14);
    valve_rig<TNESt3> rig(valve);
    rig.init(5.0, 5.0, 3.5, 0.0, brake_delay::rapid);
    full_load(*valve);
    rig.set_pipe(3.5);
    // The rows depend on their order: one valve runs through all of them and keeps its stage from
    // row to row. 60 km/h occurs twice with different results, engaged when coming from 80 and off
    // when coming from 45.
    for (auto const& r : run)
    {
        // The mode is set on the running valve; another init would start the pressures and the
        // stage afresh and lose the history the rows rely on.
        valve->DelayMode = r.mode;
        rig.speed = r.speed;
        // Long enough for the cylinder to fill or vent to its new share after the stage has
        // switched.
        rig.run(20.0);
        double const pilot = pilot_of(*valve);
        // The pipe stays at 3.5 throughout, so the pilot must hold its level while the cylinder
        // moves between the two shares.
        EXPECT_NEAR(pilot, 3.8, 0.1);
        EXPECT_NEAR(valve->CylinderPressure(), r.share * pilot, 0.02)
            << "mode " << r.mode << " at " << r.speed << " km/h";
    }

    // disc brakes take the stage at any speed in R
    auto const discs = std::make_shared<TNESt3>(3.8, 0.2, 0.1, 100.0, 1, 7, 9, 4, 2);
    discs->ConfigureParts(14, "ESt4");
    valve_rig<TNESt3> disc_rig(discs);
    disc_rig.init(5.0, 5.0, 3.5, 0.0, brake_delay::rapid);
    full_load(*discs);
    disc_rig.set_pipe(3.5);
    disc_rig.run(40.0);
    // No speed was set on this rig, so the stage here comes from the discs and the mode.
    EXPECT_TRUE(discs->RapidEngaged);
    EXPECT_NEAR(discs->CylinderPressure(), pilot_of(*discs), 0.02);
}

TEST(DistributorValveNESt3, EDLimitOfThreeTimesTheMaximumIsAPlainPipe)
{
    auto const valve = make_test_nest3("ESt4-ED", 14);
    valve_rig<TNESt3> rig(valve);
    rig.init(5.0, 5.0, 3.5, 0.0, brake_delay::rapid);
    full_load(*valve);
    rig.speed = 100.0;
    // An emptied pipe drives the pilot above the 3.8 maximum, so a limit of just the maximum would
    // be noticed in the cylinder.
    rig.set_pipe(0.0);
    rig.run(40.0);
    auto const& limit = *valve->Parts[2];
    // 3.0 * 3.8 = 11.4 bar, more than reservoirs started at 5 bar can supply, so the part stays
    // under its limit and behaves as a pipe.
    EXPECT_EQ(limit.Input, 3.0 * 3.8);
    EXPECT_EQ(limit.Pressure(), valve->CylinderPressure());
    // Nothing is left waiting in the part: what it was given has gone on to the cylinder.
    EXPECT_EQ(limit.Flow, 0.0);
    // the full pilot at speed, nothing held back
    EXPECT_GT(pilot_of(*valve), 3.8);
    EXPECT_NEAR(valve->CylinderPressure(), pilot_of(*valve), 0.02);
    rig.set_pipe(5.0);
    // The release has to pass through the same part, so this shows that it lets air out as well as
    // in.
    rig.run(60.0);
    EXPECT_LT(valve->CylinderPressure(), 0.05);
}

TEST(DistributorValveNESt3, AntiSlipVentsTheCylinderAndKeepsThePilot)
{
    auto const valve = make_test_nest3("ESt4", 14);
    valve_rig<TNESt3> rig(valve);
    rig.init(5.0);
    full_load(*valve);
    rig.set_pipe(3.5);
    rig.run(30.0);
    double const pilot = pilot_of(*valve);
    // The speed stage is off here, so the cylinder settles at half the pilot.
    ASSERT_NEAR(valve->CylinderPressure(), 0.5 * pilot, 0.02);

    // the slip acts from the step after the one that sees it
    valve->SetAntiSlipState(2);
    // This step is left out of the measurement; the volumes are taken after it so that the next
    // step contains one full step of venting.
    rig.step();
    double const before = valve->Cylinder->Volume;
    double const pressure = valve->CylinderPressure();
    double const auxiliary = valve->AuxiliaryReservoir->Volume;
    rig.step();
    // PressureFlow is negative when its first pressure is the higher, so the volume falls by the
    // vent of one step, worked out from the pressure before that step.
    EXPECT_NEAR(valve->Cylinder->Volume - before, PressureFlow(pressure, 0.0, 0.07854, 0.25) * rig.dt, 1e-12);
    // The anti-slip part hands the flow it is given back to its source. Whatever the speed stage
    // draws to refill the falling cylinder therefore returns to the auxiliary reservoir.
    EXPECT_NEAR(valve->AuxiliaryReservoir->Volume, auxiliary, 1e-9);
    rig.run(10.0);
    EXPECT_LT(valve->CylinderPressure(), 0.05);
    // The first part holds a pressure of its own, so venting the cylinder leaves the pilot
    // standing. That is why the cylinder can return to the same share below without a new
    // application.
    EXPECT_NEAR(pilot_of(*valve), pilot, 0.01);

    // the slip over, the cylinder fills again
    valve->SetAntiSlipState(0);
    rig.run(20.0);
    EXPECT_NEAR(valve->CylinderPressure(), 0.5 * pilot, 0.02);
}

TEST(DistributorValveNESt3, ReleaserOfThe3dActsForOneStep)
{
    for (char const* type : {"ESt3", "ESt3-3d"})
    {
        SCOPED_TRACE(type);
        auto const valve = make_test_nest3(type, 14);
        valve_rig<TNESt3> rig(valve);
        rig.init(5.0);
        full_load(*valve);
        rig.set_pipe(3.5);
        rig.run(30.0);
        double const control = valve->ControlReservoirPressure();
        valve->SetReleaserFlag(true);
        rig.step();
        double const after_one = valve->ControlReservoirPressure();
        EXPECT_LT(after_one, control);
        bool const continuous = valve->ContinuousRelease;
        // With continuous release the flag outlasts the step; otherwise the valve clears it itself
        // within that one step.
        EXPECT_EQ(valve->ReleaserFlag(), continuous);
        if (continuous)
        {
            // it acts until the control reservoir is down to 0.3 above the valve reservoir
            double const took = rig.run_until([&] { return !valve->ReleaserFlag(); }, 120.0);
            // More than ten steps of 0.01 s, so the release really is continuous. A NaN would fail
            // this comparison too.
            EXPECT_GT(took, 0.1);
            // The 0.3 at which the releaser stops, plus 0.01 of margin.
            EXPECT_LT(valve->ControlReservoirPressure(), valve->ValveReservoirPressure() + 0.31);
        }
        else
        {
            // one step's vent, no more
            EXPECT_GT(control - after_one, 0.0);
            rig.run(5.0);
            // With the flag cleared, five more seconds must not lower the control reservoir any
            // further; 0.01 bar is left for settling.
            EXPECT_GT(valve->ControlReservoirPressure(), after_one - 0.01);
            EXPECT_GT(valve->ControlReservoirPressure(), 4.9);
        }
    }
}

TEST(DistributorValveNESt3, HBG300StopsThePilotAtTheMaximum)
{
    struct
    {
        char const* type;
        double least;
        // The limited pilot may pass 3.8 slightly before its filling stops, hence 3.85. Without
        // the limit it climbs past 4.0, and the auxiliary reservoir, started at 5 bar, bounds it.
        double most;
    } const cases[] = {{"ESt3-HBG300", 3.8, 3.85}, {"ESt3", 4.0, 5.0}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.type);
        auto const valve = make_test_nest3(c.type, 14);
        valve_rig<TNESt3> rig(valve);
        rig.init(5.0);
        full_load(*valve);
        // A service application to 3.5 would end near 3.8 in any case; emptying the pipe asks for
        // much more and so separates the two types.
        rig.set_pipe(0.0);
        rig.run(60.0);
        EXPECT_GE(valve->CylinderPressure(), c.least);
        EXPECT_LE(valve->CylinderPressure(), c.most);
    }
}

TEST(DistributorValveNESt3, UnknownSizeNeitherFillsNorVents)
{
    auto const valve = make_test_nest3("ESt3", 13);
    valve_rig<TNESt3> rig(valve);
    rig.init(5.0);
    full_load(*valve);
    rig.set_pipe(3.5);
    rig.run(30.0);
    EXPECT_TRUE(braking(*valve));
    // The valve does go into braking, but its filling nozzles are 0.0, so the cylinder must stay
    // at exactly zero, not merely near it.
    EXPECT_EQ(valve->CylinderPressure(), 0.0);

    // released with air in the cylinder: it stays
    auto const held = make_test_nest3("ESt3", 13);
    valve_rig<TNESt3> held_rig(held);
    // The pipe stands at 5.0 with air in the cylinder. A start above 1 bar sets the braking flag,
    // so the valve first has to release during the run.
    held_rig.init(5.0, 5.0, 3.5, 2.0);
    full_load(*held);
    double const started = held->CylinderPressure();
    // An empty cylinder would also stay as it was, so the test needs real pressure to hold.
    ASSERT_GT(started, 0.5);
    held_rig.run(30.0);
    EXPECT_FALSE(braking(*held));
    EXPECT_NEAR(held->CylinderPressure(), started, 1e-9);
}

// --- the relay parts on their own ----------------------------------------------------------------

namespace
{

// a part between a source at 5 bar and an output, given a flow of 0.3
struct part_rig
{
    static constexpr double dt = 0.01;
    static constexpr double given = 0.3;

    // The source and the output are created by their member initialisers before this body runs.
    // The flow is added last and stays pending in the part until Update shares it out.
    part_rig(std::shared_ptr<TPrzekladnik> p, double own, double out) : part(std::move(p))
    {
        source->SetCapacity(10.0);
        source->SetPressure(5.0);
        output->SetCapacity(10.0);
        output->SetPressure(out);
        part->Source = source;
        part->Output = output;
        part->SetPressure(own);
        part->AddFlow(given);
    }

    std::shared_ptr<TPrzekladnik> part;
    std::shared_ptr<TReservoir> source{std::make_shared<TReservoir>()};
    std::shared_ptr<TReservoir> output{std::make_shared<TReservoir>()};
};

} // namespace

TEST(RelayParts, OneUpdateOfEachKind)
{
    double const dt = part_rig::dt;
    double const given = part_rig::given;
    // A vent is negative because the output loses air; the flow goes to the open air, so no source
    // appears in it.
    auto const vent = [dt](double out, double opening, double limit)
    { return -VentFlowToLimit(out, 0.0, opening, limit, 0.1) * dt; };
    // The 5.0 is the source pressure that part_rig sets; the two have to change together.
    auto const fill = [dt](double out, double opening, double limit)
    { return FillFlowToLimit(5.0, out, opening, limit, 0.1) * dt; };
    double const relay = TPrzekCiagly::Opening;
    // A size of 16 gives a diameter of 0.4 * 16 = 6.4 and an opening of 0.03217, the same as for
    // "ESt4-s216" above.
    double const s216 = (0.4 * 16.0) * (0.4 * 16.0) * 0.7854 / 1000.0;

    struct
    {
        std::string name;
        std::function<std::shared_ptr<TPrzekladnik>()> make;
        double own;
        double out;
        double output_flow; // what the output is given
        // Negative when the part draws from the source to fill, positive when it hands the given
        // flow back.
        double source_flow;
        // Pipes and limiters keep nothing, so it is 0 for them. A relay has a volume of its own:
        // the given flow stays there and the output is moved separately.
        double own_flow; // left for the valve to apply
    } const cases[] = {
        {"pipe", [] { return std::make_shared<TRura>(); }, 0.0, 2.0, given, 0.0, 0.0},
        {"anti-slip, no slip", [] { return std::make_shared<TPrzeciwposlizg>(); }, 0.0, 2.0, given, 0.0, 0.0},
        {"anti-slip, slipping",
         []
         {
             auto p = std::make_shared<TPrzeciwposlizg>();
             p->SetSlipActive(true);
             return p;
         },
         0.0, 2.0, PressureFlow(2.0, 0.0, 0.07854, 0.25) * dt, given, 0.0},
        {"ED under its limit",
         []
         {
             auto p = std::make_shared<TPrzekED>();
             // The output at 2.0 is under the limit of 3.0, so the part passes the flow on like a
             // pipe.
             p->SetEDPressure(3.0);
             return p;
         },
         0.0, 2.0, given, 0.0, 0.0},
        {"ED over its limit",
         []
         {
             auto p = std::make_shared<TPrzekED>();
             // Now 2.0 is over the limit of 1.0: the output vents towards 1.0 and the given flow
             // goes back to the source.
             p->SetEDPressure(1.0);
             return p;
         },
         0.0, 2.0, vent(2.0, 0.07854, 1.0), given, 0.0},
        {"load weighing venting",
         []
         {
             auto p = std::make_shared<TPrzekCiagly>();
             // The target is 0.5 * 2.0 = 1.0 and the output stands at 2.0, so it vents. The source
             // is not involved.
             p->SetRatio(0.5);
             return p;
         },
         2.0, 2.0, vent(2.0, relay, 1.0), 0.0, given},
        {"load weighing filling",
         []
         {
             auto p = std::make_shared<TPrzekCiagly>();
             // Same target of 1.0, but the output is at 0.5: it fills, and the source loses
             // exactly what the output gains.
             p->SetRatio(0.5);
             return p;
         },
         2.0, 0.5, fill(0.5, relay, 1.0), -fill(0.5, relay, 1.0), given},
        {"local brake above the own pressure",
         []
         {
             auto p = std::make_shared<TPrzek_PZZ>();
             // The higher of the own and the local pressure is the target: 2.0 over 1.0 here, so
             // the output fills from 0.5 towards 2.0.
             p->SetLocalPressure(2.0);
             return p;
         },
         1.0, 0.5, fill(0.5, relay, 2.0), -fill(0.5, relay, 2.0), given},
        {"local brake below the own pressure",
         []
         {
             auto p = std::make_shared<TPrzek_PZZ>();
             // The local 0.5 is below the own 1.0, so 1.0 stays the target and the output vents
             // down from 2.0.
             p->SetLocalPressure(0.5);
             return p;
         },
         1.0, 2.0, vent(2.0, relay, 1.0), 0.0, given},
        {"speed stage off",
         []
         {
             auto p = std::make_shared<TRapid>();
             // Off, the target is the own pressure over the ratio, 2.0 / 2.0 = 1.0.
             p->SetRapidParameters(2.0, 16.0);
             return p;
         },
         2.0, 0.5, fill(0.5, s216, 1.0), -fill(0.5, s216, 1.0), given},
        {"speed stage on",
         []
         {
             auto p = std::make_shared<TRapid>();
             // A size of 0.0 selects DefaultOpening instead of a closed nozzle. With the stage on,
             // the target is the whole own pressure of 2.0, so an output at 2.5 vents.
             p->SetRapidParameters(2.0, 0.0);
             p->SetRapidActive(true);
             return p;
         },
         2.0, 2.5, vent(2.5, TRapid::DefaultOpening, 2.0), 0.0, given},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row makes a new part, so no switch or pending flow carries over from the row
        // before.
        part_rig rig(c.make(), c.own, c.out);
        rig.part->Update(dt);
        EXPECT_NEAR(rig.output->Flow, c.output_flow, 1e-6);
        EXPECT_NEAR(rig.source->Flow, c.source_flow, 1e-12);
        EXPECT_NEAR(rig.part->Flow, c.own_flow, 1e-12);
        // The expected flows come from the same flow functions the parts can use; were they zero
        // on both sides, the comparisons above would pass without showing anything.
        EXPECT_NE(rig.output->Flow, 0.0);
    }

    // the pipes read as their output, the relays as themselves
    part_rig pipe(std::make_shared<TRura>(), 1.0, 2.0);
    // The part was given 1.0 of its own, yet it reads the 2.0 of its output. The relay below, set
    // up with the same numbers, reads 1.0.
    EXPECT_EQ(pipe.part->Pressure(), 2.0);
    part_rig own(std::make_shared<TRapid>(), 1.0, 2.0);
    EXPECT_EQ(own.part->Pressure(), 1.0);
}
