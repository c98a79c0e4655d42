// Power, switches, lights, climate and the AI driver's settings of the
// definition, with the head lines of the resistor, compressor and lights
// tables and the rows of the lights, diesel-electric and wiper tables.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "physics/engine_sections_fields.h"

// Where a power source takes its power from: the words of "EnginePower",
// "SystemPower", "Heating", "AlterHeating", "Light" and "AlterLight".
enum TPowerSupplyKind : int
{
    powersupply_none = 0,
    powersupply_internal = 1,
    powersupply_transducer = 2,
    powersupply_generator = 3,
    powersupply_accumulator = 4, // also "Accu"
    powersupply_current_collector = 5,
    powersupply_power_cable = 6,
    powersupply_heater = 7,
    powersupply_main = 8,
};

// What kind of power a source carries.
enum TPowerKind : int
{
    powerkind_none = 0,
    powerkind_bio = 1,
    powerkind_mech = 2,
    powerkind_electric = 3,
    powerkind_steam = 4,
};

// The kind a word names, compared exactly; 0 for any other word.
TPowerSupplyKind PowerSupplyKind(std::string_view Word);
TPowerKind PowerKind(std::string_view Word);

// The pantographs of a current collector.
struct TCurrentCollector
{
    int PantType = 0; // 0 AKP_4E, 1 DSA, 2 EC160 and EC200, 3 WBL85
    int CollectorsNo = 0;
    double MinH = 0.0; // m, the lowest and highest working heights
    double MaxH = 0.0;
    double CSW = 0.0;
    double MaxV = 0.0;   // V, the highest line voltage
    double MinV = 0.0;   // V below which the no-voltage relay drops out
    double InsetV = 0.0; // V from which the main switch may close
    bool OverVoltProt = false;
    double MinPress = 0.0; // bar the pantographs need to stay up
    double MaxPress = 0.0;
    bool FakePower = false;
    int PhysicalLayout = 0; // bit 0: the front pantograph is usable, bit 1: the rear one
};

// One power source of the vehicle; which fields count depends on its kind.
struct TPowerParameters
{
    double MaxVoltage = 0.0;
    double MaxCurrent = 0.0;
    double IntR = 0.001;
    int SourceType = powersupply_none;
    // Transducer
    double InputVoltage = 0.0;
    // Generator: it follows the vehicle's own engine when its engine is Main
    int GeneratorEngine = enginekind_none;
    double GeneratorMinVoltage = 0.0;
    double GeneratorMaxVoltage = 0.0;
    double GeneratorMinRPM = 0.0; // rev/s
    double GeneratorMaxRPM = 0.0;
    double GeneratorEngineSpeed = 0.0; // rev/s, the followed engine's, copied by the device step
    double GeneratorVoltage = 0.0;     // V put out
    // Accumulator
    double Capacity = 0.0;
    int RechargeSource = powersupply_none;
    // CurrentCollector
    TCurrentCollector CollectorParameters;
    // PowerCable
    int PowerTrans = powerkind_none;
    double SteamPress = 0.0;
    // none and Internal
    int PowerType = powerkind_none;
};

// One light preset: the light patterns of the two ends.
struct TLightsPreset
{
    int LightsListFront = 0;
    int LightsListRear = 0;
};

// The shunting mode's values of one main controller position of a diesel-electric vehicle.
struct ShuntingPosition
{
    double W0 = 0.0;
    double W1 = 0.0;
    double W2 = 0.0;
    double W3 = 0.0;
};

inline constexpr std::size_t lightslist_capacity = 17;
inline constexpr std::size_t shunting_table_capacity = 33;
inline constexpr std::size_t wiperlist_capacity = 16;

struct equipment_sections_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): EnginePowerSource, HeatingPowerSource,
    // WiperMask. the power sources
    TPowerParameters SystemPowerSource;       // "SystemPower" of "Power:"
    TPowerParameters AlterHeatingPowerSource; // "AlterHeating" of "Clima:", keys prefixed "AlterH"
    TPowerParameters LightPowerSource;        // "Light" of "Light:", keys prefixed "L"
    TPowerParameters AlterLightPowerSource;   // "AlterLight" of "Light:", keys prefixed "AlterL"

    // "Headlights:"
    int LampRed = 255;
    int LampGreen = 255;
    int LampBlue = 255;
    double NormalMultiplier = 1.0;
    double DimmedMultiplier = 0.6f;
    double HighbeamDimmedMultiplier = 2.5;
    double HighBeamMultiplier = 2.8f;

    // "Switches:": how the cab's switches behave, lower case
    std::string Pantograph;
    std::string Converter;
    std::string MotorConnectors;
    int RelayResetButton1 = 0; // the relays each reset button resets
    int RelayResetButton2 = 0;
    int RelayResetButton3 = 0;
    bool ModernDimmer = false;
    bool ModernDimmerOffPosition = true;
    int ModernDimmerState = 0;     // headlight dimmer position; 2 after loading a vehicle without a modern dimmer
    std::string PantographPresets; // the pantograph selector's settings, one character each
    std::array<int, 2> PantographPresetSelection{}; // the preset each end's cab has selected, 0 ..

    // "AI:"
    int Pantstate = 0;
    bool IdlePantUp = true;
    double LocalBrakeAccFactor = 1.05;

    // head lines of "CompressorList:" and "LightsList:"
    int CompressorListSize = 0;
    int CompressorListDefault = 1;
    bool CompressorListWrap = false;
    int LightsListSize = 0;
    int LightsListDefault = 1;
    bool LightsListWrap = false;
    int LightsPreset = 0; // the number of the LightsList preset in force, from 1

    // head lines of "RList:" and "ffList:"
    int RListSize = 0;
    int RVent = 0; // motor ventilation: 0 none, 1 on, 2 automatic
    double RVentnmax = 1.0;
    double RVentCutOff = 0.0;
    double RVentMinI = 50.0;
    double RVentSpeed = 0.5;
    double DynBrakeRes = 5.8;
    double DynBrakeRes1 = 5.8;
    double DynBrakeRes2 = 5.8;

    // the tables
    std::array<TLightsPreset, lightslist_capacity> LightsList{}; // row i is preset number i + 1
    std::array<ShuntingPosition, shunting_table_capacity> ShuntingTable{};
    // the wiper modes: the wipers that run (bit i wiper i of the character's
    // code; a digit's own value), the time of a wipe and the two pauses, s
    std::array<double, wiperlist_capacity> WipePeriod{};
    std::array<double, wiperlist_capacity> WipePause1{};
    std::array<double, wiperlist_capacity> WipePause2{};
};
