// Power, climate, lights, switches and the AI driver's settings of a vehicle
// definition, the head lines of the resistor, field, compressor and lights
// tables, and the rows of the lights, diesel-electric and wiper tables.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "core/utilities.h"
#include "physics/fiz_reader.h"
#include "physics/fiz_rows.h"
#include "physics/vehicle_parameters.h"

namespace
{

constexpr std::array<std::pair<std::string_view, TPowerSupplyKind>, 9> power_supply_kinds = {{
    {"Internal", powersupply_internal},
    {"Transducer", powersupply_transducer},
    {"Generator", powersupply_generator},
    {"Accumulator", powersupply_accumulator},
    {"Accu", powersupply_accumulator},
    {"CurrentCollector", powersupply_current_collector},
    {"PowerCable", powersupply_power_cable},
    {"Heater", powersupply_heater},
    {"Main", powersupply_main},
}};

constexpr std::array<std::pair<std::string_view, TPowerKind>, 4> power_kinds = {{
    {"BioPower", powerkind_bio},
    {"MechPower", powerkind_mech},
    {"ElectricPower", powerkind_electric},
    {"SteamPower", powerkind_steam},
}};

template <typename Kind, std::size_t Size>
Kind kind_of(std::array<std::pair<std::string_view, Kind>, Size> const& Kinds, std::string_view Word)
{
    auto const found = std::find_if(Kinds.begin(), Kinds.end(), [&](auto const& entry) { return entry.first == Word; });
    return (found == Kinds.end()) ? Kind{} : found->second;
}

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
    Collector.InsetV = 0.6 * Collector.MaxV;
    extract_double_value(Collector.MinV, "MinV", Line, "");
    extract_double_value(Collector.InsetV, "InsetV", Line, "");
    extract_double_value(Collector.MinPress, "MinPress", Line, "3.5");
    extract_double_value(Collector.MaxPress, "MaxPress", Line, "5.0");
    extract_bool_value(Collector.FakePower, "FakePower", Line, "");
    if (extract_int_value(Collector.PhysicalLayout, "PhysicalLayout", Line, "3"))
    {
        Collector.CollectorsNo = std::min(Collector.PhysicalLayout, 2);
    }
}

// A source of the kind the key names, with its parameters.
void read_power_source(TVehicleParameters& Vehicle, TPowerParameters& Record, std::string_view KindKey,
                       std::string_view Prefix, std::string const& Line)
{
    Record.SourceType = PowerSupplyKind(word_of(KindKey, Line));
    Vehicle.ReadPowerParameters(Record, Prefix, Line);
}

} // namespace

TPowerSupplyKind PowerSupplyKind(std::string_view Word)
{
    return kind_of(power_supply_kinds, Word);
}

TPowerKind PowerKind(std::string_view Word)
{
    return kind_of(power_kinds, Word);
}

void TVehicleParameters::ReadPowerParameters(TPowerParameters& Record, std::string_view Prefix, std::string const& Line)
{
    auto const key = [&](std::string_view Name) { return std::string(Prefix) + std::string(Name); };
    switch (Record.SourceType)
    {
    case powersupply_none:
    case powersupply_internal:
        Record.PowerType = PowerKind(word_of(key("PowerType"), Line));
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
        Record.GeneratorMinRPM /= 60.0;
        Record.GeneratorMaxRPM /= 60.0;
        break;
    case powersupply_accumulator:
        extract_double_value(Record.Capacity, key("Cap"), Line, "");
        Record.RechargeSource = PowerSupplyKind(word_of(key("RS"), Line));
        break;
    case powersupply_current_collector:
        // a collector's keys carry no prefix
        read_current_collector(Record.CollectorParameters, Line);
        break;
    case powersupply_power_cable:
        Record.PowerTrans = PowerKind(word_of(key("PowerTrans"), Line));
        if (Record.PowerTrans == powerkind_steam)
        {
            extract_double_value(Record.SteamPress, key("SteamPress"), Line, "");
        }
        break;
    default:
        break;
    }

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
    if (PWR == 0.0)
    {
        // a vehicle without power draws on no source
        EnginePowerSource.SourceType = powersupply_none;
    }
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
    extract_double_value(Volt, "Volt", Line, "");
    extract_double_value(BatteryVoltage, "LMaxVoltage", Line, "");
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
    RVent = (ventilation == "automatic") ? 2 : (ventilation == "yes") ? 1 : 0;
    if (RVent != 0)
    {
        // rev/min in the file, given or not
        extract_double_value(RVentnmax, "RVentnmax", Line, "");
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
    fiz_row row(Line);
    auto* preset = full_row(row, 2, LightsList, Reader.TableRowCounter, "Read LightsList");
    if (preset == nullptr)
    {
        return false;
    }
    preset->LightsListFront = row.integer();
    preset->LightsListRear = row.integer();
    return true;
}

bool TVehicleParameters::ReadWWListRow(fiz_reader& Reader, std::string const& Line)
{
    fiz_row row(Line);
    int const index = full_row_index(row, 4, Reader.TableRowCounter, DEList.size(), "Read WWList");
    if (index < 0)
    {
        return false;
    }
    auto const i = static_cast<std::size_t>(index);
    auto& position = DEList[i];
    position.EngineRpm = row.number();
    position.PositionPower = row.number();
    position.MaxVoltage = row.number();
    position.MaxCurrent = row.number();
    if (row.has(3) && i < ShuntingTable.size())
    {
        auto& shunting = ShuntingTable[i];
        shunting.W0 = row.number();
        shunting.W1 = row.number();
        shunting.W2 = std::sqrt(shunting.W0 * shunting.W0 / 47.6);
        shunting.W3 = std::min(shunting.W1 * shunting.W1 / 47.6, row.number());
    }
    return true;
}

bool TVehicleParameters::ReadWiperListRow(fiz_reader& Reader, std::string const& Line)
{
    fiz_row row(Line);
    int const index = full_row_index(row, 4, Reader.TableRowCounter, wiperlist_capacity, "Read WiperList");
    if (index < 0)
    {
        return false;
    }
    auto const i = static_cast<std::size_t>(index);
    std::string mask;
    row.takeString(mask);
    WiperMask[i] = mask.empty() ? '\0' : mask.front();
    WipePeriod[i] = row.number();
    WipePause1[i] = row.number();
    WipePause2[i] = row.number();
    return true;
}
