// The traction sections of the definition: "Engine:", "Circuit:", the head
// lines of "DList:" and "MotorParamTable:", and the motor tables.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string_view>
#include <utility>

// What drives the vehicle: the word of "EngineType" in "Engine:". The power
// sources of "Power:" name the engine they follow with the same words.
enum TEngineKind : int
{
    enginekind_none = 0,
    enginekind_dumb = 1,
    enginekind_wheels_driven = 2,
    enginekind_series_motor = 3,
    enginekind_induction_motor = 4,
    enginekind_diesel = 5,
    enginekind_steam = 6,
    enginekind_diesel_electric = 7, // also "DumbDE"
    enginekind_main = 8,
};

// The kind an engine word names, compared exactly; 0 for any other word.
TEngineKind EngineKindFromName(std::string_view Word);

// One row of the resistor table "RList:". A diesel engine's "DList:" rows use
// the same rows: Resistance is then the fuel demand of the controller position
// and MotorsInSeries its drive mode.
struct ResistorStep
{
    int ControllerPosition = 0; // main controller position from which this step may be reached
    double Resistance = 0.0;    // ohm in the circuit at this step; 0: a running step
    int ParallelBranches = 0;
    int MotorsInSeries = 0;   // in one branch
    bool AutoAdvance = false; // the automatic relay advances the step by the current
    int FieldStep = 0;        // field-weakening step forced here; 255: none
};

// One row of "MotorParamTable:": the torque and back-EMF laws of one
// field-weakening step, or for a diesel engine one gear (TorqueSaturation its
// ratio).
struct MotorCharacteristic
{
    double TorqueGain = 0.0;
    double TorqueSaturation = 0.0;
    double TorqueOffset = 0.0;
    double EmfGain = 0.0;
    double EmfSaturation = 0.0;
    double EmfOffset = 0.0;
    bool AutoAdvance = false;
};

// One main controller position of a diesel-electric vehicle ("ffList:" and "WWList:" rows).
struct DieselElectricPosition
{
    double EngineRpm = 0.0;     // rev/min
    double PositionPower = 0.0; // kW
    double MaxVoltage = 0.0;    // V, of the generator
    double MaxCurrent = 0.0;    // A, of the generator
};

// The thresholds of one stage of the automatic field-shunt relay of a diesel-electric vehicle.
struct ShuntStage
{
    double ShuntUp = 0.0;
    double ShuntDown = 0.0;
};

// One main controller position of the universal controller ("UCList:" rows).
struct UniversalControllerPosition
{
    int BrakePosition = 0; // the train brake handle's notch at this position
    double MinValue = 0.0; // lower bound of the demand
    double MaxValue = 0.0; // upper bound
    double TargetValue = 0.0;
    double RiseRate = 0.0; // per second
    double FallRate = 0.0;
    std::array<int, 3> Unused{}; // kept as read; the demand does not use them
};

// A curve of ascending keys, one value a key.
using curve_map = std::map<double, double>;

// The value of the curve at X, on the straight line through the two entries
// around it, or through the first or last two beyond its ends; 0 for an
// empty curve and the one value of a curve of one entry.
double InterpolateCurve(curve_map const& Curve, double X);

inline constexpr std::size_t rlist_capacity = 65;
inline constexpr std::size_t motor_table_capacity = 11;
inline constexpr std::size_t delist_capacity = 33;
inline constexpr std::size_t shunt_table_capacity = 8;
inline constexpr std::size_t uclist_capacity = 33;
// More inverters than this are not taken from a definition.
inline constexpr int max_inverters = 64;

struct engine_sections_fields
{
    // "Engine:"
    std::pair<int, int> TransTeeth{0, 0}; // teeth of the motor's and of the axle's gear
    double TransRatio = 1.0;              // axle turns once per TransRatio motor turns
    double Ftmax = 0.0;                   // maximum tractive force, N
    double TransEff = 1.0;
    double Volt = 0.0;       // nominal supply voltage, V
    double WindingRes = 0.0; // ohm, of the motor windings
    double nmax = 0.0;       // rev/s, the engine's or motor's highest speed
    // the induction-motor constants
    double dfic = 0.0;
    double dfmax = 0.0;
    double p = 0.0;
    double cfu = 0.0;
    double cim = 0.0;
    double icif = 0.0;
    double Uzmax = 0.0;
    double Uzh = 0.0;
    double DU = 0.0;
    double I0 = 0.0;
    double fcfu = 0.0;
    double fcfuH = 0.0; // of electric braking
    double F0 = 0.0;
    double a1 = 0.0;
    double Pmax = 0.0;
    double Fh = 0.0;
    double Ph = 0.0;
    double Vh0 = 0.0;
    double Vh1 = 0.0;
    double Imax = 0.0;
    double abed = 0.0;
    double edep = 1.5;
    bool eimclf = false;
    int InvNo = 0; // inverters
    int InvCtrCplFlag = 4;
    int Imaxrpc = 0;
    int BRVto = 0;
    bool Flat = false;
    // diesel engines; speeds in rev/s
    double nmin = 0.0;
    double nmin_hdrive = 0.0;
    double nmin_hdrive_factor = 0.0;
    double nmin_retarder = 0.0;
    double nmax_cutoff = 0.0;
    double nreg_acc = 999.0;
    double MaxVelANS = 3.0;
    double EngineAIM = 1.0; // the key "AIM" of "Engine:"; the wheels' own "AIM" is another field
    double RPMDecRate = 2.0;
    double EDS = 0.9;
    double EUS = 0.5;
    double ShuntMode = 0.0; // ratio of the shunting mode
    bool ShuntModeAllowed = false;
    bool IsTC = false; // a torque converter
    double TC_TMMax = 2.0;
    double TC_CP = 0.85;
    double TC_LT = 3000.0;
    double TC_LR = 1.0;
    double TC_ULR = 1.0;
    double TC_FRI = 1.0;
    double TC_FRD = 1.0;
    double TC_TII = 4.5;
    double TC_TIO = 0.0;
    double TC_TOO = 0.0;
    double TC_LS = 1.0;
    double TC_ULS = 1.0;
    bool IsRetarder = false;
    int R_Place = 0;
    double R_TII = 1.0;
    double R_MT = 1.0;
    double R_MP = 1.0;
    double R_FRI = 1.0;
    double R_FRD = 1.0;
    double R_MinVel = 1.0;
    double R_EngageVel = 1.0;
    bool R_IsClutch = false;
    double R_ClutchSpeed = 10.0;
    bool R_WithIndividual = false;
    // diesel-electric engines
    double Vhyp = 1.0; // m/s
    double Vadd = 1.0; // m/s
    double Cr = 1.0;
    int RelayType = 0;
    double HeatingRPM = 0.0;
    // oil, water and heat of diesel and diesel-electric engines
    float OilMinPressure = 0.f;
    float OilMaxPressure = 0.65f;
    double WaterCoolingFanSpeed = 0.075;
    double HeatKW = 0.35;
    double HeatKV = 0.6;
    double HeatKFE = 0.0;
    double HeatKFS = 0.0;
    double HeatKFO = 0.0;
    double HeatKFO2 = 0.0;
    bool WaterShutters = false;
    bool WaterAuxCircuit = false;
    bool WaterAuxShutters = false;
    double CoolingPowerFactor = 1.0; // 1235 over the nominal cooling power
    // °C; -1 where the key is absent
    float HeaterMinTemperature = -1.f;
    float HeaterMaxTemperature = -1.f;
    float WaterMinTemperature = -1.f;
    float WaterMaxTemperature = -1.f;
    float WaterCoolingTemperature = -1.f;
    float WaterFlowTemperature = -1.f;
    float WaterAuxMinTemperature = -1.f;
    float WaterAuxMaxTemperature = -1.f;
    float WaterAuxCoolingTemperature = -1.f;
    float OilMinTemperature = -1.f;
    float OilMaxTemperature = -1.f;
    bool PressureSwitch = false; // the main switch waits for air

    // "Circuit:"
    double CircuitRes = 0.0; // ohm, of the main circuit outside the motors
    int IminLo = 0;          // A, the current thresholds of the series-motor relays
    int IminHi = 0;
    int ImaxLo = 0;
    int ImaxHi = 0;
    int IminActive = 0; // the thresholds in force
    int ImaxActive = 0;
    double TUHEX_Sum = 750.0;
    double TUHEX_Diff = 10.0;
    double TUHEX_MinIw = 60.0;
    double TUHEX_MaxIw = 400.0;
    double TUHEX_Sum1 = 750.0;
    double TUHEX_Sum2 = 750.0;
    double TUHEX_Sum3 = 750.0;
    int TUHEX_Stages = 0;

    // head line of "DList:"
    double Mmax = 1.0;
    double nMmax = 1.0;
    double Mnmax = 2.0;
    double DieselNmax = 2.0; // the key "nmax" of this line
    double nominalfill = 0.0;
    double Mstand = 0.0;
    double NomFuelConsRate = 250.0;
    double FuelConsumptionFactor = 0.0;

    // head line of "MotorParamTable:": the clutch of a diesel engine
    double minVelfullengage = 0.0;
    double engageDia = 0.5;
    double engageMaxForce = 6000.0;
    double engagefriction = 0.5;

    // the tables
    std::array<ResistorStep, rlist_capacity> RList{};
    std::array<MotorCharacteristic, motor_table_capacity> MotorParamTable{};
    std::array<DieselElectricPosition, delist_capacity> DEList{};
    std::array<ShuntStage, shunt_table_capacity> DEShuntTable{};
    std::array<UniversalControllerPosition, uclist_capacity> UCList{};
    curve_map DMList;   // engine speed (rev/s) to the engine's highest torque
    curve_map V2NList;  // vehicle speed to the engine's speed limit (rev/s)
    curve_map HTCList;  // the torque converter's curve
    curve_map PmaxList; // vehicle speed to the inverters' power limit
};
