/*
 * Checks how the "Cntrl." line of a vehicle definition is turned into fields of
 * TVehicleParameters. Nearly all tests call ReadControlSection directly with a line built from a
 * table of cases, and the last one reads a definition from the data folder. Some defaults depend
 * on what the vehicle already holds, so one test reads a "Param." line first and others set fields
 * by hand. Several tests read a second line into the same vehicle, which separates the keys that
 * fall back to a default from those that leave their field alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "physics/vehicle_parameters.h"

namespace
{

std::string const data_folder = std::string(KQ29_TEST_DATA_DIR) + "/";

// The start of a line for tests of brake keys, which are skipped unless a known BrakeSystem is
// named. It ends in a blank so that further keys can be appended directly.
std::string const with_brakes = "Cntrl. BrakeSystem=Pneumatic BCPN=6 ";

TEST(control_section, the_delay_modes_give_the_allowed_set_and_a_single_mode_to_start_in)
{
    // The allowed set is a sum of bits: G is 1, P is 2, R is 4 and Mg adds 8, so PR+Mg gives 2 + 4
    // + 8 = 14. The letter case counts, and gpr gives an empty set.
    struct delay_case
    {
        char const* word;
        int allowed;
        // Equal to the allowed set when that holds a single mode, and 0 when there are several to
        // choose from or none.
        int initial;
    } const cases[] = {
        {"G", 1, 1},   {"P", 2, 2},      {"R", 4, 4},       {"GP", 3, 0},  {"PR", 6, 0},
        {"GPR", 7, 0}, {"PR+Mg", 14, 0}, {"GPR+Mg", 15, 0}, {"gpr", 0, 0}, {"", 0, 0},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadControlSection(with_brakes + "BrakeDelays=" + c.word);
        EXPECT_EQ(mvp.BrakeDelays, c.allowed) << c.word;
        EXPECT_EQ(mvp.BrakeDelayFlag, c.initial) << c.word;
    }
}

TEST(control_section, brake_words_are_looked_up_exactly)
{
    // The operating modes build on each other: PN is 3, PNEP adds 4 and PNEPMED adds 8 more. The
    // two handle keys do not accept the same words: Knorr gives 8 for both, but FV4a gives 2 as
    // BrakeHandle and 0 as LocBrakeHandle. A key that is left out gives 0, like an unknown word.
    struct word_case
    {
        char const* keys;
        int system, modes, handle, local_handle, local_brake, dynamic_brake;
    } const cases[] = {
        {"BrakeSystem=ElectroPneumatic BrakeOpModes=PNEPMED BrakeHandle=MHZ_K8P LocBrakeHandle=FD1", 2, 15, 17, 9, 0,
         0},
        {"BrakeSystem=Pneumatic BrakeOpModes=PN BrakeHandle=FV4a LocBrakeHandle=Knorr LocalBrake=PneumaticBrake", 1, 3,
         2, 8, 2, 0},
        {"BrakeSystem=Pneumatic BrakeOpModes=PNEP BrakeHandle=Knorr LocBrakeHandle=FV4a DynamicBrake=Automatic", 1, 7,
         8, 0, 0, 8},
        {"BrakeSystem=Pneumatic BrakeHandle=fv4a LocalBrake=ManualBrake DynamicBrake=Passive", 1, 0, 0, 0, 1, 1},
        {"BrakeSystem=Pneumatic BrakeHandle=MHZ_6P LocalBrake=HydraulicBrake DynamicBrake=Reversal", 1, 0, 18, 0, 3, 4},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadControlSection(std::string("Cntrl. ") + c.keys);
        EXPECT_EQ(mvp.BrakeSystem, c.system) << c.keys;
        EXPECT_EQ(mvp.BrakeOpModes, c.modes) << c.keys;
        EXPECT_EQ(mvp.BrakeHandle, c.handle) << c.keys;
        EXPECT_EQ(mvp.LocBrakeHandle, c.local_handle) << c.keys;
        EXPECT_EQ(mvp.LocalBrake, c.local_brake) << c.keys;
        EXPECT_EQ(mvp.DynamicBrake, c.dynamic_brake) << c.keys;
    }
}

TEST(control_section, without_a_brake_system_the_brake_keys_are_not_read)
{
    // The brake keys carry values other than those expected below, such as OMP=3 against 1.0, so a
    // key read in spite of the missing system would be noticed.
    std::string const keys = " BCPN=6 BDelay1=3 BrakeDelays=GPR BrakeOpModes=PN BrakeHandle=MHZ_K8P HAO=Yes HGDP1=2 "
                             "OMP=3 LocBrakeHandle=FD1 MaxBPMass=40 ASB=Yes MCPN=5 LocalBrake=ManualBrake";
    // A word in the wrong letter case or of an unknown system counts the same as no BrakeSystem
    // key.
    for (std::string const system : {"", "BrakeSystem=pneumatic", "BrakeSystem=Vacuum"})
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadControlSection("Cntrl. " + system + keys);
        EXPECT_EQ(mvp.BrakeSystem, 0) << system;
        EXPECT_EQ(mvp.BCPN, 0) << system;
        EXPECT_DOUBLE_EQ(mvp.BDelay[0], 0.0) << system;
        EXPECT_EQ(mvp.BrakeDelays, 0) << system;
        EXPECT_EQ(mvp.BrakeOpModes, 0) << system;
        EXPECT_EQ(mvp.BrakeHandle, 0) << system;
        EXPECT_FALSE(mvp.HAO) << system;
        EXPECT_DOUBLE_EQ(mvp.OMP, 1.0) << system;
        EXPECT_EQ(mvp.LocBrakeHandle, 0) << system;
        EXPECT_DOUBLE_EQ(mvp.MaxBPMass, 1.0) << system;
        // Yes needs no brake handle, as a later test shows, but it does need a brake system, so
        // here it has no effect either.
        EXPECT_EQ(mvp.ASB, 0) << system;
        // the rows after the brake keys are read all the same
        EXPECT_EQ(mvp.MCPN, 5) << system;
        EXPECT_EQ(mvp.LocalBrake, 1) << system;
    }
}

TEST(control_section, the_handle_keys_and_the_load_weighing_mass)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadControlSection(with_brakes +
                           "BDelay1=3 BDelay2=5 BDelay4=40 HAO=Yes HMO=no HGDP1=0.5 HGDP2=1.5 MaxBPMass=40");
    EXPECT_EQ(mvp.BCPN, 6);
    EXPECT_DOUBLE_EQ(mvp.BDelay[0], 3.0);
    EXPECT_DOUBLE_EQ(mvp.BDelay[1], 5.0);
    // BDelay3 is missing from the line, and the gap stays 0 without moving BDelay4 forward. The
    // keys count from 1 and the array from 0.
    EXPECT_DOUBLE_EQ(mvp.BDelay[2], 0.0);
    EXPECT_DOUBLE_EQ(mvp.BDelay[3], 40.0);
    EXPECT_TRUE(mvp.HAO);
    EXPECT_FALSE(mvp.HMO);
    EXPECT_DOUBLE_EQ(mvp.HGDP1, 0.5);
    EXPECT_DOUBLE_EQ(mvp.HGDP2, 1.5);
    EXPECT_DOUBLE_EQ(mvp.OMP, 1.0);
    EXPECT_DOUBLE_EQ(mvp.OPD, 0.002);
    EXPECT_DOUBLE_EQ(mvp.MaxBPMass, 40000.0); // t to kg

    // The second line has no MaxBPMass, and the 40000 of the first does not survive it.
    mvp.ReadControlSection(with_brakes + "OMP=2 OPD=0.01");
    EXPECT_DOUBLE_EQ(mvp.MaxBPMass, 1.0); // the default text, not in t
    EXPECT_DOUBLE_EQ(mvp.OMP, 2.0);
    EXPECT_DOUBLE_EQ(mvp.OPD, 0.01);
}

TEST(control_section, the_anti_slip_brake_mode_needs_a_brake_handle_except_for_yes)
{
    // The letter case does not matter for this key, unlike for BrakeSystem. Manual and Automatic
    // need BCPN above 0, while Yes gives 128 even with 0 or -1. An unknown or empty word changes
    // nothing.
    struct asb_case
    {
        int bcpn;
        char const* word;
        int asb; // it starts at 5
    } const cases[] = {
        {6, "Manual", 1}, {6, "AUTOMATIC", 2}, {6, "YES", 128}, {6, "Foo", 5},    {6, "", 5},
        {0, "Manual", 5}, {0, "Automatic", 5}, {0, "yes", 128}, {-1, "YES", 128},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        // No word gives 5, so finding it afterwards means that the field was not written.
        mvp.ASB = 5;
        // The brake system is named in each case, since ASB would otherwise be skipped whatever
        // BCPN is.
        mvp.ReadControlSection("Cntrl. BrakeSystem=Pneumatic BCPN=" + std::to_string(c.bcpn) + " ASB=" + c.word);
        EXPECT_EQ(mvp.ASB, c.asb) << c.bcpn << " " << c.word;
    }
}

TEST(control_section, controller_keys_are_read_and_limited)
{
    // EIMCtrlType is limited to 0..3, so 7 becomes 3 and -1 becomes 0. AutoRelay has three states:
    // No is 0, Yes is 1 and Optional is 2.
    struct controller_case
    {
        char const* keys;
        int eim_type;
        int auto_relay;
        int fs_circuit;
    } const cases[] = {
        {"EIMCtrlType=7 AutoRelay=Optional FSCircuit=Yes", 3, 2, 1},
        {"EIMCtrlType=-1 AutoRelay=YES FSCircuit=no", 0, 1, 0},
        {"EIMCtrlType=2 AutoRelay=No", 2, 0, 0},
        {"MCPN=4", 0, 0, 0},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadControlSection(std::string("Cntrl. ") + c.keys);
        EXPECT_EQ(mvp.EIMCtrlType, c.eim_type) << c.keys;
        EXPECT_EQ(mvp.AutoRelay, c.auto_relay) << c.keys;
        EXPECT_EQ(mvp.FSCircuit, c.fs_circuit) << c.keys;
    }

    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // Camshaft is written with a small yes on purpose: these flags ignore the letter case, unlike
    // the brake words above.
    mvp.ReadControlSection("Cntrl. MCPN=43 SCPN=4 SCIM=2 DirChangeMaxPos=1 CoupledCtrl=Yes Camshaft=yes ScndS=Yes "
                           "IniCDelay=0.5 InactiveCabFlag=1 SBD=2.5 MaxTachoSpeed=150 ManualBrake=Yes");
    EXPECT_EQ(mvp.MCPN, 43);
    EXPECT_EQ(mvp.SCPN, 4);
    EXPECT_EQ(mvp.SCIM, 2);
    EXPECT_EQ(mvp.DirChangeMaxPos, 1);
    EXPECT_TRUE(mvp.CoupledCtrl);
    EXPECT_TRUE(mvp.Camshaft);
    EXPECT_TRUE(mvp.ScndS);
    EXPECT_DOUBLE_EQ(mvp.IniCDelay, 0.5);
    EXPECT_EQ(mvp.InactiveCabFlag, 1);
    EXPECT_DOUBLE_EQ(mvp.SBD, 2.5);
    EXPECT_DOUBLE_EQ(mvp.MaxTachoSpeed, 150.0);
    EXPECT_TRUE(mvp.ManualBrake);
}

TEST(control_section, the_secondary_delay_follows_the_first_unless_given)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadControlSection("Cntrl. SCDelay=3");
    EXPECT_DOUBLE_EQ(mvp.SCDelay, 3.0);
    EXPECT_DOUBLE_EQ(mvp.SCDDelay, 3.0);
    // A given SCDDelay holds for this line alone and is not remembered as a choice of its own.
    mvp.ReadControlSection("Cntrl. SCDelay=2 SCDDelay=5");
    EXPECT_DOUBLE_EQ(mvp.SCDelay, 2.0);
    EXPECT_DOUBLE_EQ(mvp.SCDDelay, 5.0);
    mvp.ReadControlSection("Cntrl. MCPN=1");
    EXPECT_DOUBLE_EQ(mvp.SCDDelay, 2.0); // SCDelay kept its value, and SCDDelay follows it again
}

TEST(control_section, absent_flags_and_numbers_take_their_default_texts)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // The fields set here start away from their defaults, so the checks after the reading can tell
    // a written default from an untouched field. AutomaticCabActivation is the exception that has
    // to stay as it is.
    mvp.SpringBrakeCutsOffDrive = false;
    mvp.ReleaseParkingBySpringBrake = true;
    mvp.HideDirStatusSpeed = 7;
    mvp.DBAM = 7;
    mvp.BackwardsBranchesAllowed = 7;
    mvp.SpringBrakeDriveEmergencyVel = 7.0;
    mvp.AutomaticCabActivation = false;
    mvp.ReadControlSection("Cntrl. MCPN=1");
    EXPECT_TRUE(mvp.SpringBrakeCutsOffDrive);
    EXPECT_FALSE(mvp.ReleaseParkingBySpringBrake);
    EXPECT_FALSE(mvp.ReleaseParkingBySpringBrakeWhenDoorIsOpen);
    EXPECT_EQ(mvp.HideDirStatusSpeed, 1);
    EXPECT_EQ(mvp.DBAM, 2);
    EXPECT_EQ(mvp.BackwardsBranchesAllowed, 1);
    EXPECT_DOUBLE_EQ(mvp.SpringBrakeDriveEmergencyVel, -1.0);
    EXPECT_FLOAT_EQ(mvp.DCDPP, 1.f);
    EXPECT_FLOAT_EQ(mvp.BBHT, 1.f);
    EXPECT_FALSE(mvp.AutomaticCabActivation); // no default text: as it was

    // The same keys are now given, and the line has to outweigh the defaults just checked.
    // AutomaticCabActivation goes from false to true, which shows that it is read when present.
    mvp.ReadControlSection("Cntrl. SpringBrakeCutsOffDrive=No ReleaseParkingBySpringBrakeWhenDoorIsOpen=Yes "
                           "HideDirStatusWhenMoving=Yes HideDirStatusSpeed=5 DCMB=Yes DCDPP=0.5 IBTB=Yes SBBBH=Yes "
                           "BBHT=2.5 AutomaticCabActivation=Yes SpringBrakeDriveEmergencyVel=10");
    EXPECT_FALSE(mvp.SpringBrakeCutsOffDrive);
    EXPECT_TRUE(mvp.ReleaseParkingBySpringBrakeWhenDoorIsOpen);
    EXPECT_TRUE(mvp.HideDirStatusWhenMoving);
    EXPECT_EQ(mvp.HideDirStatusSpeed, 5);
    EXPECT_TRUE(mvp.DCMB);
    EXPECT_FLOAT_EQ(mvp.DCDPP, 0.5f);
    EXPECT_TRUE(mvp.IBTB);
    EXPECT_TRUE(mvp.SBBBH);
    EXPECT_FLOAT_EQ(mvp.BBHT, 2.5f);
    EXPECT_TRUE(mvp.AutomaticCabActivation);
    EXPECT_DOUBLE_EQ(mvp.SpringBrakeDriveEmergencyVel, 10.0);
}

TEST(control_section, start_modes_are_words_and_a_word_of_none_takes_the_keys_default)
{
    // These words are matched with their letter case, so "automatic" is as unknown as Foo. Both
    // end at 1, the manual start that is the default of MainStart.
    struct start_case
    {
        char const* word;
        int mode;
    } const cases[] = {
        {"Disabled", 0}, {"Manual", 1},    {"Automatic", 2}, {"Mixed", 3}, {"Converter", 4},
        {"Battery", 5},  {"Direction", 6}, {"automatic", 1}, {"Foo", 1},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadControlSection(std::string("Cntrl. MainStart=") + c.word);
        EXPECT_EQ(mvp.MainStart, c.mode) << c.word;
    }

    // the defaults of each key, on a vehicle that is no multiple unit
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // These two keys have an automatic start as their default. An unknown word must therefore lead
    // there and not to the manual start of the other keys.
    mvp.ReadControlSection("Cntrl. PantEPValveStart=Foo CompartmentLightsStart=Foo");
    // None of these keys is in the line, so this checks the default for an absent key, where the
    // loop above checked it for an unknown word.
    for (int const mode :
         {mvp.MainStart, mvp.BatteryStart, mvp.ConverterStart, mvp.CompressorStart, mvp.PantCompressorStart,
          mvp.FuelStart, mvp.OilStart, mvp.WaterStart, mvp.MotorBlowers[0].Start, mvp.MotorBlowers[1].Start,
          mvp.Pantographs[0].Start, mvp.Pantographs[1].Start, mvp.GroundRelayStart, mvp.ConverterOverloadRelayStart})
    {
        EXPECT_EQ(mode, start_manual);
    }
    EXPECT_EQ(mvp.PantsValve.Start, start_automatic);
    EXPECT_EQ(mvp.CompartmentLightsStart, start_automatic);

    mvp.ReadControlSection("Cntrl. MainStart=Automatic BatteryStart=Mixed ConverterStart=Battery "
                           "CompressorStart=Automatic PantCompressorStart=Direction FuelStart=Disabled "
                           "OilStart=Mixed WaterStart=Battery MotorBlowersStart=Mixed CompartmentLightsStart=Manual "
                           "MainInitTime=2.5 ConverterStartDelay=1.5");
    EXPECT_EQ(mvp.MainStart, 2);
    EXPECT_EQ(mvp.BatteryStart, 3);
    EXPECT_EQ(mvp.ConverterStart, 5);
    EXPECT_EQ(mvp.CompressorStart, 2);
    EXPECT_EQ(mvp.PantCompressorStart, 6);
    EXPECT_EQ(mvp.FuelStart, 0);
    EXPECT_EQ(mvp.OilStart, 3);
    EXPECT_EQ(mvp.WaterStart, 5);
    // MotorBlowersStart is a single key that sets both blowers.
    EXPECT_EQ(mvp.MotorBlowers[0].Start, 3);
    EXPECT_EQ(mvp.MotorBlowers[1].Start, 3);
    EXPECT_EQ(mvp.CompartmentLightsStart, 1);
    EXPECT_DOUBLE_EQ(mvp.MainInitTime, 2.5);
    EXPECT_FLOAT_EQ(mvp.ConverterStartDelay, 1.5f);
}

TEST(control_section, the_pantograph_valve_keys_go_to_both_pantographs)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // The constructor's state matters here: the EP valve keys have no default text for these two
    // flags, so an absent key leaves them as they are.
    EXPECT_TRUE(mvp.PantsValve.Spring);
    EXPECT_TRUE(mvp.PantsValve.Solenoid);

    // The PantValve keys describe the valve of each pantograph, and the PantEPValve keys the one
    // in PantsValve. Different values for the two starts show that the groups do not mix.
    mvp.ReadControlSection("Cntrl. PantValveStart=Mixed PantValveSpring=No PantEPValveStart=Manual "
                           "PantEPValveSpring=No");
    EXPECT_EQ(mvp.PantsValve.Start, start_manual);
    EXPECT_FALSE(mvp.PantsValve.Spring);
    EXPECT_TRUE(mvp.PantsValve.Solenoid);
    for (auto const& pantograph : mvp.Pantographs)
    {
        EXPECT_EQ(pantograph.Start, start_mixed);
        EXPECT_FALSE(pantograph.Spring);
        EXPECT_TRUE(pantograph.Solenoid); // the default text
    }

    mvp.ReadControlSection("Cntrl. PantValveSolenoid=No");
    EXPECT_FALSE(mvp.PantsValve.Spring); // no default text: as it was
    for (auto const& pantograph : mvp.Pantographs)
    {
        // Start and Spring were mixed and false after the first line. Being absent from the
        // second, they go back to manual and true, whereas PantsValve.Spring above kept its false.
        EXPECT_EQ(pantograph.Start, start_manual);
        EXPECT_TRUE(pantograph.Spring);
        EXPECT_FALSE(pantograph.Solenoid);
    }
}

TEST(control_section, a_multiple_unit_has_defaults_of_its_own)
{
    // The type is recognised in either letter case, and the two other types here get the common
    // defaults.
    struct unit_case
    {
        char const* type;
        bool unit;
    } const cases[] = {{"ezt", true}, {"EZT", true}, {"et22", false}, {"none", false}};
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        // The type has to be read before the control line, because the defaults are chosen while
        // that line is read.
        mvp.ReadParamSection(std::string("Param. Category=train Type=") + c.type);
        mvp.ReadControlSection("Cntrl. MCPN=4");
        EXPECT_EQ(mvp.GroundRelayStart, c.unit ? start_automatic : start_manual) << c.type;
        EXPECT_EQ(mvp.ConverterOverloadRelayStart, c.unit ? start_converter : start_manual) << c.type;
        EXPECT_EQ(mvp.ConverterOverloadWhenMainIsOff, c.unit) << c.type;
        EXPECT_EQ(mvp.PantAutoValve, c.unit) << c.type;

        mvp.ReadControlSection("Cntrl. GroundRelayStart=Manual ConverterOverloadRelayStart=Foo "
                               "ConverterOverloadWhenMainIsOff=No PantAutoValve=Yes");
        EXPECT_EQ(mvp.GroundRelayStart, start_manual) << c.type;
        // An unknown word falls back to the default that fits the type, so a multiple unit gets
        // the converter start again and not the manual one.
        EXPECT_EQ(mvp.ConverterOverloadRelayStart, c.unit ? start_converter : start_manual) << c.type;
        EXPECT_FALSE(mvp.ConverterOverloadWhenMainIsOff) << c.type;
        EXPECT_TRUE(mvp.PantAutoValve) << c.type;
    }
}

TEST(control_section, a_definitions_control_line_reaches_its_reader)
{
    TVehicleParameters mvp(0.0, "brakes", "v1", 0);
    // Reading has to succeed before anything is compared, as the values below come from the data
    // file.
    ASSERT_TRUE(mvp.ReadFizDefinition(data_folder));
    EXPECT_EQ(mvp.BrakeSystem, 2);
    // All four delay modes are allowed, 1 + 2 + 4 + 8, so the check below expects no single mode
    // to start in.
    EXPECT_EQ(mvp.BrakeDelays, 15);
    EXPECT_EQ(mvp.BrakeDelayFlag, 0);
    EXPECT_EQ(mvp.BrakeOpModes, 15);
    EXPECT_EQ(mvp.LocBrakeHandle, 9);
    // The definition gives the mass in t, and 60 * 1000 is stored.
    EXPECT_DOUBLE_EQ(mvp.MaxBPMass, 60000.0);
    EXPECT_EQ(mvp.ASB, 2);
    EXPECT_EQ(mvp.EIMCtrlType, 3);
    EXPECT_DOUBLE_EQ(mvp.SCDDelay, 2.0);
    EXPECT_EQ(mvp.Pantographs[1].Start, start_automatic);
    EXPECT_EQ(mvp.GroundRelayStart, start_automatic); // the definition is of a multiple unit
}

} // namespace
