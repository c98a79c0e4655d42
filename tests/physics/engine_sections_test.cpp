/*
 * Feeds lines of vehicle definitions to the readers of TVehicleParameters and checks the fields
 * they fill and the messages they log. The section tests pass one line at a time, often several to
 * the same object, to show which values stay when a key is absent and which return to a default.
 * The row tests go through a rig that holds a vehicle and a reader, whose TableRowCounter numbers
 * the rows and, for many tables, picks the entry to fill. Messages are caught by a log_lines
 * object that must exist before the call it watches. The last tests load whole files from the data
 * folder, where sections, rows and curves come together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/physics/table_rig.h"
#include "tests/support/log_lines.h"

namespace
{

// The macro must expand to a string; the closing slash makes it a folder path for
// ReadFizDefinition.
std::string const data_folder = std::string(KQ29_TEST_DATA_DIR) + "/";

// --- "Engine:" ----------------------------------------------------------------

TEST(engine_section, the_engine_word_is_compared_exactly)
{
    // Case matters, so the lower-case word gives 0 like any unknown or empty one. Two words share
    // the kind 7.
    std::pair<char const*, int> const cases[] = {
        {"Dumb", 1},
        {"WheelsDriven", 2},
        {"ElectricSeriesMotor", 3},
        {"electricseriesmotor", 0},
        {"ElectricInductionMotor", 4},
        {"DieselEngine", 5},
        {"SteamEngine", 6},
        {"DieselElectric", 7},
        {"DumbDE", 7},
        {"Main", 8},
        {"", 0},
    };
    for (auto const& [word, kind] : cases)
    {
        EXPECT_EQ(EngineKindFromName(word), kind) << word;
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        // Starts from another kind, so an expected 0 proves that the reader wrote it and did not
        // just leave the field alone.
        mvp.EngineType = 5;
        mvp.ReadEngineSection(std::string("Engine: EngineType=") + word);
        EXPECT_EQ(mvp.EngineType, kind) << word;
    }
}

TEST(engine_section, the_transmission_is_the_axle_teeth_over_the_motor_teeth)
{
    // One row holds the text, both tooth counts, the ratio and the messages expected in the log. A
    // count of 0 gives the ratio 1.0, which avoids a division by zero. A text that is not a number
    // reads as 0 without a message; only a wrong number of parts is reported, and the first two
    // parts are used even then.
    struct transmission_case
    {
        char const* value;
        int first;
        int second;
        double ratio;
        std::vector<std::string> reported;
    } const cases[] = {
        {"17:79", 17, 79, 79.0 / 17.0, {}},
        {"0:5", 0, 5, 1.0, {}},
        {"5", 5, 0, 1.0, {"Wrong transmition definition: 5"}},
        {"17:79:3", 17, 79, 79.0 / 17.0, {"Wrong transmition definition: 17:79:3"}},
        {"x:9", 0, 9, 1.0, {}},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        // A ratio that none of the cases expects, so the 1.0 of the faulty texts must have been
        // written by the reader.
        mvp.TransRatio = 3.0;
        log_lines log;
        mvp.ReadEngineSection(std::string("Engine: EngineType=ElectricSeriesMotor Trans=") + c.value);
        EXPECT_EQ(mvp.TransTeeth.first, c.first) << c.value;
        EXPECT_EQ(mvp.TransTeeth.second, c.second) << c.value;
        EXPECT_DOUBLE_EQ(mvp.TransRatio, c.ratio) << c.value;
        EXPECT_EQ(log.take(), c.reported) << c.value;
    }
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadEngineSection("Engine: EngineType=ElectricSeriesMotor Trans=17:79");
    EXPECT_NEAR(mvp.TransRatio, 4.647, 0.0005);
    // The second line names the same kind but leaves out the teeth, and adds a key that the first
    // one lacked.
    mvp.ReadEngineSection("Engine: EngineType=ElectricSeriesMotor TransEff=0.9");
    EXPECT_NEAR(mvp.TransRatio, 4.647, 0.0005); // no "Trans": the ratio stays
    EXPECT_DOUBLE_EQ(mvp.TransEff, 0.9);
}

TEST(engine_section, a_series_motor_takes_its_voltage_winding_resistance_and_speed)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadEngineSection("Engine: EngineType=ElectricSeriesMotor Volt=3000 WindingRes=0.233 nmax=1800 Ftmax=9");
    EXPECT_DOUBLE_EQ(mvp.Volt, 3000.0);
    EXPECT_DOUBLE_EQ(mvp.WindingRes, 0.233);
    // The file gives revolutions per minute and the field holds them per second: 1800 / 60 = 30.
    EXPECT_DOUBLE_EQ(mvp.nmax, 30.0);
    EXPECT_DOUBLE_EQ(mvp.Ftmax, 0.0); // not a key of this kind
    // A winding resistance of 0 is replaced by 0.01. The line has no nmax, and a reader that
    // converted the stored value again would turn 30 into 0.5.
    mvp.ReadEngineSection("Engine: EngineType=ElectricSeriesMotor WindingRes=0");
    EXPECT_DOUBLE_EQ(mvp.WindingRes, 0.01);
    EXPECT_DOUBLE_EQ(mvp.nmax, 30.0); // absent: not divided again
}

TEST(engine_section, a_diesel_engine_takes_its_speeds_per_second)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // Here nmin_hdrive is given as 0 and nmin_retarder is left out; both end up at the idle speed
    // of 600 / 60 = 10.
    mvp.ReadEngineSection("Engine: EngineType=DieselEngine nmin=600 nmin_hdrive=0 nmax=1800 nreg_acc=120");
    EXPECT_DOUBLE_EQ(mvp.nmin, 10.0);
    EXPECT_DOUBLE_EQ(mvp.nmin_hdrive, 10.0);
    EXPECT_DOUBLE_EQ(mvp.nmin_retarder, 10.0); // absent, so 0, so the idle speed
    // A little below idle: 0.98 * 10 = 9.8.
    EXPECT_DOUBLE_EQ(mvp.IdleSpeedSetpoint, 9.8);
    EXPECT_DOUBLE_EQ(mvp.nmax, 30.0);
    EXPECT_DOUBLE_EQ(mvp.nmax_cutoff, 0.0);
    EXPECT_DOUBLE_EQ(mvp.nreg_acc, 2.0);
    // the default texts of the kind
    EXPECT_DOUBLE_EQ(mvp.EngineAIM, 1.0);
    EXPECT_DOUBLE_EQ(mvp.EUS, 0.5);
    EXPECT_DOUBLE_EQ(mvp.EDS, 0.9);
    EXPECT_FALSE(mvp.ShuntModeAllowed);

    // Speeds of their own now replace the fallback: 900 / 60 = 15, 720 / 60 = 12 and 2100 / 60 =
    // 35. The missing nreg_acc keeps its 2.0 and is not divided a second time.
    mvp.ReadEngineSection(
        "Engine: EngineType=DieselEngine nmin=600 nmin_hdrive=900 nmin_retarder=720 nmax_cutoff=2100 AIM=3");
    EXPECT_DOUBLE_EQ(mvp.nmin_hdrive, 15.0);
    EXPECT_DOUBLE_EQ(mvp.nmin_retarder, 12.0);
    EXPECT_DOUBLE_EQ(mvp.nmax_cutoff, 35.0);
    EXPECT_DOUBLE_EQ(mvp.nreg_acc, 2.0);
    EXPECT_DOUBLE_EQ(mvp.EngineAIM, 3.0);
}

TEST(engine_section, a_diesel_shunting_ratio_below_one_is_turned_round)
{
    // 0.25 becomes 1 / 0.25 = 4. For 0 the result is 1.0, as there is nothing to divide by, and
    // the mode counts as allowed even then, because the key is present.
    std::pair<char const*, double> const cases[] = {{"2", 2.0}, {"0.25", 4.0}, {"1", 1.0}, {"0", 1.0}};
    for (auto const& [value, ratio] : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadEngineSection(std::string("Engine: EngineType=DieselEngine ShuntMode=") + value);
        EXPECT_TRUE(mvp.ShuntModeAllowed) << value;
        EXPECT_DOUBLE_EQ(mvp.ShuntMode, ratio) << value;
    }
}

TEST(engine_section, converter_and_retarder_keys_count_only_with_their_flags)
{
    // The same keys follow each of the three lines, so the differences below come from the flags
    // alone.
    std::string const keys = " TC_TII=7 TC_TIO=1.5 MaxVelANS=9 R_Place=2 R_MT=5 R_IsClutch=Yes";
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadEngineSection("Engine: EngineType=DieselEngine IsRetarder=Yes" + keys);
    // The values in force without the converter: the keys for 7 and 9 were in the line but had no
    // effect.
    EXPECT_DOUBLE_EQ(mvp.TC_TII, 4.5);
    EXPECT_DOUBLE_EQ(mvp.MaxVelANS, 3.0);
    EXPECT_FALSE(mvp.IsRetarder); // read with the converter only

    mvp.ReadEngineSection("Engine: EngineType=DieselEngine IsTC=Yes" + keys);
    EXPECT_TRUE(mvp.IsTC);
    EXPECT_DOUBLE_EQ(mvp.TC_TII, 7.0);
    EXPECT_DOUBLE_EQ(mvp.TC_TIO, 1.5);
    EXPECT_DOUBLE_EQ(mvp.MaxVelANS, 9.0);
    // With the converter but no retarder flag, the R_ keys are still passed over. They need both
    // flags, as the third line shows.
    EXPECT_EQ(mvp.R_Place, 0);
    EXPECT_DOUBLE_EQ(mvp.R_MT, 1.0);

    mvp.ReadEngineSection("Engine: EngineType=DieselEngine IsTC=Yes IsRetarder=Yes" + keys);
    EXPECT_TRUE(mvp.IsRetarder);
    EXPECT_EQ(mvp.R_Place, 2);
    EXPECT_DOUBLE_EQ(mvp.R_MT, 5.0);
    EXPECT_TRUE(mvp.R_IsClutch);
}

TEST(engine_section, a_diesel_electric_shunting_mode_sets_the_current_thresholds_until_the_next_circuit_line)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // The circuit line comes first so that the engine line has thresholds to replace.
    mvp.ReadCircuitSection("Circuit: CircuitRes=0.1 ImaxLo=680 ImaxHi=800");
    mvp.ReadEngineSection("Engine: EngineType=DieselElectric ShuntMode=1 Flat=1 Vhyp=36 Vadd=7.2 Ftmax=300000");
    EXPECT_TRUE(mvp.ShuntModeAllowed);
    // For this kind the key is a switch and not a ratio, so ShuntMode stays at 0 while the mode is
    // allowed. For a DieselEngine the same key holds a ratio.
    EXPECT_DOUBLE_EQ(mvp.ShuntMode, 0.0);
    // Allowing the mode puts 1 and 2 in place of the 680 and 800 read before. The order of the
    // sections therefore matters: a circuit line read after the engine line brings its own values
    // back.
    EXPECT_EQ(mvp.ImaxLo, 1);
    EXPECT_EQ(mvp.ImaxHi, 2);
    EXPECT_TRUE(mvp.Flat);
    // Speeds in km/h are kept in metres per second: 36 / 3.6 = 10 and 7.2 / 3.6 = 2.
    EXPECT_DOUBLE_EQ(mvp.Vhyp, 10.0);
    EXPECT_DOUBLE_EQ(mvp.Vadd, 2.0);
    EXPECT_DOUBLE_EQ(mvp.Ftmax, 300000.0);
    EXPECT_DOUBLE_EQ(mvp.EngineAIM, 1.25);
    mvp.ReadCircuitSection("Circuit: CircuitRes=0.1 ImaxLo=680 ImaxHi=800");
    EXPECT_EQ(mvp.ImaxLo, 680);
    EXPECT_EQ(mvp.ImaxHi, 800);

    // only the text 1 is a shunting mode, and only "1" makes a flat characteristic
    TVehicleParameters other(0.0, "t1", "v1", 0);
    other.ReadCircuitSection("Circuit: ImaxLo=680 ImaxHi=800");
    // The texts are compared as they stand: 1.0 is not 1, so the thresholds survive. Yes is
    // refused for Flat here, though an induction motor's line accepts it.
    other.ReadEngineSection("Engine: EngineType=DieselElectric ShuntMode=1.0 Flat=Yes");
    EXPECT_FALSE(other.ShuntModeAllowed);
    EXPECT_EQ(other.ImaxLo, 680);
    EXPECT_FALSE(other.Flat);
}

TEST(engine_section, an_induction_motor_gets_one_inverter_when_it_has_power_but_names_none)
{
    // One inverter is assumed only when PWR and Pmax are both given and InvNo is not. A count in
    // the line wins over the assumption, and without either power the count stays 0.
    struct inverter_case
    {
        double pwr;
        char const* keys;
        int inverters;
    } const cases[] = {
        {3000.0, "Pmax=2000", 1},
        {3000.0, "Pmax=2000 InvNo=4", 4},
        {0.0, "Pmax=2000", 0},
        {3000.0, "", 0},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        // The power has to be in place before the engine line is read, since the reader looks at
        // it when it settles the count.
        mvp.PWR = c.pwr;
        mvp.ReadEngineSection(std::string("Engine: EngineType=ElectricInductionMotor ") + c.keys);
        EXPECT_EQ(mvp.InvNo, c.inverters) << c.keys;
        // The list must be as long as the count says, or code that goes by InvNo would run past
        // its end.
        EXPECT_EQ(mvp.Inverters.size(), static_cast<std::size_t>(c.inverters)) << c.keys;
    }
}

TEST(engine_section, an_inverter_count_beyond_reason_is_reported_and_bounded)
{
    // The second value is too large for a 32-bit int, so it has to be limited before it can size
    // the list. A negative count becomes 0.
    std::pair<char const*, int> const cases[] = {{"-3", 0}, {"99999999999", max_inverters}};
    for (auto const& [value, kept] : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        log_lines log;
        mvp.ReadEngineSection(std::string("Engine: EngineType=ElectricInductionMotor InvNo=") + value);
        EXPECT_EQ(mvp.InvNo, kept) << value;
        EXPECT_EQ(mvp.Inverters.size(), static_cast<std::size_t>(kept)) << value;
        // Exactly one message per faulty value, with the type name of the vehicle in it.
        EXPECT_EQ(log.count_starting_with("Bad vehicle: t1: \"InvNo\""), 1u) << value;
    }
}

TEST(engine_section, the_induction_motor_constants_and_the_braking_frequency)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // Set to a value the line does not mention, to show that this field does return to its default
    // of 1.0.
    mvp.RVentnmax = 7.0;
    mvp.ReadEngineSection("Engine: EngineType=ElectricInductionMotor Volt=3000 dfic=1 p=2 fcfu=5 F0=250 edep=0.5 "
                          "eimclf=Yes Imaxrpc=3 Flat=Yes");
    EXPECT_DOUBLE_EQ(mvp.RVentnmax, 1.0);
    EXPECT_DOUBLE_EQ(mvp.Volt, 3000.0);
    EXPECT_DOUBLE_EQ(mvp.p, 2.0);
    EXPECT_DOUBLE_EQ(mvp.fcfu, 5.0);
    EXPECT_DOUBLE_EQ(mvp.fcfuH, 5.0); // without its own key, the traction one
    EXPECT_DOUBLE_EQ(mvp.F0, 250.0);
    EXPECT_DOUBLE_EQ(mvp.edep, 0.5);
    EXPECT_TRUE(mvp.eimclf);
    EXPECT_EQ(mvp.Imaxrpc, 3);
    EXPECT_TRUE(mvp.Flat);
    // With a key of its own the braking value parts from the traction one: 4 against 5.
    mvp.ReadEngineSection("Engine: EngineType=ElectricInductionMotor fcfu=5 fcfuH=4");
    EXPECT_DOUBLE_EQ(mvp.fcfuH, 4.0);
}

TEST(engine_section, every_kind_sets_up_both_blower_groups_and_the_pressure_switch)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadEngineSection("Engine: EngineType=Dumb Ftmax=5000 MotorBlowersSpeed=-2 MotorBlowersSustainTime=30");
    EXPECT_DOUBLE_EQ(mvp.Ftmax, 5000.0);
    // One pair of keys serves every group, so each must show the same values. The negative speed
    // is kept as written, and the start velocity, which the line leaves out, gets -1.
    for (auto const& blowers : mvp.MotorBlowers)
    {
        EXPECT_EQ(blowers.Speed, -2.f);
        EXPECT_EQ(blowers.SustainTime, 30.f);
        EXPECT_EQ(blowers.StartVelocity, -1.f);
    }
    // The switch is on unless a line says No, except for the type tested at the end.
    EXPECT_TRUE(mvp.PressureSwitch);
    mvp.ReadEngineSection("Engine: PressureSwitch=No");
    EXPECT_FALSE(mvp.PressureSwitch);

    TVehicleParameters ezt(0.0, "t1", "v1", 0);
    // The vehicle type must be known before the engine line is read, because the default of the
    // pressure switch depends on it: off for an ezt.
    ezt.ReadParamSection("Param. Category=train Type=ezt");
    ezt.ReadEngineSection("Engine: EngineType=ElectricSeriesMotor");
    EXPECT_FALSE(ezt.PressureSwitch);
}

TEST(engine_section, diesel_engines_read_the_thermal_keys_and_others_do_not)
{
    std::string const keys = " OilMinPressure=0.2 HeatKFE=3 WaterShutters=Yes WaterMaxTemperature=95 "
                             "WaterAuxShutters=Yes HeaterMinTemperature=40 NominalCoolingPower=2470";
    for (char const* kind : {"DieselEngine", "DieselElectric"})
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadEngineSection(std::string("Engine: EngineType=") + kind + keys);
        // The fields are floats, so the expected values are float literals; compared with the
        // double 0.2 the check would fail on rounding.
        EXPECT_EQ(mvp.OilMinPressure, 0.2f) << kind;
        // The line gives only the lower oil pressure, so this is the default of the upper one.
        EXPECT_EQ(mvp.OilMaxPressure, 0.65f) << kind;
        EXPECT_DOUBLE_EQ(mvp.HeatKFE, 3.0) << kind;
        EXPECT_TRUE(mvp.WaterShutters) << kind;
        EXPECT_TRUE(mvp.WaterAuxShutters) << kind;
        EXPECT_EQ(mvp.WaterMaxTemperature, 95.f) << kind;
        EXPECT_EQ(mvp.HeaterMinTemperature, 40.f) << kind;
        // The factor is 1235 over the nominal power: 1235 / 2470 = 0.5.
        EXPECT_DOUBLE_EQ(mvp.CoolingPowerFactor, 0.5) << kind;
    }
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // The same keys after a series motor are passed over, so the temperature keeps its starting
    // value of -1.
    mvp.ReadEngineSection("Engine: EngineType=ElectricSeriesMotor" + keys);
    EXPECT_EQ(mvp.WaterMaxTemperature, -1.f);
    EXPECT_FALSE(mvp.WaterShutters);

    // no nominal power: the factor of 1235; one that is not positive gives no factor
    for (char const* line :
         {"Engine: EngineType=DieselEngine", "Engine: EngineType=DieselEngine NominalCoolingPower=0"})
    {
        TVehicleParameters diesel(0.0, "t1", "v1", 0);
        diesel.ReadEngineSection(line);
        EXPECT_DOUBLE_EQ(diesel.CoolingPowerFactor, 1.0) << line;
    }
}

// --- "Circuit:", "DList:" and "MotorParamTable:" ------------------------------------

TEST(circuit_section, the_thresholds_in_force_start_at_the_low_ones)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadCircuitSection("Circuit: CircuitRes=0.102 IminLo=400 IminHi=500 ImaxLo=680 ImaxHi=800 TUHEX_Sum=820 "
                           "TUHEX_Stages=3");
    EXPECT_DOUBLE_EQ(mvp.CircuitRes, 0.102);
    // The active thresholds copy the low ones, 400 and 680; the high ones are only stored.
    EXPECT_EQ(mvp.IminActive, 400);
    EXPECT_EQ(mvp.ImaxActive, 680);
    EXPECT_EQ(mvp.IminHi, 500);
    EXPECT_EQ(mvp.ImaxHi, 800);
    EXPECT_DOUBLE_EQ(mvp.TUHEX_Sum, 820.0);
    EXPECT_DOUBLE_EQ(mvp.TUHEX_Diff, 10.0);
    EXPECT_EQ(mvp.TUHEX_Stages, 3);
    // A shorter line shows the two ways of treating a missing key: TUHEX_Stages falls back to 0,
    // while the thresholds from the first line stay.
    mvp.ReadCircuitSection("Circuit: CircuitRes=0.102");
    EXPECT_EQ(mvp.TUHEX_Stages, 0); // its default text
    EXPECT_EQ(mvp.IminActive, 400);
}

TEST(dlist_head, a_full_torque_speed_at_the_top_speed_moves_a_revolution_per_minute_below_it)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadDieselParameters("DList: Mmax=1200 nMmax=25 Mnmax=900 nmax=25 Mstand=50 NomFuelConsRate=200 "
                             "nominalfill=0.8");
    EXPECT_DOUBLE_EQ(mvp.DieselNmax, 25.0);
    // Both speeds were given as 25. The one of full torque moves down by 1/60 of a revolution per
    // second, which keeps the two apart. In the next line, 20 and 25 already differ and nothing is
    // moved.
    EXPECT_DOUBLE_EQ(mvp.nMmax, 25.0 - 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(mvp.nominalfill, 0.8);
    // The two factors of 850 cancel, which leaves 2 * pi * 0.001 * 200, about 1.257.
    EXPECT_DOUBLE_EQ(mvp.FuelConsumptionFactor, 850.0 * 2.0 * std::numbers::pi * 0.001 * 200.0 / 850.0);
    mvp.ReadDieselParameters("DList: Mmax=1200 nMmax=20 Mnmax=900 nmax=25");
    EXPECT_DOUBLE_EQ(mvp.nMmax, 20.0);
    // an engine without a top speed still gets a finite factor
    mvp.ReadDieselParameters("DList: nmax=0 Mstand=0");
    EXPECT_TRUE(std::isfinite(mvp.FuelConsumptionFactor));
}

TEST(motor_table_head, only_a_diesel_engine_has_a_clutch)
{
    std::string const line =
        "MotorParamTable: minVelfullengage=12 engageDia=0.4 engageMaxForce=8000 engagefriction=0.3";
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // The reader goes by the engine kind already set, so the same line leaves the default 0.5 here
    // and gives 0.4 once the kind is diesel.
    mvp.EngineType = enginekind_diesel_electric;
    mvp.ReadGearboxParameters(line);
    EXPECT_DOUBLE_EQ(mvp.engageDia, 0.5);
    mvp.EngineType = enginekind_diesel;
    mvp.ReadGearboxParameters(line);
    EXPECT_DOUBLE_EQ(mvp.minVelfullengage, 12.0);
    EXPECT_DOUBLE_EQ(mvp.engageDia, 0.4);
    EXPECT_DOUBLE_EQ(mvp.engageMaxForce, 8000.0);
    EXPECT_DOUBLE_EQ(mvp.engagefriction, 0.3);
}

// --- table rows ---------------------------------------------------------------

TEST(rlist_rows, rows_fill_the_table_in_order_and_a_66th_is_refused)
{
    table_rig rig;
    auto& mvp = rig.mvp;
    // 255 stands for no field step. Setting it beforehand shows that a row without that column
    // writes 0 over it.
    mvp.RList[1].FieldStep = 255;
    EXPECT_TRUE(mvp.ReadRListRow(rig.reader, "0 10.9 1 6 1 3"));
    // The entry is chosen by the reader's row counter and not by the number in the first column,
    // which is only stored.
    EXPECT_TRUE(mvp.ReadRListRow(rig.reader, "1 9.6 2 3 0"));
    EXPECT_EQ(mvp.RList[0].ControllerPosition, 0);
    EXPECT_DOUBLE_EQ(mvp.RList[0].Resistance, 10.9);
    EXPECT_EQ(mvp.RList[0].ParallelBranches, 1);
    EXPECT_EQ(mvp.RList[0].MotorsInSeries, 6);
    EXPECT_TRUE(mvp.RList[0].AutoAdvance);
    EXPECT_EQ(mvp.RList[0].FieldStep, 3);
    EXPECT_FALSE(mvp.RList[1].AutoAdvance);
    EXPECT_EQ(mvp.RList[1].FieldStep, 0); // five tokens: no field step, not "none"

    // Rows 2 to 64 bring the table to its 65 entries, indices 0 to 64.
    for (int row = 2; row < 65; ++row)
    {
        EXPECT_TRUE(mvp.ReadRListRow(rig.reader, std::to_string(row) + " 0 2 3 0"));
    }
    // A copy taken before the surplus row, to compare the whole table afterwards.
    auto const kept = mvp.RList;
    log_lines log;
    EXPECT_FALSE(mvp.ReadRListRow(rig.reader, "99 1 1 1 1 1"));
    EXPECT_EQ(log.take(),
              std::vector<std::string>{"Read RList: number of entries exceeded capacity of the data table"});
    // The counter moves on even for the refused row: 65 stored and one refused make 66.
    EXPECT_EQ(rig.reader.TableRowCounter, 66);
    EXPECT_EQ(mvp.RList[64].ControllerPosition, 64);
    for (std::size_t row = 0; row < kept.size(); ++row)
    {
        EXPECT_EQ(mvp.RList[row].ControllerPosition, kept[row].ControllerPosition);
    }
}

TEST(dlist_rows, a_short_row_sets_the_columns_it_has)
{
    table_rig rig;
    auto& mvp = rig.mvp;
    // Set beforehand, because the second row has only two columns and must leave this one alone.
    mvp.RList[1].MotorsInSeries = 4;
    EXPECT_TRUE(mvp.ReadDListRow(rig.reader, "1 0.35 2"));
    EXPECT_TRUE(mvp.ReadDListRow(rig.reader, "2 0.5"));
    // These rows land in RList too, so a vehicle's DList and RList share one table. The columns
    // are position, resistance and motors in series.
    EXPECT_EQ(mvp.RList[0].ControllerPosition, 1);
    EXPECT_DOUBLE_EQ(mvp.RList[0].Resistance, 0.35);
    EXPECT_EQ(mvp.RList[0].MotorsInSeries, 2);
    EXPECT_EQ(mvp.RList[1].ControllerPosition, 2);
    EXPECT_DOUBLE_EQ(mvp.RList[1].Resistance, 0.5);
    EXPECT_EQ(mvp.RList[1].MotorsInSeries, 4);
    EXPECT_EQ(rig.reader.TableRowCounter, 2);
}

TEST(curve_rows, speeds_per_minute_are_kept_per_second_and_a_repeated_key_keeps_its_first_value)
{
    table_rig rig;
    auto& mvp = rig.mvp;
    EXPECT_TRUE(mvp.ReadDMListRow(rig.reader, "1200 3500"));
    // The row is accepted and counted, but 1200 / 60 = 20 is already a key and its value stays
    // 3500.
    EXPECT_TRUE(mvp.ReadDMListRow(rig.reader, "1200 9999"));
    EXPECT_EQ(mvp.DMList, (curve_map{{20.0, 3500.0}}));
    // Here the value is the speed per minute, 1500 / 60 = 25, and the key 40 is kept as it is. In
    // the torque curve above it is the key that is converted.
    EXPECT_TRUE(mvp.ReadV2NListRow(rig.reader, "40 1500"));
    EXPECT_EQ(mvp.V2NList, (curve_map{{40.0, 25.0}}));
    EXPECT_TRUE(mvp.ReadHTCListRow(rig.reader, "0.5 1.8"));
    EXPECT_EQ(mvp.HTCList, (curve_map{{0.5, 1.8}}));
    EXPECT_TRUE(mvp.ReadPmaxListRow(rig.reader, "100 2000"));
    EXPECT_EQ(mvp.PmaxList, (curve_map{{100.0, 2000.0}}));
    // Two torque rows and one for each of the other three curves; the repeated key counts as a
    // row.
    EXPECT_EQ(rig.reader.TableRowCounter, 5);
}

TEST(table_rows, a_short_row_is_reported_with_its_number_and_stores_nothing)
{
    // The cases pin down how the readers count. Most check the row before counting it, so they
    // report 4 + 1 = 5 and leave the counter at 4. ReadMotorParamTableRow counts first and reports
    // 5 with the counter at 5. ReadMotorParamTable0Row does not count at all and reports 4.
    struct short_case
    {
        row_reader_call reader;
        char const* line;
        int engine;
        char const* reported; // followed by the number
        int number;           // with the counter at 4
        int counter_after;
    } const cases[] = {
        {&TVehicleParameters::ReadRListRow, "1 2 3 4", 0, "Read RList: arguments missing in line ", 5, 4},
        {&TVehicleParameters::ReadDMListRow, "1200", 0, "Read DMList: arguments missing in line ", 5, 4},
        {&TVehicleParameters::ReadFfListRow, "1200", 0, "Read FList: arguments missing in line ", 5, 4},
        {&TVehicleParameters::ReadHTCListRow, "1", 0, "Read HTCList: arguments missing in line ", 5, 4},
        {&TVehicleParameters::ReadPmaxListRow, "1", 0, "Read PmaxList: arguments missing in line ", 5, 4},
        {&TVehicleParameters::ReadV2NListRow, "40", 0, "Read V2nmaxList: arguments missing in line ", 5, 4},
        {&TVehicleParameters::ReadMotorParamTable0Row, "0 1 2 3 4 5", 3, "Read MPT0: arguments missing in line ", 4, 4},
        {&TVehicleParameters::ReadMotorParamTableRow, "0 1 2 3", 3, "Read MPT: arguments missing in line ", 5, 5},
        {&TVehicleParameters::ReadMotorParamTableRow, "0 1 2", 5, "Read MPT: arguments missing in line ", 5, 5},
        {&TVehicleParameters::ReadMotorParamTableRow, "0 1 2 3 4 5", 7, "Read MPT: arguments missing in line ", 5, 5},
    };
    for (auto const& c : cases)
    {
        table_rig rig;
        auto& mvp = rig.mvp;
        // The kind decides how many columns a motor table row needs: five for kind 3, four for
        // kind 5 and seven for kind 7. Each case is one short of that.
        mvp.EngineType = c.engine;
        // Starting at 4 makes the number in the message tell whether the reader added one to the
        // counter.
        rig.reader.TableRowCounter = 4;
        auto const before = mvp;
        log_lines log;
        EXPECT_FALSE((mvp.*c.reader)(rig.reader, c.line)) << c.reported;
        EXPECT_EQ(log.take(), std::vector<std::string>{c.reported + std::to_string(c.number)});
        EXPECT_EQ(rig.reader.TableRowCounter, c.counter_after) << c.reported;
        // Index 4 is the entry that the counter would have picked, so a row stored by mistake
        // would show up here.
        EXPECT_EQ(mvp.RList[4].Resistance, before.RList[4].Resistance);
        EXPECT_TRUE(mvp.DMList.empty() && mvp.V2NList.empty() && mvp.HTCList.empty() && mvp.PmaxList.empty());
        EXPECT_EQ(mvp.DEList[4].EngineRpm, 0.0);
        EXPECT_EQ(mvp.MotorParamTable[0].TorqueGain, 0.0);
    }
}

TEST(fflist_rows, rows_fill_the_engine_speed_and_power_of_the_positions)
{
    table_rig rig;
    auto& mvp = rig.mvp;
    // Not among the two columns of the row, so it has to survive the reading.
    mvp.DEList[0].MaxVoltage = 700.0;
    EXPECT_TRUE(mvp.ReadFfListRow(rig.reader, "600 120"));
    EXPECT_DOUBLE_EQ(mvp.DEList[0].EngineRpm, 600.0);
    EXPECT_DOUBLE_EQ(mvp.DEList[0].PositionPower, 120.0);
    EXPECT_DOUBLE_EQ(mvp.DEList[0].MaxVoltage, 700.0);
}

TEST(table_rows, a_row_past_the_capacity_is_reported_and_dropped)
{
    // The lines carry enough columns, so only the full table can be the reason for the refusal.
    // The first index refused equals the capacity, as the indices start at 0.
    struct full_case
    {
        row_reader_call reader;
        int capacity;
        char const* line;
        char const* reported;
    } const cases[] = {
        {&TVehicleParameters::ReadDListRow, 65, "1 2 3",
         "Read DList: number of entries exceeded capacity of the data table"},
        {&TVehicleParameters::ReadFfListRow, 33, "1 2",
         "Read FList: number of entries exceeded capacity of the data table"},
        {&TVehicleParameters::ReadUCListRow, 33, "1 2 3 4 5 6 7 8 9 10",
         "Read UCList: number of entries exceeded capacity of the data table"},
        {&TVehicleParameters::ReadWWListRow, 33, "1 2 3 4 5 6 7",
         "Read WWList: number of entries exceeded capacity of the data table"},
        {&TVehicleParameters::ReadWiperListRow, 16, "1 1 1 1",
         "Read WiperList: number of entries exceeded capacity of the data table"},
    };
    for (auto const& c : cases)
    {
        table_rig rig;
        // Puts the counter where it would be after a full table, without reading all the rows.
        rig.reader.TableRowCounter = c.capacity;
        log_lines log;
        EXPECT_FALSE((rig.mvp.*c.reader)(rig.reader, c.line)) << c.reported;
        EXPECT_EQ(log.take(), std::vector<std::string>{c.reported});
        // Unlike most short rows, a surplus row is counted.
        EXPECT_EQ(rig.reader.TableRowCounter, c.capacity + 1) << c.reported; // the counter goes on
    }
}

TEST(uclist_rows, the_columns_follow_the_ignored_first_one_and_a_short_row_keeps_the_rest)
{
    table_rig rig;
    auto& mvp = rig.mvp;
    // Ten columns, the first of which is read past: BrakePosition comes from the second, and the
    // last three go to Unused.
    EXPECT_TRUE(mvp.ReadUCListRow(rig.reader, "0 5 -1 0.5 0.25 0.4 0.6 1 2 3"));
    auto const& first = mvp.UCList[0];
    EXPECT_EQ(first.BrakePosition, 5);
    EXPECT_DOUBLE_EQ(first.MinValue, -1.0);
    EXPECT_DOUBLE_EQ(first.MaxValue, 0.5);
    EXPECT_DOUBLE_EQ(first.TargetValue, 0.25);
    EXPECT_DOUBLE_EQ(first.RiseRate, 0.4);
    EXPECT_DOUBLE_EQ(first.FallRate, 0.6);
    EXPECT_EQ(first.Unused, (std::array<int, 3>{1, 2, 3}));
    // The next row goes to index 1 and stops after the fourth column, so this value must still be
    // there afterwards.
    mvp.UCList[1].FallRate = 9.0;
    EXPECT_TRUE(mvp.ReadUCListRow(rig.reader, "1 6 0 1"));
    EXPECT_EQ(mvp.UCList[1].BrakePosition, 6);
    EXPECT_DOUBLE_EQ(mvp.UCList[1].MaxValue, 1.0);
    EXPECT_DOUBLE_EQ(mvp.UCList[1].FallRate, 9.0);
}

TEST(motor_table_rows, each_kind_fills_its_columns_and_leaves_the_others)
{
    table_rig rig;
    auto& mvp = rig.mvp;
    mvp.EngineType = enginekind_series_motor;
    // In the order of the fields this gives TorqueOffset 7 and EmfOffset 8, the two values that a
    // series motor's row has no columns for, and turns AutoAdvance on.
    mvp.MotorParamTable[2] = {9, 9, 7, 9, 9, 8, true};
    // Here the first column is the index: the row fills entry 2 although it is the first one read.
    EXPECT_TRUE(mvp.ReadMotorParamTableRow(rig.reader, "2 1.1 2.2 3.3 4.4"));
    auto const& series = mvp.MotorParamTable[2];
    EXPECT_DOUBLE_EQ(series.TorqueGain, 1.1);
    EXPECT_DOUBLE_EQ(series.TorqueSaturation, 2.2);
    EXPECT_DOUBLE_EQ(series.EmfGain, 3.3);
    EXPECT_DOUBLE_EQ(series.EmfSaturation, 4.4);
    EXPECT_DOUBLE_EQ(series.TorqueOffset, 7.0);
    EXPECT_DOUBLE_EQ(series.EmfOffset, 8.0);
    EXPECT_FALSE(series.AutoAdvance); // no sixth token
    EXPECT_TRUE(mvp.ReadMotorParamTableRow(rig.reader, "3 1 2 3 4 1"));
    EXPECT_TRUE(mvp.MotorParamTable[3].AutoAdvance);
    EXPECT_EQ(rig.reader.TableRowCounter, 2);

    mvp.EngineType = enginekind_diesel;
    // For a diesel the columns after the index go to TorqueSaturation, EmfGain, TorqueGain and
    // AutoAdvance, in that order. Swapping the kinds would put numbers in the wrong fields without
    // any message.
    EXPECT_TRUE(mvp.ReadMotorParamTableRow(rig.reader, "1 4.5 30 50 1"));
    EXPECT_DOUBLE_EQ(mvp.MotorParamTable[1].TorqueSaturation, 4.5); // the gear ratio
    EXPECT_DOUBLE_EQ(mvp.MotorParamTable[1].EmfGain, 30.0);
    EXPECT_DOUBLE_EQ(mvp.MotorParamTable[1].TorqueGain, 50.0);
    EXPECT_TRUE(mvp.MotorParamTable[1].AutoAdvance);

    mvp.EngineType = enginekind_diesel_electric;
    // Index 7 is the last one allowed for this kind. The first four values go to the motor table
    // and the last two to the shunting table, under the same index.
    EXPECT_TRUE(mvp.ReadMotorParamTableRow(rig.reader, "7 1 2 3 4 55 45"));
    EXPECT_DOUBLE_EQ(mvp.MotorParamTable[7].EmfSaturation, 4.0);
    EXPECT_DOUBLE_EQ(mvp.DEShuntTable[7].ShuntUp, 55.0);
    EXPECT_DOUBLE_EQ(mvp.DEShuntTable[7].ShuntDown, 45.0);

    // other kinds count the row and take nothing
    mvp.EngineType = enginekind_induction_motor;
    auto const counter = rig.reader.TableRowCounter;
    EXPECT_FALSE(mvp.ReadMotorParamTableRow(rig.reader, "4 1 2 3 4 5 6"));
    EXPECT_EQ(rig.reader.TableRowCounter, counter + 1);
    EXPECT_DOUBLE_EQ(mvp.MotorParamTable[4].TorqueGain, 0.0);
}

TEST(motor_table_rows, the_first_table_takes_six_columns_in_the_order_of_the_kind)
{
    table_rig rig;
    auto& mvp = rig.mvp;
    mvp.EngineType = enginekind_series_motor;
    // Turned on beforehand to show that a row without the last column leaves it alone.
    // ReadMotorParamTableRow treats the missing column differently and turns it off.
    mvp.MotorParamTable[0].AutoAdvance = true;
    EXPECT_TRUE(mvp.ReadMotorParamTable0Row(rig.reader, "0 1 2 3 4 5 6"));
    // A reference and not a copy, so it shows what the next row writes as well.
    auto const& step = mvp.MotorParamTable[0];
    EXPECT_EQ((std::vector<double>{step.TorqueGain, step.TorqueSaturation, step.TorqueOffset, step.EmfGain,
                                   step.EmfSaturation, step.EmfOffset}),
              (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(step.AutoAdvance); // no seventh value: left as it was
    EXPECT_TRUE(mvp.ReadMotorParamTable0Row(rig.reader, "0 1 2 3 4 5 6 0"));
    EXPECT_FALSE(step.AutoAdvance);

    mvp.EngineType = enginekind_diesel;
    // Index 10 is the last entry of the table. The values 1 to 6 make the order of the columns
    // visible, and it differs from the series motor's.
    EXPECT_TRUE(mvp.ReadMotorParamTable0Row(rig.reader, "10 1 2 3 4 5 6 1"));
    auto const& gear = mvp.MotorParamTable[10];
    EXPECT_EQ((std::vector<double>{gear.TorqueSaturation, gear.EmfOffset, gear.EmfGain, gear.TorqueOffset,
                                   gear.TorqueGain, gear.EmfSaturation}),
              (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(gear.AutoAdvance);
    EXPECT_EQ(rig.reader.TableRowCounter, 0); // the index is the file's
}

TEST(motor_table_rows, an_index_outside_the_table_is_refused_and_touches_nothing)
{
    // The messages name the allowed range and the line. The line is 0 for the first table, whose
    // reader does not count, and 1 for the other, which counts before it checks. Kind 7 is limited
    // to 0..7 because its rows also go to the shunting table; index 8 would still fit the motor
    // table.
    struct index_case
    {
        row_reader_call reader;
        int engine;
        char const* line;
        char const* reported;
    } const cases[] = {
        {&TVehicleParameters::ReadMotorParamTable0Row, 3, "11 1 2 3 4 5 6",
         "Read MPT0: row index 11 outside 0..10 in line 0"},
        {&TVehicleParameters::ReadMotorParamTable0Row, 5, "-1 1 2 3 4 5 6",
         "Read MPT0: row index -1 outside 0..10 in line 0"},
        {&TVehicleParameters::ReadMotorParamTableRow, 3, "11 1 2 3 4",
         "Read MPT: row index 11 outside 0..10 in line 1"},
        {&TVehicleParameters::ReadMotorParamTableRow, 5, "-1 1 2 3", "Read MPT: row index -1 outside 0..10 in line 1"},
        {&TVehicleParameters::ReadMotorParamTableRow, 7, "8 1 2 3 4 5 6",
         "Read MPT: row index 8 outside 0..7 in line 1"},
        {&TVehicleParameters::ReadMotorParamTableRow, 7, "-2147483648 1 2 3 4 5 6",
         "Read MPT: row index -2147483648 outside 0..7 in line 1"},
    };
    for (auto const& c : cases)
    {
        table_rig rig;
        auto& mvp = rig.mvp;
        mvp.EngineType = c.engine;
        log_lines log;
        EXPECT_FALSE((mvp.*c.reader)(rig.reader, c.line)) << c.line;
        EXPECT_EQ(log.take(), std::vector<std::string>{c.reported});
        // All entries are checked, not just the one named, so a row written to some other place
        // would be found too. The columns of the rows are positive, so their sum can't cancel to
        // 0.
        for (auto const& step : mvp.MotorParamTable)
        {
            EXPECT_EQ(step.TorqueGain + step.TorqueSaturation + step.EmfGain + step.EmfSaturation, 0.0) << c.line;
        }
        for (auto const& stage : mvp.DEShuntTable)
        {
            EXPECT_EQ(stage.ShuntUp + stage.ShuntDown, 0.0) << c.line;
        }
    }
}

// --- curves -------------------------------------------------------------------

TEST(interpolate_curve, a_curve_is_a_line_between_its_entries_and_goes_on_beyond_its_ends)
{
    curve_map const curve{{10.0, 100.0}, {20.0, 200.0}};
    // The slope is 10 for each unit, so five units before the first entry give 100 - 5 * 10 = 50,
    // and five after the last give 250.
    EXPECT_DOUBLE_EQ(InterpolateCurve(curve, 5.0), 50.0);
    EXPECT_DOUBLE_EQ(InterpolateCurve(curve, 15.0), 150.0);
    EXPECT_DOUBLE_EQ(InterpolateCurve(curve, 25.0), 250.0);
    EXPECT_DOUBLE_EQ(InterpolateCurve(curve, 10.0), 100.0);
    EXPECT_DOUBLE_EQ(InterpolateCurve(curve, 20.0), 200.0);
    // With no entries the result is 0, and with one it is that entry's value everywhere, as a
    // slope needs two points.
    EXPECT_DOUBLE_EQ(InterpolateCurve({}, 15.0), 0.0);
    EXPECT_DOUBLE_EQ(InterpolateCurve({{10.0, 7.0}}, 30.0), 7.0);

    // three entries: each piece on its own, the ends along the outer pieces
    curve_map const bent{{0.0, 0.0}, {10.0, 100.0}, {20.0, 100.0}};
    EXPECT_DOUBLE_EQ(InterpolateCurve(bent, 5.0), 50.0);
    EXPECT_DOUBLE_EQ(InterpolateCurve(bent, 15.0), 100.0);
    // Below the first entry the slope of the first piece goes on, giving -50. Above the last one
    // the flat second piece does, so the value stays at 100.
    EXPECT_DOUBLE_EQ(InterpolateCurve(bent, -5.0), -50.0);
    EXPECT_DOUBLE_EQ(InterpolateCurve(bent, 30.0), 100.0);
}

// --- whole files --------------------------------------------------------------

TEST(engine_files, a_diesel_engine_with_a_torque_converter_loads_its_tables)
{
    TVehicleParameters mvp(0.0, "dh", "v1", 0);
    log_lines log;
    ASSERT_TRUE(mvp.ReadFizDefinition(data_folder));
    // The messages for short, surplus and misplaced rows begin with this word, so a count of 0
    // means that none of the file's rows was turned down that way.
    EXPECT_EQ(log.count_starting_with("Read "), 0u);
    EXPECT_EQ(mvp.EngineType, enginekind_diesel);
    EXPECT_DOUBLE_EQ(mvp.nmin, 10.0);
    EXPECT_TRUE(mvp.IsTC);
    EXPECT_DOUBLE_EQ(mvp.DieselNmax, 1800.0 / 60.0);
    EXPECT_DOUBLE_EQ(mvp.engageMaxForce, 8000.0);
    EXPECT_EQ(mvp.RList[2].ControllerPosition, 2);
    EXPECT_DOUBLE_EQ(mvp.RList[2].Resistance, 0.6);
    EXPECT_EQ(mvp.RList[2].MotorsInSeries, 3);
    EXPECT_EQ(mvp.DMList.size(), 3u);
    EXPECT_DOUBLE_EQ(InterpolateCurve(mvp.DMList, 15.0), 1000.0);
    // Stored per second, so the file's speeds for 0 and 60 were 1200 and 1800 per minute.
    EXPECT_EQ(mvp.V2NList, (curve_map{{0.0, 20.0}, {60.0, 30.0}}));
    EXPECT_EQ(mvp.HTCList.size(), 2u);
    EXPECT_DOUBLE_EQ(mvp.MotorParamTable[1].TorqueSaturation, 3.2);
    EXPECT_DOUBLE_EQ(mvp.MotorParamTable[2].TorqueSaturation, 1.9);
}

TEST(engine_files, an_induction_motor_unit_loads_its_power_limits_and_universal_controller)
{
    TVehicleParameters mvp(0.0, "emu", "v1", 0);
    ASSERT_TRUE(mvp.ReadFizDefinition(data_folder));
    EXPECT_EQ(mvp.EngineType, enginekind_induction_motor);
    EXPECT_EQ(mvp.Inverters.size(), 2u);
    EXPECT_EQ(mvp.PmaxList.size(), 3u);
    // Reads the limits through the curve function, so the loaded entries and their use are checked
    // together.
    EXPECT_DOUBLE_EQ(InterpolateCurve(mvp.PmaxList, 90.0), 1700.0);
    EXPECT_EQ(mvp.UCList[1].BrakePosition, 0);
    EXPECT_DOUBLE_EQ(mvp.UCList[1].MaxValue, 0.5);
    EXPECT_DOUBLE_EQ(mvp.UCList[2].TargetValue, 1.0);
    EXPECT_DOUBLE_EQ(mvp.MotorParamTable[0].EmfOffset, 6.0);
}

TEST(engine_files, a_reload_reads_the_curves_afresh)
{
    TVehicleParameters mvp(0.0, "dh", "v1", 0);
    ASSERT_TRUE(mvp.ReadFizDefinition(data_folder));
    // A repeated key keeps its first value, so this 1.0 would win over the file's 1100 unless the
    // reload emptied the curve before reading.
    mvp.DMList[20.0] = 1.0; // as if the file had said so before
    mvp.HTCList[9.0] = 9.0; // a key the file no longer has
    ASSERT_TRUE(mvp.ReloadFiz());
    EXPECT_DOUBLE_EQ(mvp.DMList.at(20.0), 1100.0);
    // The old key is gone as well: the curve was cleared, not merged with the new rows.
    EXPECT_EQ(mvp.HTCList.count(9.0), 0u);
}

} // namespace
