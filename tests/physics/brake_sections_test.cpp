/*
 * Checks how the brake lines of a vehicle definition end up in the fields of TVehicleParameters,
 * with their name tables, defaults and units. Most tests hand one line of text straight to a
 * section reader of a fresh vehicle and compare the fields afterwards. The table tests go through
 * read_definition instead, because their rows are separate lines below a header. Reading a second
 * line into the same vehicle tells values that are kept from values that fall back to a default.
 * The pipe pressure test also depends on Global.simulation_random, which reading a "Brake:" line
 * advances.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/random.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

namespace
{

std::string const data_folder = std::string(KQ29_TEST_DATA_DIR) + "/";

// A fresh vehicle that has read the text as its definition.
std::unique_ptr<TVehicleParameters> read_definition(std::string const& Text)
{
    // The folder has to stay alive until the definition has been read. The file is called case.fiz
    // because the vehicle below has the type name "case", by which the reader finds it.
    scratch_folder folder{"kq29-brakes-"};
    write_file("case.fiz", Text);
    auto vehicle = std::make_unique<TVehicleParameters>(0.0, "case", "v1", 0);
    // A gtest ASSERT would not compile in a function that returns a value. A failed read is
    // therefore only reported, and the caller still gets its vehicle.
    EXPECT_TRUE(vehicle->ReadFizDefinition(""));
    return vehicle;
}

// --- "Brake:" -------------------------------------------------------------------

TEST(brake_section, the_valve_kind_comes_from_its_name_and_the_family_from_the_kind)
{
    // NESt3 has an entry of its own and gives 18 with family 0, although it contains ESt too.
    // XESt3 matches no entry, but the ESt inside it still gives 19 and family 5. A name that fits
    // neither way, such as Foo, gives 29 and family 0.
    struct valve_case
    {
        char const* line;
        int valve;
        int subsystem;
    } const cases[] = {
        {"Brake: BrakeValve=ESt3AL2", 22, 5}, {"Brake: BrakeValve=XESt3", 19, 5}, // unknown, but an ESt
        {"Brake: BrakeValve=est3", 29, 0},                                        // the letter case counts
        {"Brake: BrakeValve=Foo", 29, 0},     {"Brake: MaxBP=3.8", 29, 0},        // no valve named
        {"Brake: BrakeValve=W", 1, 1},        {"Brake: BrakeValve=W_Lu_XR", 4, 1},
        {"Brake: BrakeValve=K", 5, 0},        {"Brake: BrakeValve=KE", 15, 6},
        {"Brake: BrakeValve=EStED", 17, 7},   {"Brake: BrakeValve=NESt3", 18, 0},
        {"Brake: BrakeValve=LSt", 20, 7},     {"Brake: BrakeValve=ESt4", 21, 5},
        {"Brake: BrakeValve=EP1", 23, 5},     {"Brake: BrakeValve=EP2", 24, 5},
        {"Brake: BrakeValve=M483", 25, 0},    {"Brake: BrakeValve=CV1_L_TR", 26, 9},
        {"Brake: BrakeValve=CV1", 27, 9},     {"Brake: BrakeValve=CV1_R", 28, 0},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadBrakeSection(c.line);
        EXPECT_EQ(mvp.BrakeValve, c.valve) << c.line;
        EXPECT_EQ(mvp.BrakeSubsystem, c.subsystem) << c.line;
    }
    // a definition without a "Brake:" line has no valve at all
    auto const none = read_definition("Param. Category=train\n");
    // This case needs the whole reader, since ReadBrakeSection stores a kind even for a line that
    // names no valve: 29 for MaxBP=3.8 above.
    EXPECT_EQ(none->BrakeValve, brakevalve_none);
    EXPECT_EQ(none->BrakeSubsystem, 0);
}

TEST(brake_section, block_materials_and_compressor_sources_are_words)
{
    // The numbers are fixed codes, not positions in this table: Disk1+Mg gives 137, while plain
    // Disk1 gives 9 in the cylinder test below. An unknown compressor source gives 1 and not 0,
    // because 0 is the code of Main.
    struct word_case
    {
        char const* keys;
        int material;
        int power;
    } const cases[] = {
        {"BM=Disk1+Mg CompressorPower=Coupler2", 137, 5},
        {"BM=P10-Bgu CompressorPower=Main", 1, 0},
        {"BM=P10-Bg CompressorPower=Converter", 2, 2},
        {"BM=FR510 CompressorPower=Engine", 17, 3},
        {"BM=P10yBgu CompressorPower=Coupler1", 16, 4},
        {"BM=disk1 CompressorPower=Battery", 0, 1}, // words of neither table
        {"RM=1", 0, 1},                             // no keys
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        // No word in the table has the code 99, so a 0 afterwards proves that an unknown or absent
        // BM is overwritten and does not leave the old value standing.
        mvp.BM = 99;
        // MaxBP and BCN must both be above zero here, otherwise the reader would not get as far as
        // BM.
        mvp.ReadBrakeSection(std::string("Brake: MaxBP=3.8 BCN=2 ") + c.keys);
        EXPECT_EQ(mvp.BM, c.material) << c.keys;
        EXPECT_EQ(mvp.CompressorPower, c.power) << c.keys;
    }
}

TEST(brake_section, the_cylinder_keys_are_read_only_for_a_train_brake_with_cylinders)
{
    // The values differ from those expected when the keys are skipped, such as RM=0.5 against 1.0
    // and RV=80 against 55, so a key read by mistake shows up.
    std::string const cylinder_keys = " MaxLBP=2 BCR=0.2 BCD=0.1 BCM=5 BVV=10 BM=Disk1 RM=0.5 RV=80";
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        // Starting at 7 shows that the reader itself writes the zero.
        mvp.BrakeCylMult = 7.0;
        mvp.ReadBrakeSection("Brake: MaxBP=0 BCN=4" + cylinder_keys);
        EXPECT_DOUBLE_EQ(mvp.BrakeCylMult, 0.0); // no train brake force
        // Without a train brake not even the number of cylinders is taken from the line, which
        // says 4.
        EXPECT_EQ(mvp.BCN, 0);
        EXPECT_DOUBLE_EQ(mvp.BCR, 0.0);
        EXPECT_DOUBLE_EQ(mvp.MaxLBP, 0.0);
        EXPECT_DOUBLE_EQ(mvp.BVV, 0.0);
        EXPECT_EQ(mvp.BM, 0);
        EXPECT_DOUBLE_EQ(mvp.RM, 1.0);
        EXPECT_DOUBLE_EQ(mvp.RV, 55.0);
    }
    {
        // a train brake without cylinders reads their number and stops there
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadBrakeSection("Brake: MaxBP=3.8 BCN=0" + cylinder_keys);
        EXPECT_DOUBLE_EQ(mvp.MaxBP, 3.8);
        EXPECT_DOUBLE_EQ(mvp.BCR, 0.0);
        EXPECT_DOUBLE_EQ(mvp.BrakeCylMult, 0.0);
        EXPECT_EQ(mvp.BM, 0);
    }
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadBrakeSection("Brake: MaxBP=3.8 BCN=4" + cylinder_keys);
        // With BCR=0.2 this is 314.159 * 0.04 = 12.566. The number of cylinders does not enter
        // here, while the volume below counts all four and comes to about 0.0503.
        EXPECT_NEAR(mvp.BrakeCylMult, 12.566, 0.001); // 100 pi BCR^2
        EXPECT_DOUBLE_EQ(mvp.BrakeCylVolume, std::numbers::pi * 0.04 * 0.1 * 4);
        EXPECT_DOUBLE_EQ(mvp.MaxLBP, 2.0);
        EXPECT_DOUBLE_EQ(mvp.BCM, 5.0);
        EXPECT_DOUBLE_EQ(mvp.BRE, 1.0); // the default text
        EXPECT_DOUBLE_EQ(mvp.BVV, 10.0);
        EXPECT_EQ(mvp.BM, 9);
        EXPECT_DOUBLE_EQ(mvp.RM, 0.5);
        EXPECT_DOUBLE_EQ(mvp.RV, 80.0);
        // The keys contain neither BCMlo nor TareMaxBP, either of which raises this flag in the
        // next test.
        EXPECT_EQ(mvp.LoadFlag, 0);
    }
}

TEST(brake_section, small_pressures_and_given_units_are_converted)
{
    // Very small pressures count as not given. MaxLBP=0.005 gives way to the 3.8 of MaxBP, and
    // MaxASBP=0.005 becomes 0, but MaxASBP=0.01 is already kept as it stands.
    struct pressure_case
    {
        char const* keys;
        double max_lbp;
        double max_asbp;
        int load_flag;
    } const cases[] = {
        {"MaxLBP=0 MaxASBP=0.005", 3.8, 0.0, 0}, // the independent brake works up to MaxBP
        {"MaxLBP=0.005 MaxASBP=0.01", 3.8, 0.01, 0},
        {"MaxLBP=2.5 MaxASBP=0.3 BCMlo=2", 2.5, 0.3, 1}, // a load setting for the empty vehicle
        {"TareMaxBP=1.5", 3.8, 0.0, 1},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        // The fixed part supplies a train brake with cylinders, without which MaxLBP would not be
        // read.
        mvp.ReadBrakeSection(std::string("Brake: MaxBP=3.8 BCN=2 BCR=0.2 ") + c.keys);
        EXPECT_DOUBLE_EQ(mvp.MaxLBP, c.max_lbp) << c.keys;
        EXPECT_DOUBLE_EQ(mvp.MaxASBP, c.max_asbp) << c.keys;
        EXPECT_EQ(mvp.LoadFlag, c.load_flag) << c.keys;
    }

    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.AirLeakRate = 0.5;
    // Neither key needs a train brake, so the line can do without MaxBP. The force becomes 5 *
    // 1000 and the rate 2 / 100.
    mvp.ReadBrakeSection("Brake: TBF=5 AirLeakRate=2");
    EXPECT_DOUBLE_EQ(mvp.TBF, 5000.0);       // kN to N
    EXPECT_DOUBLE_EQ(mvp.AirLeakRate, 0.02); // percent
    // a later line without the keys keeps the force and takes the default rate
    mvp.ReadBrakeSection("Brake: MaxBP=3.8");
    // The kept force is already in N; converting it a second time would give 5000000.
    EXPECT_DOUBLE_EQ(mvp.TBF, 5000.0);
    EXPECT_DOUBLE_EQ(mvp.AirLeakRate, 0.01);
}

TEST(brake_section, other_keys_take_their_default_texts)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // Both fields start away from their defaults, so the -1 and -3 expected below must have been
    // written by the reader.
    mvp.LPOn = 4.0;
    mvp.HandlePipeUnlockPos = 1.0;
    mvp.ReadBrakeSection("Brake: NBpA=4 MBF=100 Size=16 Vv=1.5 UBB2=6 CompressorTankValve=Yes");
    EXPECT_EQ(mvp.NBpA, 4);
    EXPECT_DOUBLE_EQ(mvp.MBF, 100.0);
    EXPECT_EQ(mvp.Size, 16);
    EXPECT_DOUBLE_EQ(mvp.Vv, 1.5);
    EXPECT_EQ(mvp.UBB2, 6);
    EXPECT_TRUE(mvp.CompressorTankValve);
    EXPECT_DOUBLE_EQ(mvp.LPOn, -1.0);
    EXPECT_DOUBLE_EQ(mvp.LPOff, -1.0);
    EXPECT_DOUBLE_EQ(mvp.HandlePipeUnlockPos, -3.0);
    EXPECT_FALSE(mvp.ReleaserPowerPosLock);

    // the releaser of a diesel vehicle waits for the controller at neutral unless told otherwise
    for (int const engine : {5, 7})
    {
        TVehicleParameters diesel(0.0, "t1", "v1", 0);
        // The engine type has to be set before the line is read, because the default of
        // ReleaserPowerPosLock is chosen during the reading.
        diesel.EngineType = engine;
        diesel.ReadBrakeSection("Brake: MaxBP=3.8");
        EXPECT_TRUE(diesel.ReleaserPowerPosLock) << engine;
        diesel.ReadBrakeSection("Brake: ReleaserPowerPosLock=No");
        EXPECT_FALSE(diesel.ReleaserPowerPosLock) << engine;
    }
}

TEST(brake_section, the_running_pipe_pressure_varies_a_little_unless_given)
{
    Global.simulation_random.seed(2027);
    // The copy must be taken after seeding and before the first vehicle is read. It then repeats
    // the numbers the readers draw, without advancing the shared engine.
    auto probe = Global.simulation_random;
    std::vector<double> pressures;
    for (int vehicle = 0; vehicle < 2; ++vehicle)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadBrakeSection("Brake: MaxBP=3.8");
        // The pressures are stored in reading order, and the replay below relies on it to match
        // each one with its own two draws.
        pressures.push_back(mvp.ValveRefPressure);
        EXPECT_DOUBLE_EQ(mvp.HiPP, mvp.ValveRefPressure);
        EXPECT_DOUBLE_EQ(mvp.LoPP, 3.5);
        EXPECT_DOUBLE_EQ(mvp.DeltaPipePress, mvp.HiPP - 3.5);
    }
    EXPECT_NE(pressures[0], pressures[1]);
    // two draws in 0..10 of the simulation engine, the second minus the first
    auto const draw = [&probe] { return static_cast<double>(probe()) / 4294967295.0 * 10.0; };
    for (double const pressure : pressures)
    {
        // The difference of two draws lies between -10 and 10, so the pressure stays within 0.01
        // of 5. Draws of 2 and then 9 give 5.007.
        EXPECT_GE(pressure, 4.99);
        EXPECT_LE(pressure, 5.01);
        // Two statements fix the order of the draws. Within one expression the compiler could make
        // either call first, which would turn the sign of the difference.
        double const first = draw();
        double const second = draw();
        EXPECT_NEAR(pressure, 5.0 + (second - first) * 0.001, 1e-12);
    }

    // With HiPP=3 the default lower pressure of 3.5 is brought down to 3, which leaves a
    // difference of 0. With HiPP=4.8 it stays at 3.5 and the difference is 1.3.
    struct pipe_case
    {
        char const* keys;
        double high;
        double low;
    } const cases[] = {
        {"HiPP=4.8", 4.8, 3.5},
        {"HiPP=3", 3.0, 3.0}, // the lowest service pressure is never above the running one
        {"HiPP=5 LoPP=3.2", 5.0, 3.2},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadBrakeSection(std::string("Brake: ") + c.keys);
        EXPECT_DOUBLE_EQ(mvp.ValveRefPressure, c.high) << c.keys;
        EXPECT_DOUBLE_EQ(mvp.HiPP, c.high) << c.keys;
        EXPECT_DOUBLE_EQ(mvp.LoPP, c.low) << c.keys;
        EXPECT_NEAR(mvp.DeltaPipePress, c.high - c.low, 1e-12) << c.keys;
    }
    // a given pressure still takes its two draws, so that the engine stays in step
    probe = Global.simulation_random;
    // The three readings above took six draws that the old probe had not made, hence the new copy.
    // Comparing engines compares their whole state, so one draw or three would fail too.
    probe.discard(2);
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadBrakeSection("Brake: HiPP=4.8");
    EXPECT_EQ(Global.simulation_random, probe);
}

TEST(brake_section, the_compressor_pressures_follow_the_cab_once_a_rear_pressure_is_given)
{
    // Without a rear key the common MinCP and MaxCP go into the B fields and the A fields stay 0.
    // One rear key is enough to fill the A fields as well, and the rear value left out is taken
    // from the common one: MinCP_B=6 alone gives 7 and 8 in front, 6 and 8 behind.
    struct compressor_case
    {
        char const* keys;
        bool per_cab;
        double min_a, max_a, min_b, max_b;
    } const cases[] = {
        {"", false, 0.0, 0.0, 7.0, 8.0},
        {"MinCP_B=6 MaxCP_B=9", true, 7.0, 8.0, 6.0, 9.0},
        // only one rear pressure: the front cab still gets both of its own
        {"MinCP_B=6", true, 7.0, 8.0, 6.0, 8.0},
        {"MaxCP_B=9", true, 7.0, 8.0, 7.0, 9.0},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadBrakeSection(std::string("Brake: MinCP=7 MaxCP=8 ") + c.keys);
        EXPECT_EQ(mvp.CompressorPerCab, c.per_cab) << c.keys;
        EXPECT_DOUBLE_EQ(mvp.MinCP_A, c.min_a) << c.keys;
        EXPECT_DOUBLE_EQ(mvp.MaxCP_A, c.max_a) << c.keys;
        EXPECT_DOUBLE_EQ(mvp.MinCP_B, c.min_b) << c.keys;
        EXPECT_DOUBLE_EQ(mvp.MaxCP_B, c.max_b) << c.keys;
    }
}

// --- "SpringBrake:", "Blending:", "DCEMUED:", "UCList:" ----------------------------

TEST(spring_brake_section, the_first_line_creates_the_cylinder_and_every_line_latches_the_spring)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // Both flags start raised to show that reading the line clears them.
    mvp.SpringBrake.Activate = true;
    mvp.SpringBrake.ShutOff = true;
    mvp.ReadSpringBrakeSection("SpringBrake: MBF=60 MaxSP=6 ResetP=4 ValvePNBArea=0.3");
    auto const cylinder = mvp.SpringBrake.Cylinder;
    // The test has to stop here on null, since the next check reads through the pointer.
    ASSERT_NE(cylinder, nullptr);
    EXPECT_DOUBLE_EQ(cylinder->Capacity, 1.0); // the default volume
    EXPECT_DOUBLE_EQ(mvp.SpringBrake.MBF, 60.0);
    EXPECT_DOUBLE_EQ(mvp.SpringBrake.MaxSP, 6.0);
    EXPECT_DOUBLE_EQ(mvp.SpringBrake.ResetP, 4.0);
    EXPECT_DOUBLE_EQ(mvp.SpringBrake.MinFP, 0.1);
    EXPECT_DOUBLE_EQ(mvp.SpringBrake.PressOff, -1.0);
    EXPECT_DOUBLE_EQ(mvp.SpringBrake.PressOn, -2.0);
    EXPECT_EQ(mvp.SpringBrake.MTC, 127);
    // The valve follows from the area: 0.3 switches it on, and the 0 in the second line switches
    // it off again.
    EXPECT_TRUE(mvp.SpringBrake.PNBValve);
    EXPECT_TRUE(mvp.SpringBrake.Latched);
    EXPECT_FALSE(mvp.SpringBrake.Activate);
    EXPECT_FALSE(mvp.SpringBrake.ShutOff);

    // Cleared by hand, so that the last check shows the second line latching the spring anew.
    mvp.SpringBrake.Latched = false;
    mvp.ReadSpringBrakeSection("SpringBrake: Volume=2.5 MTC=3 ValvePNBArea=0");
    EXPECT_EQ(mvp.SpringBrake.Cylinder, cylinder); // the same cylinder, larger
    // This looks through the pointer taken before the second line, so the volume was changed in
    // place and earlier holders of the cylinder see it.
    EXPECT_DOUBLE_EQ(cylinder->Capacity, 2.5);
    EXPECT_EQ(mvp.SpringBrake.MTC, 3);
    EXPECT_FALSE(mvp.SpringBrake.PNBValve);
    EXPECT_TRUE(mvp.SpringBrake.Latched);
}

TEST(blending_section, the_speeds_default_to_the_vehicles_top_speed)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // The top speed must be known before the section is read, because both speed defaults are
    // copied from it at that moment.
    mvp.Vmax = 87.5;
    mvp.MED_Vmin = 3.0;
    mvp.ReadBlendingSection("Blending: MED_EPVC=Yes MED_FirstDelayED=1.5");
    EXPECT_DOUBLE_EQ(mvp.MED_Vmax, 87.5);
    EXPECT_DOUBLE_EQ(mvp.MED_Vref, 87.5);
    EXPECT_DOUBLE_EQ(mvp.MED_Vmin, 0.0);
    EXPECT_DOUBLE_EQ(mvp.MED_amax, 9.81);
    EXPECT_DOUBLE_EQ(mvp.MED_FrEDFactor, 1.0);
    EXPECT_TRUE(mvp.MED_EPVC);
    EXPECT_FALSE(mvp.MED_Ncor);
    EXPECT_DOUBLE_EQ(mvp.MED_FirstDelayED, 1.5);

    mvp.ReadBlendingSection("Blending: MED_Vmax=100 MED_Vref=60 MED_amax=1.2 MED_FrEDFactor=0.8");
    // A given speed is not limited by the vehicle: 100 stays although Vmax is 87.5.
    EXPECT_DOUBLE_EQ(mvp.MED_Vmax, 100.0);
    EXPECT_DOUBLE_EQ(mvp.MED_Vref, 60.0);
    EXPECT_DOUBLE_EQ(mvp.MED_amax, 1.2);
    EXPECT_DOUBLE_EQ(mvp.MED_FrEDFactor, 0.8);
}

TEST(dcemued_section, absent_keys_are_zero)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadDCEMUEDSection("DCEMUED: CouplerCheck=3 EP_max_Vel=30 EP_min_Im=400 EP_delay=0.5");
    EXPECT_EQ(mvp.CouplerCheck, 3);
    EXPECT_DOUBLE_EQ(mvp.EP_max_Vel, 30.0);
    EXPECT_DOUBLE_EQ(mvp.EP_min_Im, 400.0);
    EXPECT_DOUBLE_EQ(mvp.EP_delay, 0.5);
    // The first line left other values in the remaining three fields, so their zeros show that an
    // absent key resets and does not keep.
    mvp.ReadDCEMUEDSection("DCEMUED: EP_delay=1");
    EXPECT_EQ(mvp.CouplerCheck, 0);
    EXPECT_DOUBLE_EQ(mvp.EP_max_Vel, 0.0);
    EXPECT_DOUBLE_EQ(mvp.EP_min_Im, 0.0);
    EXPECT_DOUBLE_EQ(mvp.EP_delay, 1.0);
}

// --- the tables -----------------------------------------------------------------

TEST(brake_position_rows, a_row_needs_five_tokens)
{
    log_lines log;
    // The last row shows that a semicolon and a tab part tokens just as a blank does, and that a
    // sixth token is ignored.
    auto const mvp = read_definition("Cntrl. BrakeSystem=Pneumatic BCPN=6\n"
                                     "-1 -1 0.5 0 Pneumatic\n"
                                     "1 0.25 0.1 0.2 ElectroPneumatic\n"
                                     "3 0.5 0 0\n"
                                     "12;1\t2 3 other extra\n");
    EXPECT_EQ(log.count_starting_with("Read BPT: "), 1u);
    auto const lines = log.take();
    // The number counts the rows of the table, not the lines of the file: the short row is the
    // third below the header.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Read BPT: arguments missing in line 3"), lines.end());

    struct position_case
    {
        int notch;
        double value1, value2, value3;
        // Pneumatic gives 1 and ElectroPneumatic 2, while a word that is neither gives 0 and the
        // row is still stored.
        int mode;
    } const cases[] = {
        {-2, -1.0, -1.0, 0.0, 1},                                                // the constructor's
        {-1, -1.0, 0.5, 0.0, 1},  {1, 0.25, 0.1, 0.2, 2}, {3, 0.0, 0.0, 0.0, 1}, // the short row stored nothing
        {12, 1.0, 2.0, 3.0, 0},                                                  // a new notch; a word of no mode
    };
    for (auto const& c : cases)
    {
        // Stopping here keeps at() from throwing on a missing notch.
        ASSERT_EQ(mvp->BrakePosTable.count(c.notch), 1u) << c.notch;
        auto const& position = mvp->BrakePosTable.at(c.notch);
        EXPECT_DOUBLE_EQ(position.Value1, c.value1) << c.notch;
        EXPECT_DOUBLE_EQ(position.Value2, c.value2) << c.notch;
        EXPECT_DOUBLE_EQ(position.Value3, c.value3) << c.notch;
        EXPECT_EQ(position.Mode, c.mode) << c.notch;
    }
    // Four rows cannot make fourteen entries: the table read is merged into the one from the
    // constructor, which is not emptied first.
    EXPECT_EQ(mvp->BrakePosTable.size(), 14u);
}

TEST(compressor_list_rows, eight_rows_fit_after_the_constructors_entry)
{
    std::string text = "CompressorList: Size=9 Default=1\n";
    for (int row = 1; row <= 9; ++row)
    {
        // Each column has its own range, so row 3 reads "3 13 23 33" and swapped columns would be
        // noticed.
        text += std::to_string(row) + " " + std::to_string(10 + row) + " " + std::to_string(20 + row) + " " +
                std::to_string(30 + row) + "\n";
    }
    log_lines log;
    auto const mvp = read_definition(text + "endCL\n");
    // Together with the next check this proves that the message about the capacity is the single
    // one, and that it comes once for the ninth row.
    EXPECT_EQ(log.count_starting_with("Read CompressorList: "), 1u);
    EXPECT_EQ(log.count_starting_with("Read CompressorList: number of entries exceeded capacity of the data table"),
              1u);
    // Entry 0 keeps the constructor's values, so row n lands in entry n.
    EXPECT_EQ(mvp->CompressorListAllow[0], 0);
    EXPECT_EQ(mvp->CompressorListSpeed[0], 1);
    EXPECT_EQ(mvp->CompressorListMinFactor[0], 1);
    EXPECT_EQ(mvp->CompressorListMaxFactor[0], 1);
    for (int entry = 1; entry <= 8; ++entry)
    {
        EXPECT_EQ(mvp->CompressorListAllow[entry], entry);
        EXPECT_EQ(mvp->CompressorListSpeed[entry], 10 + entry);
        EXPECT_EQ(mvp->CompressorListMinFactor[entry], 20 + entry);
        EXPECT_EQ(mvp->CompressorListMaxFactor[entry], 30 + entry);
    }
}

TEST(compressor_list_rows, a_row_needs_four_tokens)
{
    log_lines log;
    // The second row is one token short. The list also has no endCL and ends with the text.
    auto const mvp = read_definition("CompressorList: Size=2\n2 1 1 1\n1 2 3\n0 2 1 1\n");
    auto const lines = log.take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Read CompressorList: arguments missing in line 2"), lines.end());
    EXPECT_EQ(mvp->CompressorListAllow[1], 2);
    EXPECT_EQ(mvp->CompressorListAllow[2], 0); // the row after the short one
    // The 0 in Allow would look the same in an untouched entry, so it is the speed of 2 that
    // proves the row arrived here.
    EXPECT_EQ(mvp->CompressorListSpeed[2], 2);
    // Had the short row used up an entry, the last row would have landed in this one.
    EXPECT_EQ(mvp->CompressorListAllow[3], 0);
    EXPECT_EQ(mvp->CompressorListSpeed[3], 0);
}

// --- a whole definition -----------------------------------------------------------

TEST(brake_definition, every_brake_section_of_a_definition_reaches_its_reader)
{
    TVehicleParameters mvp(0.0, "brakes", "v1", 0);
    // The expected values mirror the definition named "brakes" in the data folder, so the two have
    // to be changed together.
    ASSERT_TRUE(mvp.ReadFizDefinition(data_folder));

    EXPECT_EQ(mvp.BrakeValve, brakevalve_ESt3AL2);
    EXPECT_EQ(mvp.BM, 137);
    // A drawn pressure would lie between 4.99 and 5.01, so 5.1 must come from the definition.
    EXPECT_DOUBLE_EQ(mvp.HiPP, 5.1);
    EXPECT_EQ(mvp.CompressorPower, compressorpower_converter);
    EXPECT_TRUE(mvp.CompressorPerCab);
    EXPECT_EQ(mvp.BrakeHandle, 15);
    EXPECT_DOUBLE_EQ(mvp.BrakePosTable.at(12).Value1, 1.0);
    ASSERT_NE(mvp.SpringBrake.Cylinder, nullptr);
    // The default volume is 1.0, so this value shows that the "SpringBrake:" line was read.
    EXPECT_DOUBLE_EQ(mvp.SpringBrake.Cylinder->Capacity, 2.5);
    EXPECT_DOUBLE_EQ(mvp.MED_Vmax, 110.0);
    EXPECT_TRUE(mvp.MED_EPVC);
    EXPECT_EQ(mvp.CouplerCheck, 3);
    EXPECT_EQ(mvp.UCListSize, 2);
    EXPECT_TRUE(mvp.IntegratedBrake);
    EXPECT_FALSE(mvp.IntegratedLocBrake);
    EXPECT_EQ(mvp.CompressorListAllow[2], 2);
    EXPECT_EQ(mvp.CompressorListSpeed[2], 2);
}

} // namespace
