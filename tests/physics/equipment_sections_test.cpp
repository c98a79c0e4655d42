/*
 * Feeds literal definition lines to the section, list head and table row readers of
 * TVehicleParameters and checks the fields they leave behind. Values come from keys in the line,
 * from defaults, from other keys, or from what an earlier line stored, and several tests read two
 * or more lines into one object to tell these apart. Row readers also need a reader object whose
 * row counter picks the slot to fill, and refused rows are checked through captured log text. The
 * last test loads a whole definition from the data folder, so that sections, heads and rows are
 * exercised together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/physics/table_rig.h"
#include "tests/support/log_lines.h"

namespace
{

// The macro must be defined by the build as text that a std::string can be made from. The
// separator is added here, so its value needs no trailing slash.
std::string const data_folder = std::string(KQ29_TEST_DATA_DIR) + "/";

// --- kinds ---------------------------------------------------------------------

TEST(power_kinds, the_words_are_compared_exactly)
{
    // Expected kinds are plain numbers, so reordering the enumeration breaks this test. Two
    // spellings share 4, while "main" in lower case and the empty word both fall to 0.
    std::pair<char const*, int> const supplies[] = {
        {"Internal", 1},    {"Transducer", 2}, {"Generator", 3},
        {"Accumulator", 4}, {"Accu", 4},       {"CurrentCollector", 5},
        {"PowerCable", 6},  {"Heater", 7},     {"Main", 8},
        {"main", 0},        {"", 0},
    };
    for (auto const& [word, kind] : supplies)
    {
        EXPECT_EQ(PowerSupplyKind(word), kind) << word;
    }
    // "Steam" yields 0 although it begins "SteamPower": a leading part of a word is not enough
    // here, unlike the pantograph words further down.
    std::pair<char const*, int> const powers[] = {
        {"BioPower", 1}, {"MechPower", 2}, {"ElectricPower", 3}, {"SteamPower", 4}, {"Steam", 0},
    };
    for (auto const& [word, kind] : powers)
    {
        EXPECT_EQ(PowerKind(word), kind) << word;
    }
}

// --- "Power:", "Clima:" and "Light:" ---------------------------------------------

TEST(power_section, a_vehicle_without_power_reads_its_collector_but_draws_on_no_source)
{
    // PWR is left as the constructor set it, which counts as no power. The engine source type is
    // then cleared, but the collector keys are still stored.
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadPowerSection("Power: EnginePower=CurrentCollector CollectorsNo=2 MaxVoltage=3000 SystemPower=Main");
    EXPECT_EQ(mvp.EnginePowerSource.SourceType, powersupply_none);
    EXPECT_EQ(mvp.EnginePowerSource.CollectorParameters.CollectorsNo, 2);
    EXPECT_EQ(mvp.SystemPowerSource.SourceType, powersupply_main);
    EXPECT_DOUBLE_EQ(mvp.SystemPowerSource.MaxVoltage, 3000.0); // the same line's keys

    // PWR has to be set before the section is read, because the reader consults it while choosing
    // the engine source type. A later change would not bring the collector back until the line is
    // read again.
    mvp.PWR = 2000.0;
    mvp.ReadPowerSection("Power: EnginePower=CurrentCollector CollectorsNo=2 MaxVoltage=3000");
    EXPECT_EQ(mvp.EnginePowerSource.SourceType, powersupply_current_collector);
    // The first line had set this to main. A line without SystemPower resets the type to none and
    // does not keep the old one.
    EXPECT_EQ(mvp.SystemPowerSource.SourceType, powersupply_none);
}

TEST(power_section, a_collector_takes_its_relay_voltages_from_the_line_voltage_unless_given)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.PWR = 2000.0;
    mvp.ReadPowerSection("Power: EnginePower=CurrentCollector CollectorsNo=1 MaxVoltage=3000 MaxCurrent=800 IntR=0.2 "
                         "MinH=5 MaxH=7 CSW=1.2 OverVoltProt=Yes FakePower=Yes");
    // Both names are references into mvp, so they show the fields as they are now, not a snapshot
    // taken after the first read.
    auto const& source = mvp.EnginePowerSource;
    auto const& collector = source.CollectorParameters;
    EXPECT_DOUBLE_EQ(collector.MaxV, 3000.0);
    EXPECT_DOUBLE_EQ(source.MaxVoltage, 3000.0);
    EXPECT_DOUBLE_EQ(source.MaxCurrent, 800.0);
    EXPECT_DOUBLE_EQ(source.IntR, 0.2);
    // MinV and InsetV are not in the line, so they follow from MaxVoltage: 3000 * 0.5 = 1500 and
    // 3000 * 0.6 = 1800. The pressures and the layout below are fixed defaults.
    EXPECT_DOUBLE_EQ(collector.MinV, 1500.0);
    EXPECT_DOUBLE_EQ(collector.InsetV, 1800.0);
    EXPECT_DOUBLE_EQ(collector.MinPress, 3.5);
    EXPECT_DOUBLE_EQ(collector.MaxPress, 5.0);
    EXPECT_EQ(collector.PhysicalLayout, 3);
    EXPECT_EQ(collector.CollectorsNo, 1); // no layout given: the count stands
    EXPECT_DOUBLE_EQ(collector.MinH, 5.0);
    EXPECT_DOUBLE_EQ(collector.MaxH, 7.0);
    EXPECT_DOUBLE_EQ(collector.CSW, 1.2);
    EXPECT_TRUE(collector.OverVoltProt);
    EXPECT_TRUE(collector.FakePower);

    // Given values win over the derived ones: 2000 replaces 1500 and 2200 replaces 1800. The line
    // goes into the same object on purpose, so that the flag set by the first line could show up
    // if it were carried over.
    mvp.ReadPowerSection("Power: EnginePower=CurrentCollector MaxVoltage=3000 MinV=2000 InsetV=2200 MinPress=3");
    EXPECT_DOUBLE_EQ(mvp.EnginePowerSource.CollectorParameters.MinV, 2000.0);
    EXPECT_DOUBLE_EQ(mvp.EnginePowerSource.CollectorParameters.InsetV, 2200.0);
    EXPECT_DOUBLE_EQ(mvp.EnginePowerSource.CollectorParameters.MinPress, 3.0);
    EXPECT_FALSE(mvp.EnginePowerSource.CollectorParameters.OverVoltProt); // every line starts the collector afresh
}

TEST(power_section, the_physical_layout_bounds_the_collector_count)
{
    // The line asks for 4 collectors, and the resulting count is the smaller of the layout and 2.
    // Layout 5 therefore gives 2 and layout 0 gives 0.
    std::pair<char const*, int> const cases[] = {{"1", 1}, {"2", 2}, {"3", 2}, {"5", 2}, {"0", 0}};
    for (auto const& [layout, count] : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.PWR = 2000.0;
        mvp.ReadPowerSection(std::string("Power: EnginePower=CurrentCollector CollectorsNo=4 PhysicalLayout=") +
                             layout);
        EXPECT_EQ(mvp.EnginePowerSource.CollectorParameters.CollectorsNo, count) << layout;
        // Only the count is limited; the layout number itself is stored as written, so 5 stays 5.
        EXPECT_EQ(mvp.EnginePowerSource.CollectorParameters.PhysicalLayout, std::stoi(layout)) << layout;
    }
}

TEST(power_section, the_pantograph_word_gives_its_kind_and_another_word_none)
{
    // The start of the word decides, and case matters: "DSA200" and "DSA" both give 1, "dsa200"
    // gives 0. Since "AKP_4E" is also 0, a result of 0 cannot tell that pantograph from an unknown
    // word.
    std::pair<char const*, int> const cases[] = {
        {"AKP_4E", 0}, {"DSA200", 1}, {"DSA", 1}, {"dsa200", 0}, {"EC160", 2}, {"EC200", 2}, {"WBL85", 3}, {"XY", 0},
    };
    for (auto const& [word, kind] : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadPowerSection(std::string("Power: EnginePower=CurrentCollector PantType=") + word);
        EXPECT_EQ(mvp.EnginePowerSource.CollectorParameters.PantType, kind) << word;
    }
}

TEST(power_section, each_kind_reads_its_own_keys)
{
    // One object receives all the lines of this test, so a value that a later kind does not read
    // must still be the one left by an earlier line. Changing the order of the lines changes the
    // expected numbers.
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadPowerSection("Power: EnginePower=Accumulator Cap=120 RS=Generator MaxVoltage=110 "
                         "SystemPower=PowerCable PowerTrans=SteamPower SteamPress=6");
    // without power of its own the vehicle's engine source is cleared, its keys still read
    EXPECT_DOUBLE_EQ(mvp.EnginePowerSource.Capacity, 120.0);
    EXPECT_EQ(mvp.EnginePowerSource.RechargeSource, powersupply_generator);
    EXPECT_EQ(mvp.SystemPowerSource.SourceType, powersupply_power_cable);
    EXPECT_EQ(mvp.SystemPowerSource.PowerTrans, powerkind_steam);
    EXPECT_DOUBLE_EQ(mvp.SystemPowerSource.SteamPress, 6.0);

    mvp.ReadPowerSection("Power: SystemPower=PowerCable PowerTrans=ElectricPower SteamPress=9");
    EXPECT_DOUBLE_EQ(mvp.SystemPowerSource.SteamPress, 6.0); // read only for steam

    // The input side has a key of its own, while MaxVoltage fills the output side. The 110 stored
    // here is what the next two checks of MaxVoltage rely on.
    mvp.ReadPowerSection("Power: SystemPower=Transducer TransducerInputV=3000 MaxVoltage=110");
    EXPECT_DOUBLE_EQ(mvp.SystemPowerSource.InputVoltage, 3000.0);
    EXPECT_DOUBLE_EQ(mvp.SystemPowerSource.MaxVoltage, 110.0);

    // internal sources and heaters have no voltage or current of their own
    mvp.ReadPowerSection("Power: SystemPower=Internal PowerType=BioPower MaxVoltage=24 MaxCurrent=5 IntR=1");
    EXPECT_EQ(mvp.SystemPowerSource.PowerType, powerkind_bio);
    // 110 is left over from the transducer line; had the key been read, it would be 24.
    EXPECT_DOUBLE_EQ(mvp.SystemPowerSource.MaxVoltage, 110.0);
    mvp.ReadPowerSection("Power: SystemPower=Heater MaxVoltage=24");
    EXPECT_DOUBLE_EQ(mvp.SystemPowerSource.MaxVoltage, 110.0);
    // The internal source's line offered IntR=1, so 0.001 shows that the default survived it.
    EXPECT_DOUBLE_EQ(mvp.SystemPowerSource.IntR, 0.001);
}

TEST(clima_section, a_heating_generator_keeps_its_speeds_per_second)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // The prefix selects the source: H for heating, AlterH for the alternative one. The unprefixed
    // GeneratorMaxRPM=60 at the end is a decoy, which would turn the expected 20 into 1 if it were
    // picked up.
    mvp.ReadClimaSection("Clima: Heating=Generator HGeneratorEngine=Main HGeneratorMinVoltage=400 "
                         "HGeneratorMaxVoltage=3000 HGeneratorMinRPM=600 HGeneratorMaxRPM=1200 HMaxVoltage=3000 "
                         "AlterHeating=PowerCable AlterHPowerTrans=ElectricPower GeneratorMaxRPM=60");
    auto const& heating = mvp.HeatingPowerSource;
    EXPECT_EQ(heating.SourceType, powersupply_generator);
    EXPECT_EQ(heating.GeneratorEngine, enginekind_main);
    EXPECT_DOUBLE_EQ(heating.GeneratorMinVoltage, 400.0);
    EXPECT_DOUBLE_EQ(heating.GeneratorMaxVoltage, 3000.0);
    // The file gives turns per minute and the field holds turns per second, despite its name: 600
    // / 60 = 10 and 1200 / 60 = 20.
    EXPECT_DOUBLE_EQ(heating.GeneratorMinRPM, 10.0);
    EXPECT_DOUBLE_EQ(heating.GeneratorMaxRPM, 20.0);
    EXPECT_DOUBLE_EQ(heating.MaxVoltage, 3000.0);
    EXPECT_EQ(mvp.AlterHeatingPowerSource.SourceType, powersupply_power_cable);
    EXPECT_EQ(mvp.AlterHeatingPowerSource.PowerTrans, powerkind_electric);

    // a generator that follows no engine copies nothing from one
    mvp.HeatingPowerSource.GeneratorEngineSpeed = 15.0;
    mvp.HeatingPowerSource.GeneratorVoltage = 2000.0;
    mvp.ReadClimaSection("Clima: Heating=Generator HGeneratorEngine=DieselEngine");
    EXPECT_EQ(heating.GeneratorEngine, enginekind_diesel);
    EXPECT_DOUBLE_EQ(heating.GeneratorEngineSpeed, 0.0);
    EXPECT_DOUBLE_EQ(heating.GeneratorVoltage, 0.0);
    // The first line had left 20 here, so an absent speed key overwrites the old value with zero
    // instead of keeping it.
    EXPECT_DOUBLE_EQ(heating.GeneratorMaxRPM, 0.0); // the default text
}

TEST(light_section, the_battery_voltage_sets_the_nominal_one_too)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadLightSection("Light: Light=Generator LGeneratorEngine=Main LMaxVoltage=24 AlterLight=Accumulator "
                         "AlterLCap=300 Volt=110");
    // LMaxVoltage=24 is stored in three places: the battery voltage, its nominal counterpart and
    // the light source's maximum. Volt=110 is a separate field and touches none of them.
    EXPECT_DOUBLE_EQ(mvp.BatteryVoltage, 24.0);
    // The nominal voltage is compared as a float. Exact equality is fine because 24 has an exact
    // float representation.
    EXPECT_EQ(mvp.BatteryNominalVoltage, 24.f);
    EXPECT_DOUBLE_EQ(mvp.LightPowerSource.MaxVoltage, 24.0);
    EXPECT_EQ(mvp.LightPowerSource.SourceType, powersupply_generator);
    EXPECT_DOUBLE_EQ(mvp.AlterLightPowerSource.Capacity, 300.0);
    EXPECT_DOUBLE_EQ(mvp.Volt, 110.0);
    mvp.ReadLightSection("Light: Light=Main");
    EXPECT_DOUBLE_EQ(mvp.BatteryVoltage, 24.0); // absent: kept
}

// --- "Headlights:", "Switches:" and "AI:" ----------------------------------------

TEST(headlights_section, colours_and_multipliers_replace_the_defaults_they_name)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // Green and two multipliers are left out on purpose and must keep 255, 1.0 and 2.5.
    // DimmedMultiplier=0.5 must not reach HighbeamDimmedMultiplier, whose name ends the same way.
    mvp.ReadHeadlightsSection("Headlights: LampRed=250 LampBlue=180 HighBeamMultiplier=3 DimmedMultiplier=0.5");
    EXPECT_EQ(mvp.LampRed, 250);
    EXPECT_EQ(mvp.LampGreen, 255);
    EXPECT_EQ(mvp.LampBlue, 180);
    EXPECT_DOUBLE_EQ(mvp.DimmedMultiplier, 0.5);
    EXPECT_DOUBLE_EQ(mvp.NormalMultiplier, 1.0);
    EXPECT_DOUBLE_EQ(mvp.HighbeamDimmedMultiplier, 2.5);
    EXPECT_DOUBLE_EQ(mvp.HighBeamMultiplier, 3.0);
}

TEST(switches_section, texts_are_lower_case_and_the_presets_lose_their_bars)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // Mixed and upper case words are stored in lower case, so code comparing these fields has to
    // use lower case literals. Button 2 is skipped to show that its neighbours do not fill it.
    mvp.ReadSwitchesSection("Switches: Pantograph=Impulse Converter=Continuous MotorConnectors=IMPULSE "
                            "RelayResetButton1=3 RelayResetButton3=12 ModernDimmer=Yes ModernDimmerOffPosition=No");
    EXPECT_EQ(mvp.Pantograph, "impulse");
    EXPECT_EQ(mvp.Converter, "continuous");
    EXPECT_EQ(mvp.MotorConnectors, "impulse");
    EXPECT_EQ(mvp.RelayResetButton1, 3);
    EXPECT_EQ(mvp.RelayResetButton2, 0);
    EXPECT_EQ(mvp.RelayResetButton3, 12);
    EXPECT_TRUE(mvp.ModernDimmer);
    EXPECT_FALSE(mvp.ModernDimmerOffPosition);
    EXPECT_EQ(mvp.PantographPresets, "0132");
    // Bars are dropped wherever they stand, including the doubled one, so "1|2||3" becomes "123"
    // with no empty entry between 2 and 3.
    mvp.ReadSwitchesSection("Switches: PantographPresets=1|2||3");
    EXPECT_EQ(mvp.PantographPresets, "123");
    EXPECT_EQ(mvp.Pantograph, "impulse"); // absent: kept
}

TEST(ai_section, the_drivers_settings)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadAISection("AI: Pantstate=3 IdlePantUp=No");
    EXPECT_EQ(mvp.Pantstate, 3);
    EXPECT_FALSE(mvp.IdlePantUp);
    // Neither key of the first line concerns this factor, so 1.05 is its default.
    EXPECT_DOUBLE_EQ(mvp.LocalBrakeAccFactor, 1.05);
    mvp.ReadAISection("AI: LocalBrakeAccFactor=1.2");
    EXPECT_DOUBLE_EQ(mvp.LocalBrakeAccFactor, 1.2);
}

// --- head lines of tables ------------------------------------------------------------

TEST(rlist_head, the_ventilation_speed_counts_only_with_ventilation)
{
    // With ventilation on, the speed is divided by 60, so 3000 becomes 50. Without it neither the
    // speed nor the cut-off is taken, and they stay at 1.0 and 0.0. The word "Automatic" is
    // matched without regard to case.
    struct vent_case
    {
        char const* line;
        int vent;
        double nmax;
        double cut_off;
    } const cases[] = {
        {"RList: Size=4 RVent=Automatic RVentnmax=3000 RVentCutOff=12", 2, 50.0, 12.0},
        {"RList: Size=4 RVent=AUTOMATIC RVentnmax=3000", 2, 50.0, 0.0},
        {"RList: Size=4 RVent=Yes", 1, 1.0 / 60.0, 0.0}, // the constructor's value, divided
        {"RList: Size=4 RVentnmax=3000 RVentCutOff=12", 0, 1.0, 0.0},
        {"RList: Size=4 RVent=No RVentnmax=3000", 0, 1.0, 0.0},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadRListHead(c.line);
        EXPECT_EQ(mvp.RListSize, 4) << c.line;
        EXPECT_EQ(mvp.RVent, c.vent) << c.line;
        EXPECT_DOUBLE_EQ(mvp.RVentnmax, c.nmax) << c.line;
        EXPECT_DOUBLE_EQ(mvp.RVentCutOff, c.cut_off) << c.line;
    }
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // No RVent key is given, yet the minimum current and the speed factor are stored: the
    // ventilation switch does not guard them. DynBrakeRes1 is left out and shows its default of
    // 5.8.
    mvp.ReadRListHead("RList: RVentMinI=80 RVentSpeed=0.7 DynBrakeRes=4 DynBrakeRes2=3");
    EXPECT_DOUBLE_EQ(mvp.RVentMinI, 80.0);
    EXPECT_DOUBLE_EQ(mvp.RVentSpeed, 0.7);
    EXPECT_DOUBLE_EQ(mvp.DynBrakeRes, 4.0);
    EXPECT_DOUBLE_EQ(mvp.DynBrakeRes1, 5.8);
    EXPECT_DOUBLE_EQ(mvp.DynBrakeRes2, 3.0);
}

TEST(table_heads, sizes_defaults_and_wrapping)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadFfListHead("ffList: Size=8");
    // The ffList head stores its size in the same field as the RList head, so whichever is read
    // last determines it.
    EXPECT_EQ(mvp.RListSize, 8);
    mvp.ReadCompressorListHead("CompressorList: Size=3 Default=2 Wrap=Yes");
    EXPECT_EQ(mvp.CompressorListSize, 3);
    EXPECT_EQ(mvp.CompressorListDefault, 2);
    EXPECT_TRUE(mvp.CompressorListWrap);
    mvp.ReadLightsListHead("LightsList: Size=5");
    EXPECT_EQ(mvp.LightsListSize, 5);
    // When the head names only a size, the default position is 1, not 0, and wrapping is off.
    EXPECT_EQ(mvp.LightsListDefault, 1);
    EXPECT_FALSE(mvp.LightsListWrap);
}

// --- table rows --------------------------------------------------------------------

TEST(lightslist_rows, seventeen_presets_and_no_more)
{
    table_rig rig;
    auto& mvp = rig.mvp;
    // The slot comes from the reader's row counter, not from the text. Front is the row number and
    // rear is 100 more, so a row in the wrong slot or with swapped values would show.
    for (int row = 0; row < 17; ++row)
    {
        EXPECT_TRUE(mvp.ReadLightsListRow(rig.reader, std::to_string(row) + " " + std::to_string(100 + row)));
    }
    EXPECT_EQ(mvp.LightsList[16].LightsListFront, 16);
    EXPECT_EQ(mvp.LightsList[16].LightsListRear, 116);
    log_lines log;
    EXPECT_FALSE(mvp.ReadLightsListRow(rig.reader, "1 2"));
    EXPECT_EQ(log.take(),
              std::vector<std::string>{"Read LightsList: number of entries exceeded capacity of the data table"});
    // The refused row "1 2" must not wrap round to the first slot, where it would have left 2 in
    // place of 100.
    EXPECT_EQ(mvp.LightsList[0].LightsListRear, 100);
}

TEST(table_rows, a_short_row_is_reported_with_the_number_it_would_have_had)
{
    struct short_case
    {
        // A pointer to a member function, so that one loop can drive three different row readers.
        row_reader_call reader;
        char const* line;
        char const* reported;
    } const cases[] = {
        {&TVehicleParameters::ReadLightsListRow, "16", "Read LightsList: arguments missing in line 3"},
        {&TVehicleParameters::ReadWWListRow, "600 100 700", "Read WWList: arguments missing in line 3"},
        {&TVehicleParameters::ReadWiperListRow, "1 2 3", "Read WiperList: arguments missing in line 3"},
    };
    for (auto const& c : cases)
    {
        table_rig rig;
        rig.reader.TableRowCounter = 2;
        log_lines log;
        // The inner parentheses are required, because a call binds more tightly than the .*
        // operator.
        EXPECT_FALSE((rig.mvp.*c.reader)(rig.reader, c.line)) << c.line;
        EXPECT_EQ(log.take(), std::vector<std::string>{c.reported});
        // A refused row does not advance the counter, so the next good row would take slot 2. The
        // checks below show that the values that were present were not stored half-way either.
        EXPECT_EQ(rig.reader.TableRowCounter, 2) << c.line;
        EXPECT_EQ(rig.mvp.LightsList[2].LightsListFront, 0);
        EXPECT_EQ(rig.mvp.DEList[2].EngineRpm, 0.0);
        EXPECT_EQ(rig.mvp.WiperMask[2], '\0');
    }
}

TEST(wwlist_rows, seven_values_add_the_shunting_row_and_five_do_not)
{
    table_rig rig;
    auto& mvp = rig.mvp;
    // The last three values are W0, W1 and an upper limit for W3. W2 is derived: sqrt(100 * 100 /
    // 47.6) is about 14.494. W3 is the smaller of W1 * W1 / 47.6 and the limit; here 200 * 200 /
    // 47.6 is about 840, so the limit of 500 stands.
    EXPECT_TRUE(mvp.ReadWWListRow(rig.reader, "0 0 0 0 100 200 500"));
    EXPECT_NEAR(mvp.ShuntingTable[0].W2, 14.494, 0.0005);
    EXPECT_DOUBLE_EQ(mvp.ShuntingTable[0].W2, std::sqrt(100.0 * 100.0 / 47.6));
    EXPECT_DOUBLE_EQ(mvp.ShuntingTable[0].W3, 500.0);
    EXPECT_DOUBLE_EQ(mvp.ShuntingTable[0].W0, 100.0);
    EXPECT_DOUBLE_EQ(mvp.ShuntingTable[0].W1, 200.0);

    EXPECT_TRUE(mvp.ReadWWListRow(rig.reader, "650 200 700 3000 100 10 500"));
    // Here W1 is 10, so 10 * 10 / 47.6 is about 2.1, well below the limit of 500. The 100.0 in the
    // expression is W1 squared, not W0.
    EXPECT_DOUBLE_EQ(mvp.ShuntingTable[1].W3, 100.0 / 47.6); // the smaller of the two
    EXPECT_DOUBLE_EQ(mvp.DEList[1].EngineRpm, 650.0);
    EXPECT_DOUBLE_EQ(mvp.DEList[1].PositionPower, 200.0);
    EXPECT_DOUBLE_EQ(mvp.DEList[1].MaxVoltage, 700.0);
    EXPECT_DOUBLE_EQ(mvp.DEList[1].MaxCurrent, 3000.0);

    // Five values are a complete row for the engine table, so the reader returns true, but the
    // shunting row of the same index stays zero.
    EXPECT_TRUE(mvp.ReadWWListRow(rig.reader, "700 300 750 2800 100"));
    EXPECT_DOUBLE_EQ(mvp.DEList[2].MaxCurrent, 2800.0);
    EXPECT_DOUBLE_EQ(mvp.ShuntingTable[2].W0, 0.0);
    EXPECT_DOUBLE_EQ(mvp.ShuntingTable[2].W2, 0.0);
}

TEST(wiperlist_rows, a_mode_is_its_mask_character_and_three_times)
{
    table_rig rig;
    auto& mvp = rig.mvp;
    EXPECT_TRUE(mvp.ReadWiperListRow(rig.reader, "3 1.5 0.5 2"));
    EXPECT_EQ(mvp.WiperMask[0], '3');
    // In ASCII '3' is 0x33, and masking with 0x0f leaves 3.
    EXPECT_EQ(mvp.WiperMask[0] & 0x0f, 3); // the digit's own value
    EXPECT_DOUBLE_EQ(mvp.WipePeriod[0], 1.5);
    EXPECT_DOUBLE_EQ(mvp.WipePause1[0], 0.5);
    EXPECT_DOUBLE_EQ(mvp.WipePause2[0], 2.0);
    // Only the first character of the word becomes the mask; the "x" is dropped and does not shift
    // the three times that follow.
    EXPECT_TRUE(mvp.ReadWiperListRow(rig.reader, "Cx 1 0 0"));
    EXPECT_EQ(mvp.WiperMask[1], 'C');
}

// --- whole files --------------------------------------------------------------

TEST(equipment_files, a_diesel_electric_locomotive_loads_its_equipment_and_positions)
{
    TVehicleParameters mvp(0.0, "de", "v1", 0);
    log_lines log;
    // A failed load ends the test here, since the checks below would only compare constructor
    // values.
    ASSERT_TRUE(mvp.ReadFizDefinition(data_folder));
    // The row readers' complaints begin with "Read ", so a count of zero means that no table row
    // was refused for being short or for exceeding its table.
    EXPECT_EQ(log.count_starting_with("Read "), 0u);
    EXPECT_EQ(mvp.EngineType, enginekind_diesel_electric);
    EXPECT_TRUE(mvp.ShuntModeAllowed);
    EXPECT_EQ(mvp.ImaxLo, 1); // "Circuit:" came before "Engine:"
    EXPECT_EQ(mvp.EnginePowerSource.SourceType, powersupply_main);
    EXPECT_EQ(mvp.HeatingPowerSource.SourceType, powersupply_generator);
    // The same conversion to turns per second holds when the value comes from a file, so 1000 is
    // divided by 60.
    EXPECT_DOUBLE_EQ(mvp.HeatingPowerSource.GeneratorMaxRPM, 1000.0 / 60.0);
    EXPECT_DOUBLE_EQ(mvp.BatteryVoltage, 110.0);
    EXPECT_EQ(mvp.LampGreen, 240);
    EXPECT_EQ(mvp.Converter, "impulse");
    EXPECT_EQ(mvp.PantographPresets, "0132");
    EXPECT_EQ(mvp.Pantstate, 0);
    EXPECT_FALSE(mvp.IdlePantUp);
    EXPECT_EQ(mvp.RListSize, 3);
    EXPECT_DOUBLE_EQ(mvp.DEList[1].EngineRpm, 750.0);
    // With three positions counted from zero, index 2 is the last row, so this also shows that the
    // table was read to its end.
    EXPECT_DOUBLE_EQ(mvp.DEList[2].MaxCurrent, 4000.0);
    EXPECT_DOUBLE_EQ(mvp.ShuntingTable[1].W3, 1200.0);
    EXPECT_DOUBLE_EQ(mvp.DEShuntTable[1].ShuntUp, 60.0);
    EXPECT_EQ(mvp.LightsListSize, 2);
    EXPECT_EQ(mvp.LightsList[1].LightsListRear, 21);
    EXPECT_EQ(mvp.CompressorListSize, 2);
    EXPECT_EQ(mvp.WiperMask[1], '3');
}

} // namespace
