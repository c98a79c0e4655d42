// Power, climate, lights, switches and the AI driver's settings of a vehicle
// definition, the head lines of the resistor, field, compressor and lights
// tables, and the rows of the lights, diesel-electric and wiper tables.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/utilities.h"
#include "physics/fiz_reader.h"
#include "physics/vehicle_parameters.h"

namespace
{

// "Accumulator" and "Accu" give the same kind. The table serves the kind key of each source, the
// recharge source of an accumulator and PowerSupplyKind, so a word added here is accepted in all
// three places.
constexpr fiz_word power_supply_kinds[] = {
    {"Internal", powersupply_internal},
    {"Transducer", powersupply_transducer},
    {"Generator", powersupply_generator},
    {"Accumulator", powersupply_accumulator},
    {"Accu", powersupply_accumulator},
    {"CurrentCollector", powersupply_current_collector},
    {"PowerCable", powersupply_power_cable},
    {"Heater", powersupply_heater},
    {"Main", powersupply_main},
};

// These words name both what an internal source supplies and what a power cable carries.
constexpr fiz_word power_kinds[] = {
    {"BioPower", powerkind_bio},
    {"MechPower", powerkind_mech},
    {"ElectricPower", powerkind_electric},
    {"SteamPower", powerkind_steam},
};

// The word of the key, empty when the key is absent.
std::string word_of(std::string_view Key, std::string_view Line)
{
    std::string word;
    extract_string_value(word, Key, Line, "");
    return word;
}

// The pantograph kind a word names; -1 for a word that names none.
int pantograph_kind(std::string_view Word)
{
    if (Word == "AKP_4E")
    {
        return 0;
    }
    // Only the first three characters count, so a word such as "DSA200" also gives 1. A shorter or
    // empty word is compared whole, since substr from position 0 does not throw.
    if (Word.substr(0, 3) == "DSA")
    {
        return 1;
    }
    if (Word == "EC160" || Word == "EC200")
    {
        return 2;
    }
    if (Word == "WBL85")
    {
        return 3;
    }
    return -1;
}

void read_current_collector(TCurrentCollector& Collector, std::string_view Line)
{
    // The reset comes first, so nothing from an earlier read of this collector is left over. A
    // PantType word that names no kind then leaves the default kind in place, as the -1 is not
    // stored.
    Collector = {};
    int const kind = pantograph_kind(word_of("PantType", Line));
    if (kind >= 0)
    {
        Collector.PantType = kind;
    }
    extract_int_value(Collector.CollectorsNo, "CollectorsNo", Line, "");
    extract_double_value(Collector.MinH, "MinH", Line, "");
    extract_double_value(Collector.MaxH, "MaxH", Line, "");
    extract_double_value(Collector.CSW, "CSW", Line, "");
    extract_double_value(Collector.MaxV, "MaxVoltage", Line, "");
    extract_bool_value(Collector.OverVoltProt, "OverVoltProt", Line, "");
    // the relays' voltages follow the line's unless given
    Collector.MinV = 0.5 * Collector.MaxV;
    // A MaxVoltage of 4000 gives a MinV of 2000 and an InsetV of 2400. Both are derived after
    // MaxVoltage is read and before their own keys are, so that a given key replaces the derived
    // value.
    Collector.InsetV = 0.6 * Collector.MaxV;
    extract_double_value(Collector.MinV, "MinV", Line, "");
    extract_double_value(Collector.InsetV, "InsetV", Line, "");
    extract_double_value(Collector.MinPress, "MinPress", Line, "3.5");
    extract_double_value(Collector.MaxPress, "MaxPress", Line, "5.0");
    extract_bool_value(Collector.FakePower, "FakePower", Line, "");
    // The layout overrides the CollectorsNo read above, so this has to stay after it. A layout of
    // 1 gives one collector; 2 and 3 both give two.
    if (extract_int_value(Collector.PhysicalLayout, "PhysicalLayout", Line, "3"))
    {
        Collector.CollectorsNo = std::min(Collector.PhysicalLayout, 2);
    }
}

// A source of the kind the key names, with its parameters.
void read_power_source(TVehicleParameters& Vehicle, TPowerParameters& Record, std::string_view KindKey,
                       std::string_view Prefix, std::string const& Line)
{
    // The kind has to be stored before the call below, which chooses the keys to read by
    // SourceType. KindKey is the whole key, while Prefix only goes before the names of the
    // parameters.
    Record.SourceType = extract_word_value(power_supply_kinds, KindKey, Line);
    Vehicle.ReadPowerParameters(Record, Prefix, Line);
}

} // namespace

TPowerSupplyKind PowerSupplyKind(std::string_view Word)
{
    return static_cast<TPowerSupplyKind>(word_or(power_supply_kinds, Word));
}

TPowerKind PowerKind(std::string_view Word)
{
    return static_cast<TPowerKind>(word_or(power_kinds, Word));
}

// Reads the parameters that suit Record.SourceType, which the caller sets beforehand. The prefix
// lets several sources share one line: with "AlterH" the maximum voltage comes from
// "AlterHMaxVoltage", with "H" from "HMaxVoltage". Fields that belong to another kind of source
// are not touched.
void TVehicleParameters::ReadPowerParameters(TPowerParameters& Record, std::string_view Prefix, std::string const& Line)
{
    // The key is built as a temporary string that lives until the end of the calling statement, so
    // it must not be kept as a view beyond that.
    auto const key = [&](std::string_view Name) { return std::string(Prefix) + std::string(Name); };
    switch (Record.SourceType)
    {
    // A source without a kind is read like an internal one here, but only the internal one skips
    // the voltage and current keys at the end.
    case powersupply_none:
    case powersupply_internal:
        Record.PowerType = extract_word_value(power_kinds, key("PowerType"), Line);
        break;
    case powersupply_transducer:
        extract_double_value(Record.InputVoltage, key("TransducerInputV"), Line, "");
        break;
    case powersupply_generator:
        Record.GeneratorEngine = EngineKindFromName(word_of(key("GeneratorEngine"), Line));
        if (Record.GeneratorEngine != enginekind_main)
        {
            // it follows no engine
            Record.GeneratorEngineSpeed = 0.0;
            Record.GeneratorVoltage = 0.0;
        }
        extract_double_value(Record.GeneratorMinVoltage, key("GeneratorMinVoltage"), Line, "0");
        extract_double_value(Record.GeneratorMaxVoltage, key("GeneratorMaxVoltage"), Line, "0");
        extract_double_value(Record.GeneratorMinRPM, key("GeneratorMinRPM"), Line, "0");
        extract_double_value(Record.GeneratorMaxRPM, key("GeneratorMaxRPM"), Line, "0");
        // The limits are given in rev/min and kept in rev/s: 600 becomes 10.
        Record.GeneratorMinRPM /= 60.0;
        Record.GeneratorMaxRPM /= 60.0;
        break;
    case powersupply_accumulator:
        extract_double_value(Record.Capacity, key("Cap"), Line, "");
        Record.RechargeSource = extract_word_value(power_supply_kinds, key("RS"), Line);
        break;
    case powersupply_current_collector:
        // a collector's keys carry no prefix
        read_current_collector(Record.CollectorParameters, Line);
        break;
    case powersupply_power_cable:
        Record.PowerTrans = extract_word_value(power_kinds, key("PowerTrans"), Line);
        // PowerTrans has to be read first, because the steam pressure is looked for only when the
        // cable carries steam.
        if (Record.PowerTrans == powerkind_steam)
        {
            extract_double_value(Record.SteamPress, key("SteamPress"), Line, "");
        }
        break;
    default:
        break;
    }

    // Heaters and internal sources have no electrical limits to read. A current collector does
    // come through here: with the prefix "L" its record takes "LMaxVoltage", while the collector's
    // own MaxV has come from the plain "MaxVoltage" of the same line.
    if (Record.SourceType != powersupply_heater && Record.SourceType != powersupply_internal)
    {
        extract_double_value(Record.MaxVoltage, key("MaxVoltage"), Line, "");
        extract_double_value(Record.MaxCurrent, key("MaxCurrent"), Line, "");
        extract_double_value(Record.IntR, key("IntR"), Line, "");
    }
}

void TVehicleParameters::ReadPowerSection(std::string const& Line)
{
    read_power_source(*this, EnginePowerSource, "EnginePower", "", Line);
    // PWR must already hold the vehicle's power when this section is read. The test comes after
    // the source has been read, so only the kind is cleared and the parameters stay in the record.
    if (PWR == 0.0)
    {
        // a vehicle without power draws on no source
        EnginePowerSource.SourceType = powersupply_none;
    }
    // Read after the test on PWR and not subject to it: a vehicle without power keeps its system
    // source.
    read_power_source(*this, SystemPowerSource, "SystemPower", "", Line);
}

void TVehicleParameters::ReadClimaSection(std::string const& Line)
{
    read_power_source(*this, HeatingPowerSource, "Heating", "H", Line);
    read_power_source(*this, AlterHeatingPowerSource, "AlterHeating", "AlterH", Line);
}

void TVehicleParameters::ReadLightSection(std::string const& Line)
{
    read_power_source(*this, LightPowerSource, "Light", "L", Line);
    read_power_source(*this, AlterLightPowerSource, "AlterLight", "AlterL", Line);
    // Volt is the nominal supply voltage kept among the engine's fields, so a value on this line
    // replaces one set there earlier.
    extract_double_value(Volt, "Volt", Line, "");
    // The same key also gives the main light source its MaxVoltage, unless that source is a heater
    // or internal.
    extract_double_value(BatteryVoltage, "LMaxVoltage", Line, "");
    // Copied whether or not the key was given, so the nominal voltage matches BatteryVoltage after
    // each read of this section.
    BatteryNominalVoltage = static_cast<float>(BatteryVoltage);
}

void TVehicleParameters::ReadHeadlightsSection(std::string const& Line)
{
    extract_int_value(LampRed, "LampRed", Line, "");
    extract_int_value(LampGreen, "LampGreen", Line, "");
    extract_int_value(LampBlue, "LampBlue", Line, "");
    extract_double_value(DimmedMultiplier, "DimmedMultiplier", Line, "");
    extract_double_value(NormalMultiplier, "NormalMultiplier", Line, "");
    extract_double_value(HighbeamDimmedMultiplier, "HighbeamDimmedMultiplier", Line, "");
    extract_double_value(HighBeamMultiplier, "HighBeamMultiplier", Line, "");
}

void TVehicleParameters::ReadSwitchesSection(std::string const& Line)
{
    // Each pair holds a pointer to the member, so the loop changes the member itself although the
    // pair is a copy. The text is put in lower case even when the key is absent.
    for (auto [text, key] : {std::pair{&Pantograph, "Pantograph"}, std::pair{&Converter, "Converter"},
                             std::pair{&MotorConnectors, "MotorConnectors"}})
    {
        extract_string_value(*text, key, Line, "");
        *text = to_lower_copy(*text);
    }
    extract_int_value(RelayResetButton1, "RelayResetButton1", Line, "");
    extract_int_value(RelayResetButton2, "RelayResetButton2", Line, "");
    extract_int_value(RelayResetButton3, "RelayResetButton3", Line, "");
    extract_bool_value(ModernDimmer, "ModernDimmer", Line, "");
    extract_bool_value(ModernDimmerOffPosition, "ModernDimmerOffPosition", Line, "");
    // written "0|1|3|2", kept as "0132"
    extract_string_value(PantographPresets, "PantographPresets", Line, "0|1|3|2");
    // A value already written without bars passes unchanged.
    std::erase(PantographPresets, '|');
}

void TVehicleParameters::ReadAISection(std::string const& Line)
{
    extract_int_value(Pantstate, "Pantstate", Line, "");
    extract_bool_value(IdlePantUp, "IdlePantUp", Line, "");
    extract_double_value(LocalBrakeAccFactor, "LocalBrakeAccFactor", Line, "");
}

void TVehicleParameters::ReadRListHead(std::string const& Line)
{
    extract_int_value(RListSize, "Size", Line, "");
    auto const ventilation = to_lower_copy(word_of("RVent", Line));
    // The word is compared in lower case, so "Automatic" gives 2 and "Yes" gives 1. Any other
    // word, or none, means no ventilation.
    RVent = (ventilation == "automatic") ? 2 : (ventilation == "yes") ? 1 : 0;
    if (RVent != 0)
    {
        // rev/min in the file, given or not
        extract_double_value(RVentnmax, "RVentnmax", Line, "");
        // 1200 becomes 20 rev/s. As the division also runs on a value that was not given, the
        // member's initial value has to be in rev/min too.
        RVentnmax /= 60.0;
        extract_double_value(RVentCutOff, "RVentCutOff", Line, "");
    }
    extract_double_value(RVentMinI, "RVentMinI", Line, "");
    extract_double_value(RVentSpeed, "RVentSpeed", Line, "");
    extract_double_value(DynBrakeRes, "DynBrakeRes", Line, "");
    extract_double_value(DynBrakeRes1, "DynBrakeRes1", Line, "");
    extract_double_value(DynBrakeRes2, "DynBrakeRes2", Line, "");
}

void TVehicleParameters::ReadFfListHead(std::string const& Line)
{
    // The size goes into the same RListSize that the head of "RList:" sets, although ReadFfListRow
    // puts its rows into DEList.
    extract_int_value(RListSize, "Size", Line, "");
}

void TVehicleParameters::ReadCompressorListHead(std::string const& Line)
{
    extract_int_value(CompressorListSize, "Size", Line, "");
    extract_int_value(CompressorListDefault, "Default", Line, "");
    extract_bool_value(CompressorListWrap, "Wrap", Line, "");
}

void TVehicleParameters::ReadLightsListHead(std::string const& Line)
{
    extract_int_value(LightsListSize, "Size", Line, "");
    extract_int_value(LightsListDefault, "Default", Line, "");
    extract_bool_value(LightsListWrap, "Wrap", Line, "");
}

bool TVehicleParameters::ReadLightsListRow(fiz_reader& Reader, std::string const& Line)
{
    // The row is checked before a place in the table is asked for, so a row that is too short
    // takes none. The number passed is one above the counter because this row is not counted yet.
    auto const row = fiz_row_tokens(Line, 2, "LightsList", Reader.TableRowCounter + 1);
    if (!row)
    {
        return false;
    }
    auto* preset = fiz_next_row(LightsList, Reader, "LightsList");
    if (preset == nullptr)
    {
        return false;
    }
    preset->LightsListFront = fiz_number<int>((*row)[0]);
    preset->LightsListRear = fiz_number<int>((*row)[1]);
    return true;
}

bool TVehicleParameters::ReadWWListRow(fiz_reader& Reader, std::string const& Line)
{
    auto const row = fiz_row_tokens(Line, 4, "WWList", Reader.TableRowCounter + 1);
    if (!row)
    {
        return false;
    }
    // This form gives an index instead of a pointer, because the same row number addresses both
    // DEList and ShuntingTable.
    int const index = fiz_next_row(Reader, DEList.size(), "WWList");
    if (index < 0)
    {
        return false;
    }
    auto const i = static_cast<std::size_t>(index);
    auto const value = [&](std::size_t Column) { return fiz_number<double>((*row)[Column]); };
    // The values fill the fields in the order DieselElectricPosition declares them: speed, power,
    // voltage, current. Reordering that struct would silently swap columns.
    DEList[i] = {value(0), value(1), value(2), value(3)};
    // The shunting values need all seven columns; a row of four to six fills DEList alone. So does
    // a row beyond the end of ShuntingTable.
    if (row->size() >= 7 && i < ShuntingTable.size())
    {
        double const w0 = value(4);
        double const w1 = value(5);
        // Only the third value is a square root; the fourth is left squared and capped by the
        // seventh column. With 476 in both columns and a cap of 3000, the third is the root of
        // 4760, about 69, and the fourth is 3000 instead of 4760.
        ShuntingTable[i] = {w0, w1, std::sqrt(w0 * w0 / 47.6), std::min(w1 * w1 / 47.6, value(6))};
    }
    return true;
}

bool TVehicleParameters::ReadWiperListRow(fiz_reader& Reader, std::string const& Line)
{
    auto const row = fiz_row_tokens(Line, 4, "WiperList", Reader.TableRowCounter + 1);
    if (!row)
    {
        return false;
    }
    // One index serves the four wiper arrays, so each of them needs room for wiperlist_capacity
    // entries.
    int const index = fiz_next_row(Reader, wiperlist_capacity, "WiperList");
    if (index < 0)
    {
        return false;
    }
    auto const i = static_cast<std::size_t>(index);
    // The mask is the token's first character, not a parsed number; further characters are
    // ignored.
    WiperMask[i] = (*row)[0].front(); // tokens are never empty
    WipePeriod[i] = fiz_number<double>((*row)[1]);
    WipePause1[i] = fiz_number<double>((*row)[2]);
    WipePause2[i] = fiz_number<double>((*row)[3]);
    return true;
}
