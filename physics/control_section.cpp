// The "Cntrl." line of a vehicle definition: brake system, delay and operation
// modes, handles, local and dynamic brakes, controllers and how the devices
// start.
#include <algorithm>
#include <string_view>

#include "core/utilities.h"
#include "physics/fiz_reader.h"
#include "physics/vehicle_parameters.h"

namespace
{

// Turns the text of one definition line into the vehicle's fields, looking up words in the tables
// here and reading numbers and switches key by key. The train brake keys are read only when
// BrakeSystem comes out non-zero; the rest is read for every vehicle. Order matters where one
// value builds on another: BCPN is needed by the anti-slip brake and SCDelay by SCDDelay.
// TrainType is used but not set here, so it has to hold its value before ReadControlSection runs,
// or the defaults meant for a multiple unit are missed.
constexpr fiz_word brake_systems[] = {{"Pneumatic", brakesystem_pneumatic},
                                      {"ElectroPneumatic", brakesystem_electropneumatic}};

// The delay modes a vehicle allows: G 1, P 2, R 4, the magnetic rail brake 8.
constexpr fiz_word allowed_delay_modes[] = {
    {"G", 1}, {"P", 2}, {"R", 4}, {"GP", 3}, {"PR", 6}, {"GPR", 7}, {"PR+Mg", 14}, {"GPR+Mg", 15},
};
// The one it starts in, when it allows only one.
constexpr fiz_word initial_delay_modes[] = {{"G", 1}, {"P", 2}, {"R", 4}};

// The values are sums of the bits of BrakeOpModes, and each word includes the one before it: PN is
// 1 + 2 = 3, PNEP adds 4 to make 7, and PNEPMED adds 8 to make 15.
constexpr fiz_word brake_operation_modes[] = {{"PN", 3}, {"PNEP", 7}, {"PNEPMED", 15}};

constexpr fiz_word train_brake_handles[] = {
    {"Westinghouse", brakehandle_westinghouse},
    {"FV4a", brakehandle_fv4a},
    {"M394", brakehandle_m394},
    {"FVE408", brakehandle_fve408},
    {"FVel6", brakehandle_fvel6},
    {"D2", brakehandle_d2},
    {"Knorr", brakehandle_knorr},
    {"test", brakehandle_test},
    {"St113", brakehandle_st113},
    {"MHZ_EN57", brakehandle_mhz_en57},
    {"MHZ_K5P", brakehandle_mhz_k5p},
    {"MHZ_K8P", brakehandle_mhz_k8p},
    {"MHZ_6P", brakehandle_mhz_6p},
};

// The numbers come from the same enum as the train brake handles, so Westinghouse is 1 and Knorr
// is 8 in both tables. A kind therefore has a meaning only together with the field it was read
// from, BrakeHandle or LocBrakeHandle.
constexpr fiz_word independent_brake_handles[] = {
    {"Westinghouse", brakehandle_westinghouse}, {"Knorr", brakehandle_knorr}, {"FD1", brakehandle_fd1}};

constexpr fiz_word local_brakes[] = {{"ManualBrake", localbrake_manual},
                                     {"PneumaticBrake", localbrake_pneumatic},
                                     {"HydraulicBrake", localbrake_hydraulic}};

// Although the values are separate bits, a lookup picks one row, so a single word yields one of
// them and not a combination.
constexpr fiz_word dynamic_brakes[] = {{"Passive", 1}, {"Switch", 2}, {"Reversal", 4}, {"Automatic", 8}};

constexpr fiz_word start_modes[] = {
    {"Disabled", start_disabled},   {"Manual", start_manual},   {"Automatic", start_automatic}, {"Mixed", start_mixed},
    {"Converter", start_converter}, {"Battery", start_battery}, {"Direction", start_direction},
};

// The word of the key; empty when the key is absent.
std::string read_word(std::string_view Key, std::string const& Line)
{
    std::string word;
    extract_string_value(word, Key, Line, "");
    return word;
}

// A start mode; an absent key or a word of none takes the key's default.
int read_start_mode(std::string_view Key, std::string const& Line, int Default)
{
    return extract_word_value(start_modes, Key, Line, Default);
}

// The anti-slip brake: a vehicle with a train brake handle chooses how it
// acts, one without can only be fitted with it. Another word leaves it.
void read_anti_slip_brake(int& ASB, int BCPN, std::string const& Line)
{
    // The word is compared in lower case, so "Yes" and "yes" have the same effect.
    auto const word = to_lower_copy(read_word("ASB", Line));
    if (word == "yes")
    {
        ASB = 128;
    }
    else if (BCPN > 0 && word == "manual")
    {
        // With BCPN at 0 this branch and the next are passed over, so "manual" on a vehicle
        // without handle positions leaves ASB as it was.
        ASB = 1;
    }
    else if (BCPN > 0 && word == "automatic")
    {
        ASB = 2;
    }
}

} // namespace

void TVehicleParameters::ReadControlSection(std::string const& Line)
{
    BrakeSystem = extract_word_value(brake_systems, "BrakeSystem", Line);
    if (BrakeSystem != 0)
    {
        // Read before the anti-slip brake further down, which decides by this number which words
        // it accepts.
        extract_int_value(BCPN, "BCPN", Line, "");
        for (int index = 0; index < 4; ++index)
        {
            // The keys count from 1 and the array from 0: BDelay1 goes to BDelay[0] and BDelay4 to
            // BDelay[3].
            extract_double_value(BDelay[index], "BDelay" + to_string_int(index + 1), Line, "");
        }
        // One word goes through two tables. "R" gives 4 in both, while "GPR" gives 7 as the
        // allowed set and has no row among the initial modes, since it leaves a choice open.
        auto const delays = read_word("BrakeDelays", Line);
        BrakeDelays = word_or(allowed_delay_modes, delays);
        BrakeDelayFlag = word_or(initial_delay_modes, delays);
        BrakeOpModes = extract_word_value(brake_operation_modes, "BrakeOpModes", Line);
        BrakeHandle = extract_word_value(train_brake_handles, "BrakeHandle", Line);
        extract_bool_value(HAO, "HAO", Line, "");
        extract_bool_value(HMO, "HMO", Line, "");
        extract_double_value(HGDP1, "HGDP1", Line, "");
        extract_double_value(HGDP2, "HGDP2", Line, "");
        extract_double_value(OMP, "OMP", Line, "1.0");
        extract_double_value(OPD, "OPD", Line, "0.002");
        LocBrakeHandle = extract_word_value(independent_brake_handles, "LocBrakeHandle", Line);

        // given in t
        if (extract_double_value(MaxBPMass, "MaxBPMass", Line, "1.0"))
        {
            // Tonnes become kilograms, so 60 on the line is stored as 60000. The scaling depends
            // on the result of the read, so that a number the call did not report is not
            // multiplied.
            MaxBPMass *= 1000.0;
        }
        read_anti_slip_brake(ASB, BCPN, Line);
    }

    // From here on the keys apply with or without a train brake, so a vehicle that has only a hand
    // brake still gets its LocalBrake.
    LocalBrake = extract_word_value(local_brakes, "LocalBrake", Line);
    extract_bool_value(ManualBrake, "ManualBrake", Line, "");
    extract_double_value(MaxTachoSpeed, "MaxTachoSpeed", Line, "");
    DynamicBrake = extract_word_value(dynamic_brakes, "DynamicBrake", Line);
    extract_int_value(DBAM, "DBAM", Line, "2");
    extract_int_value(MCPN, "MCPN", Line, "");
    extract_int_value(SCPN, "SCPN", Line, "");
    extract_int_value(SCIM, "SCIM", Line, "");
    extract_int_value(DirChangeMaxPos, "DirChangeMaxPos", Line, "");

    auto const auto_relay = to_lower_copy(read_word("AutoRelay", Line));
    // An absent key or any other word ends as 0, the same as "no".
    AutoRelay = (auto_relay == "optional") ? 2 : (auto_relay == "yes") ? 1 : 0;
    extract_bool_value(CoupledCtrl, "CoupledCtrl", Line, "");
    extract_bool_value(Camshaft, "Camshaft", Line, "");
    extract_int_value(EIMCtrlType, "EIMCtrlType", Line, "");
    // Keeps the type within 0 to 3 whatever the definition says: 7 becomes 3 and -1 becomes 0.
    EIMCtrlType = std::clamp(EIMCtrlType, 0, 3);
    extract_bool_value(LocalBrakeTraxx, "LocalBrakeTraxx", Line, "");
    extract_bool_value(EIMCtrlAddZeros, "EIMCtrlAddZeros", Line, "");
    extract_bool_value(EIMCtrlEmergency, "EIMCtrlEmergency", Line, "");
    extract_bool_value(ScndS, "ScndS", Line, "");
    extract_double_value(IniCDelay, "IniCDelay", Line, "");
    extract_double_value(SCDelay, "SCDelay", Line, "");
    // the secondary controller's delay follows the first unless it is given
    SCDDelay = SCDelay;
    // Has to follow the copy, which would otherwise overwrite the value given. With SCDelay 0.5
    // and no SCDDelay on the line, both end at 0.5.
    extract_double_value(SCDDelay, "SCDDelay", Line, "");
    // Only "yes", in upper or lower case, sets this to 1.
    FSCircuit = (to_lower_copy(read_word("FSCircuit", Line)) == "yes") ? 1 : 0;
    extract_int_value(BackwardsBranchesAllowed, "BackwardsBranchesAllowed", Line, "1");
    extract_bool_value(AutomaticCabActivation, "AutomaticCabActivation", Line, "");
    extract_int_value(InactiveCabFlag, "InactiveCabFlag", Line, "");
    extract_double_value(SBD, "SBD", Line, "");

    extract_bool_value(ReleaseParkingBySpringBrake, "ReleaseParkingBySpringBrake", Line, "no");
    extract_bool_value(ReleaseParkingBySpringBrakeWhenDoorIsOpen, "ReleaseParkingBySpringBrakeWhenDoorIsOpen", Line,
                       "no");
    extract_bool_value(SpringBrakeCutsOffDrive, "SpringBrakeCutsOffDrive", Line, "yes");
    extract_double_value(SpringBrakeDriveEmergencyVel, "SpringBrakeDriveEmergencyVel", Line, "-1");
    extract_bool_value(HideDirStatusWhenMoving, "HideDirStatusWhenMoving", Line, "no");
    extract_int_value(HideDirStatusSpeed, "HideDirStatusSpeed", Line, "1");
    extract_bool_value(DCMB, "DCMB", Line, "no");
    extract_float_value(DCDPP, "DCDPP", Line, "1.0");
    extract_bool_value(IBTB, "IBTB", Line, "no");
    extract_bool_value(SBBBH, "SBBBH", Line, "no");
    extract_float_value(BBHT, "BBHT", Line, "1.0");

    // an electric multiple unit has other defaults for its converter overload
    // protection, its automatic pantograph valve and two of its relays
    bool const unit = (TrainType == trainkind_ezt);
    extract_double_value(MainInitTime, "MainInitTime", Line, "");
    // The default passed here matters, because the field itself starts at 0, which means
    // start_disabled. A definition that leaves the key out gets a device switched by hand instead
    // of one that is disabled.
    MainStart = read_start_mode("MainStart", Line, start_manual);
    BatteryStart = read_start_mode("BatteryStart", Line, start_manual);
    ConverterStart = read_start_mode("ConverterStart", Line, start_manual);
    extract_float_value(ConverterStartDelay, "ConverterStartDelay", Line, "");
    // The train kind picks only the default; a value on the line takes precedence for a multiple
    // unit as for any other vehicle.
    extract_bool_value(ConverterOverloadWhenMainIsOff, "ConverterOverloadWhenMainIsOff", Line, unit ? "yes" : "no");
    CompressorStart = read_start_mode("CompressorStart", Line, start_manual);
    PantCompressorStart = read_start_mode("PantCompressorStart", Line, start_manual);
    extract_bool_value(PantAutoValve, "PantAutoValve", Line, unit ? "yes" : "no");
    // This valve and the compartment lights fall back to automatic, unlike the devices around
    // them, which fall back to manual.
    PantsValve.Start = read_start_mode("PantEPValveStart", Line, start_automatic);
    extract_bool_value(PantsValve.Spring, "PantEPValveSpring", Line, "");

    // one setting for the valves of both pantographs
    auto const pantograph_start = read_start_mode("PantValveStart", Line, start_manual);
    // The two settings go into locals first, so each key is parsed once and the result can be
    // copied to every pantograph.
    bool pantograph_spring = true;
    bool pantograph_solenoid = true;
    extract_bool_value(pantograph_spring, "PantValveSpring", Line, "yes");
    extract_bool_value(pantograph_solenoid, "PantValveSolenoid", Line, "yes");
    // Overwrites Start, Spring and Solenoid of every entry, so differences between pantographs set
    // before this call are lost.
    for (auto& pantograph : Pantographs)
    {
        pantograph.Start = pantograph_start;
        pantograph.Spring = pantograph_spring;
        pantograph.Solenoid = pantograph_solenoid;
    }

    FuelStart = read_start_mode("FuelStart", Line, start_manual);
    OilStart = read_start_mode("OilStart", Line, start_manual);
    WaterStart = read_start_mode("WaterStart", Line, start_manual);
    auto const blowers = read_start_mode("MotorBlowersStart", Line, start_manual);
    // One key serves all blower groups; each group's Start is replaced by the same mode.
    for (auto& group : MotorBlowers)
    {
        group.Start = blowers;
    }
    CompartmentLightsStart = read_start_mode("CompartmentLightsStart", Line, start_automatic);
    // Without the key a multiple unit gets start_automatic here and start_converter for the
    // overload relay below, while other vehicles get start_manual for both.
    GroundRelayStart = read_start_mode("GroundRelayStart", Line, unit ? start_automatic : start_manual);
    ConverterOverloadRelayStart =
        read_start_mode("ConverterOverloadRelayStart", Line, unit ? start_converter : start_manual);
}
