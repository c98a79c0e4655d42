// The traction sections of a vehicle definition: "Engine:", "Circuit:" and
// the head lines of "DList:" and "MotorParamTable:".
#include <algorithm>
#include <array>
#include <numbers>
#include <string_view>

#include "core/log.h"
#include "core/utilities.h"
#include "physics/fiz_reader.h"
#include "physics/vehicle_parameters.h"

namespace
{

// Two words may share a kind: "DumbDE" and "DieselElectric" both select the diesel-electric
// reader. The same table serves ReadEngineSection and EngineKindFromName, so a new word added here
// is known to both.
constexpr fiz_word engine_kinds[] = {
    {"Dumb", enginekind_dumb},
    {"WheelsDriven", enginekind_wheels_driven},
    {"ElectricSeriesMotor", enginekind_series_motor},
    {"ElectricInductionMotor", enginekind_induction_motor},
    {"DieselEngine", enginekind_diesel},
    {"SteamEngine", enginekind_steam},
    {"DieselElectric", enginekind_diesel_electric},
    {"DumbDE", enginekind_diesel_electric},
    {"Main", enginekind_main},
};

// Keys of one type read one after another into fields of the engine group.
template <typename Field>
struct engine_key
{
    std::string_view key;
    // A pointer to member rather than an address, so that one constexpr table can serve every
    // vehicle; read_keys joins it to the vehicle at hand.
    Field engine_sections_fields::*field;
};

// The four overloads let read_keys pick the extractor from the field's type. Targets are non-const
// references, which allow no conversion between number types, so a table with another field type
// needs an overload of its own.
bool extract_typed(double& Target, std::string_view Key, std::string_view Line)
{
    return extract_double_value(Target, Key, Line, "");
}

bool extract_typed(float& Target, std::string_view Key, std::string_view Line)
{
    return extract_float_value(Target, Key, Line, "");
}

bool extract_typed(bool& Target, std::string_view Key, std::string_view Line)
{
    return extract_bool_value(Target, Key, Line, "");
}

bool extract_typed(int& Target, std::string_view Key, std::string_view Line)
{
    return extract_int_value(Target, Key, Line, "");
}

// Field and Size are deduced from the table, so a key is added by extending the table and its
// count. A vehicle can be passed directly because it binds to its engine_sections_fields part.
template <typename Field, std::size_t Size>
void read_keys(engine_sections_fields& Fields, std::array<engine_key<Field>, Size> const& Keys, std::string_view Line)
{
    for (auto const& key : Keys)
    {
        // The extractor's result is dropped: a caller that must know whether a key was present, as
        // with "fcfuH" or "ShuntMode", has to read that key on its own.
        extract_typed(Fields.*key.field, key.key, Line);
    }
}

using fields = engine_sections_fields;

// The induction motor's constants before and after "fcfuH", which defaults to "fcfu".
constexpr std::array<engine_key<double>, 12> induction_constants = {{
    {"Volt", &fields::Volt},
    {"dfic", &fields::dfic},
    {"dfmax", &fields::dfmax},
    {"p", &fields::p},
    {"cfu", &fields::cfu},
    {"cim", &fields::cim},
    {"icif", &fields::icif},
    {"Uzmax", &fields::Uzmax},
    {"Uzh", &fields::Uzh},
    {"DU", &fields::DU},
    {"I0", &fields::I0},
    {"fcfu", &fields::fcfu},
}};

// Holds Pmax, which read_induction_motor needs before it decides on the number of inverters; this
// table therefore has to be read ahead of that decision.
constexpr std::array<engine_key<double>, 10> induction_limits = {{
    {"F0", &fields::F0},
    {"a1", &fields::a1},
    {"Pmax", &fields::Pmax},
    {"Fh", &fields::Fh},
    {"Ph", &fields::Ph},
    {"Vh0", &fields::Vh0},
    {"Vh1", &fields::Vh1},
    {"Imax", &fields::Imax},
    {"abed", &fields::abed},
    {"edep", &fields::edep},
}};

// InvNo arrives here as written in the definition and may be out of range until
// read_induction_motor has limited it.
constexpr std::array<engine_key<int>, 4> induction_integers = {{
    {"InvNo", &fields::InvNo},
    {"InvCtrCplFlag", &fields::InvCtrCplFlag},
    {"Imaxrpc", &fields::Imaxrpc},
    {"BRVto", &fields::BRVto},
}};

// Read only when "IsTC" is set, MaxVelANS included; on a line without it these fields are not
// touched.
constexpr std::array<engine_key<double>, 13> converter_keys = {{
    {"TC_TMMax", &fields::TC_TMMax},
    {"TC_CP", &fields::TC_CP},
    {"TC_LT", &fields::TC_LT},
    {"TC_LR", &fields::TC_LR},
    {"TC_ULR", &fields::TC_ULR},
    {"TC_FRI", &fields::TC_FRI},
    {"TC_FRD", &fields::TC_FRD},
    {"TC_TII", &fields::TC_TII},
    {"TC_TIO", &fields::TC_TIO},
    {"TC_TOO", &fields::TC_TOO},
    {"TC_LS", &fields::TC_LS},
    {"TC_ULS", &fields::TC_ULS},
    {"MaxVelANS", &fields::MaxVelANS},
}};

// Needs both "IsTC" and "IsRetarder": a retarder given without the converter is not read.
constexpr std::array<engine_key<double>, 7> retarder_keys = {{
    {"R_TII", &fields::R_TII},
    {"R_MT", &fields::R_MT},
    {"R_MP", &fields::R_MP},
    {"R_FRI", &fields::R_FRI},
    {"R_FRD", &fields::R_FRD},
    {"R_MinVel", &fields::R_MinVel},
    {"R_EngageVel", &fields::R_EngageVel},
}};

// The thermal model's keys, in the order the definition's readers have always taken them.
constexpr std::array<engine_key<float>, 2> oil_pressures = {{
    {"OilMinPressure", &fields::OilMinPressure},
    {"OilMaxPressure", &fields::OilMaxPressure},
}};

constexpr std::array<engine_key<double>, 6> heat_factors = {{
    {"HeatKW", &fields::HeatKW},
    {"HeatKV", &fields::HeatKV},
    {"HeatKFE", &fields::HeatKFE},
    {"HeatKFS", &fields::HeatKFS},
    {"HeatKFO", &fields::HeatKFO},
    {"HeatKFO2", &fields::HeatKFO2},
}};

constexpr std::array<engine_key<float>, 4> water_temperatures = {{
    {"WaterMinTemperature", &fields::WaterMinTemperature},
    {"WaterMaxTemperature", &fields::WaterMaxTemperature},
    {"WaterFlowTemperature", &fields::WaterFlowTemperature},
    {"WaterCoolingTemperature", &fields::WaterCoolingTemperature},
}};

constexpr std::array<engine_key<bool>, 2> water_circuits = {{
    {"WaterShutters", &fields::WaterShutters},
    {"WaterAuxCircuit", &fields::WaterAuxCircuit},
}};

constexpr std::array<engine_key<float>, 3> aux_water_temperatures = {{
    {"WaterAuxMinTemperature", &fields::WaterAuxMinTemperature},
    {"WaterAuxMaxTemperature", &fields::WaterAuxMaxTemperature},
    {"WaterAuxCoolingTemperature", &fields::WaterAuxCoolingTemperature},
}};

constexpr std::array<engine_key<float>, 2> oil_temperatures = {{
    {"OilMinTemperature", &fields::OilMinTemperature},
    {"OilMaxTemperature", &fields::OilMaxTemperature},
}};

constexpr std::array<engine_key<float>, 2> heater_temperatures = {{
    {"HeaterMinTemperature", &fields::HeaterMinTemperature},
    {"HeaterMaxTemperature", &fields::HeaterMaxTemperature},
}};

// Reads the key and divides what it gave, the value or the default text, by
// the divisor: a key left absent without a default keeps the field as it is.
void read_divided(double& Target, std::string_view Key, std::string_view Line, std::string_view Default, double Divisor)
{
    // Dividing only after a value was written keeps the field in one unit. If an untouched field
    // were divided, a stored 10 would turn into 0.167 on a line that does not mention the key.
    if (extract_double_value(Target, Key, Line, Default) || !Default.empty())
    {
        Target /= Divisor;
    }
}

void read_per_minute(double& Target, std::string_view Key, std::string_view Line, std::string_view Default = "")
{
    // Turns a speed per minute into one per second: a given 600 is stored as 10.
    read_divided(Target, Key, Line, Default, 60.0);
}

void read_induction_motor(TVehicleParameters& Vehicle, std::string_view Line)
{
    Vehicle.RVentnmax = 1.0;
    read_keys(Vehicle, induction_constants, Line);
    if (!extract_double_value(Vehicle.fcfuH, "fcfuH", Line, ""))
    {
        // Depends on fcfu having been read by the first table, which is why the constants are
        // split in two around this key.
        Vehicle.fcfuH = Vehicle.fcfu;
    }
    read_keys(Vehicle, induction_limits, Line);
    extract_bool_value(Vehicle.eimclf, "eimclf", Line, "");
    read_keys(Vehicle, induction_integers, Line);
    extract_bool_value(Vehicle.Flat, "Flat", Line, "");

    // A motor with power but no inverter count gets one inverter. This comes before the range
    // check, so a negative InvNo is not raised to 1 but limited to 0 below.
    if (Vehicle.Pmax > 0.0 && Vehicle.PWR > 0.0 && Vehicle.InvNo == 0)
    {
        Vehicle.InvNo = 1;
    }
    if (Vehicle.InvNo < 0 || Vehicle.InvNo > max_inverters)
    {
        // The limited value is kept apart from InvNo so that the message can show both: with InvNo
        // at -2 it reports -2 and says that 0 is used.
        int const taken = std::clamp(Vehicle.InvNo, 0, max_inverters);
        write_error_log("Bad vehicle: " + Vehicle.TypeName + ": \"InvNo\" " + to_string_int(Vehicle.InvNo) +
                            " is outside 0.." + to_string_int(max_inverters) + ", " + to_string_int(taken) + " is used",
                        log_type::generic);
        Vehicle.InvNo = taken;
    }
    // Must follow the limiting above, as a negative count cast to size_t would ask for an enormous
    // vector. Afterwards InvNo and the size of Inverters agree.
    Vehicle.Inverters.resize(static_cast<std::size_t>(Vehicle.InvNo));
}

void read_diesel_engine(TVehicleParameters& Vehicle, std::string_view Line)
{
    read_per_minute(Vehicle.nmin, "nmin", Line);
    // Two percent under the idle speed and derived from it, so nmin has to be read first: 600 per
    // minute is stored as 10 and gives 9.8.
    Vehicle.IdleSpeedSetpoint = Vehicle.nmin * 0.98;
    // the speeds of hydraulic drive and of the retarder are the idle speed unless given
    read_per_minute(Vehicle.nmin_hdrive, "nmin_hdrive", Line);
    // The test looks at the value and not at the key, so a speed written as 0 is replaced by the
    // idle speed too. The retarder's speed below follows the same rule.
    if (Vehicle.nmin_hdrive == 0.0)
    {
        Vehicle.nmin_hdrive = Vehicle.nmin;
    }
    read_per_minute(Vehicle.nmin_hdrive_factor, "nmin_hdrive_factor", Line);
    read_per_minute(Vehicle.nmin_retarder, "nmin_retarder", Line);
    if (Vehicle.nmin_retarder == 0.0)
    {
        Vehicle.nmin_retarder = Vehicle.nmin;
    }
    read_per_minute(Vehicle.nmax, "nmax", Line);
    read_per_minute(Vehicle.nmax_cutoff, "nmax_cutoff", Line, "0.0");
    read_per_minute(Vehicle.nreg_acc, "nreg_acc", Line);
    // The default depends on the engine kind: 1.0 here, 1.25 in read_diesel_electric.
    extract_double_value(Vehicle.EngineAIM, "AIM", Line, "1.0");
    extract_double_value(Vehicle.RPMDecRate, "RPMDecRate", Line, "");
    extract_double_value(Vehicle.EUS, "EUS", Line, "0.5");
    extract_double_value(Vehicle.EDS, "EDS", Line, "0.9");

    // The key's presence alone allows the shunting mode, whatever its value. For this engine kind
    // it is a ratio, while read_diesel_electric treats the same key as a switch.
    if (extract_double_value(Vehicle.ShuntMode, "ShuntMode", Line, ""))
    {
        Vehicle.ShuntModeAllowed = true;
        // the ratio may be given either way round; 0 has no inverse and changes nothing
        if (Vehicle.ShuntMode == 0.0)
        {
            Vehicle.ShuntMode = 1.0;
        }
        else if (Vehicle.ShuntMode < 1.0)
        {
            // A ratio between 0 and 1 is turned over, so 0.5 and 2 both end as 2. Zero was caught
            // before this, as it would divide by zero.
            Vehicle.ShuntMode = 1.0 / Vehicle.ShuntMode;
        }
    }

    extract_bool_value(Vehicle.IsTC, "IsTC", Line, "");
    // Everything below belongs to the converter, so a key meant for all diesel engines has to be
    // read above this return.
    if (!Vehicle.IsTC)
    {
        return;
    }
    read_keys(Vehicle, converter_keys, Line);
    // Nested in the converter's part and read after its keys; the retarder's idle speed,
    // nmin_retarder, is read earlier and for every diesel engine.
    extract_bool_value(Vehicle.IsRetarder, "IsRetarder", Line, "");
    if (Vehicle.IsRetarder)
    {
        extract_int_value(Vehicle.R_Place, "R_Place", Line, "");
        read_keys(Vehicle, retarder_keys, Line);
        extract_bool_value(Vehicle.R_IsClutch, "R_IsClutch", Line, "");
        extract_double_value(Vehicle.R_ClutchSpeed, "R_ClutchSpeed", Line, "");
        extract_bool_value(Vehicle.R_WithIndividual, "R_WithIndividual", Line, "");
    }
}

void read_diesel_electric(TVehicleParameters& Vehicle, std::string_view Line)
{
    extract_double_value(Vehicle.Ftmax, "Ftmax", Line, "");
    // Only the exact text "1" sets the flag, and any other result clears it, so the field does not
    // keep an earlier value. The induction motor reads the same key through extract_bool_value.
    Vehicle.Flat = (extract_key_value("Flat", Line) == "1");
    // Converts km/h to m/s: a given 36 is stored as 10.
    read_divided(Vehicle.Vhyp, "Vhyp", Line, "", 3.6);
    read_divided(Vehicle.Vadd, "Vadd", Line, "", 3.6);
    extract_double_value(Vehicle.Cr, "Cr", Line, "");
    extract_int_value(Vehicle.RelayType, "RelayType", Line, "");
    if (extract_key_value("ShuntMode", Line) == "1")
    {
        // the shunting mode takes over the current thresholds
        Vehicle.ShuntModeAllowed = true;
        Vehicle.ShuntMode = 0.0;
        // These replace whatever thresholds stood before. ReadCircuitSection writes the same two
        // fields, so if it runs later and finds "ImaxLo" or "ImaxHi", its values win.
        Vehicle.ImaxLo = 1;
        Vehicle.ImaxHi = 2;
    }
    extract_double_value(Vehicle.HeatingRPM, "HeatingRPM", Line, "");
    extract_double_value(Vehicle.EngineAIM, "AIM", Line, "1.25");
    extract_double_value(Vehicle.RPMDecRate, "RPMDecRate", Line, "");
}

// Oil, water and heat of diesel and diesel-electric engines.
void read_engine_heat(TVehicleParameters& Vehicle, std::string_view Line)
{
    read_keys(Vehicle, oil_pressures, Line);
    read_keys(Vehicle, heat_factors, Line);
    read_keys(Vehicle, water_temperatures, Line);
    read_keys(Vehicle, water_circuits, Line);
    read_keys(Vehicle, aux_water_temperatures, Line);
    extract_bool_value(Vehicle.WaterAuxShutters, "WaterAuxShutters", Line, "");
    read_keys(Vehicle, oil_temperatures, Line);
    extract_double_value(Vehicle.WaterCoolingFanSpeed, "WaterCoolingFanSpeed", Line, "");
    read_keys(Vehicle, heater_temperatures, Line);

    // The factor is the inverse of the cooling power relative to 1235: a definition with 2470 gets
    // 0.5, and one without the key gets 1.
    double nominal = 1235.0;
    extract_double_value(nominal, "NominalCoolingPower", Line, "1235");
    // a power that is not positive gives no factor: the nominal one stands
    Vehicle.CoolingPowerFactor = (nominal > 0.0) ? 1235.0 / nominal : 1.0;
}

} // namespace

TEngineKind EngineKindFromName(std::string_view Word)
{
    // The table lookup yields a plain number, hence the cast back to the enumeration.
    return static_cast<TEngineKind>(word_or(engine_kinds, Word));
}

// TrainType has to be known before this runs, because the default of "PressureSwitch" depends on
// it. EngineType is set first, since it chooses which of the keys are read and
// ReadGearboxParameters relies on it later.
void TVehicleParameters::ReadEngineSection(std::string const& Line)
{
    EngineType = extract_word_value(engine_kinds, "EngineType", Line);

    // "Trans=<teeth of the motor's gear>:<teeth of the axle's gear>"
    auto const transmission = extract_key_value("Trans", Line);
    // Without the key the teeth and the ratio keep their values; the fallback to 1 applies only to
    // a value that was given but cannot be used.
    if (!transmission.empty())
    {
        auto const parts = split_string(transmission, ':');
        // A wrong number of parts is logged but does not stop the reading: of three parts the
        // first two are used, and a missing second part counts as 0 teeth.
        if (parts.size() != 2)
        {
            write_error_log("Wrong transmition definition: " + transmission, log_type::generic);
        }
        // "20:80" gives a ratio of 4, the axle's teeth over the motor's. A first part below 1
        // gives a ratio of 1, which also avoids a division by zero.
        TransTeeth.first = parts.empty() ? 0 : fiz_number<int>(parts[0]);
        TransTeeth.second = (parts.size() < 2) ? 0 : fiz_number<int>(parts[1]);
        // a value of one part gives no ratio: the axle turns with the motor
        TransRatio = (parts.size() >= 2 && TransTeeth.first >= 1)
                         ? static_cast<double>(TransTeeth.second) / TransTeeth.first
                         : 1.0;
    }
    extract_double_value(TransEff, "TransEff", Line, "");

    switch (EngineType)
    {
    case enginekind_dumb:
    case enginekind_wheels_driven:
        extract_double_value(Ftmax, "Ftmax", Line, "");
        break;
    case enginekind_series_motor:
        extract_double_value(Volt, "Volt", Line, "");
        extract_double_value(WindingRes, "WindingRes", Line, "");
        // A resistance left at zero, or written as zero, is raised to 0.01, so the field is never
        // zero once a series motor's line has been read.
        if (WindingRes == 0.0)
        {
            WindingRes = 0.01;
        }
        read_per_minute(nmax, "nmax", Line);
        break;
    case enginekind_induction_motor:
        read_induction_motor(*this, Line);
        break;
    case enginekind_diesel:
        read_diesel_engine(*this, Line);
        break;
    case enginekind_diesel_electric:
        read_diesel_electric(*this, Line);
        break;
    // The remaining kinds, such as steam, have no keys of their own here and go on to the blowers
    // and the pressure switch.
    default:
        break;
    }

    // Shared by both kinds and run after their own readers, so the heat keys are listed once.
    if (EngineType == enginekind_diesel || EngineType == enginekind_diesel_electric)
    {
        read_engine_heat(*this, Line);
    }

    // A reference to the front set, so the three reads below write into MotorBlowers[0] and the
    // copy that follows sees the new values. Start is not read from this line but is copied along
    // with them.
    auto& blowers = MotorBlowers[0];
    extract_float_value(blowers.Speed, "MotorBlowersSpeed", Line, "");
    extract_float_value(blowers.SustainTime, "MotorBlowersSustainTime", Line, "");
    extract_float_value(blowers.StartVelocity, "MotorBlowersStartVelocity", Line, "");
    // the rear blowers are set up like the front ones
    MotorBlowers[1].Start = blowers.Start;
    MotorBlowers[1].Speed = blowers.Speed;
    MotorBlowers[1].SustainTime = blowers.SustainTime;
    MotorBlowers[1].StartVelocity = blowers.StartVelocity;

    // Without the key a multiple unit has no pressure switch and other vehicles have one.
    extract_bool_value(PressureSwitch, "PressureSwitch", Line, (TrainType == trainkind_ezt) ? "no" : "yes");
}

void TVehicleParameters::ReadCircuitSection(std::string const& Line)
{
    extract_double_value(CircuitRes, "CircuitRes", Line, "");
    extract_int_value(IminLo, "IminLo", Line, "");
    extract_int_value(IminHi, "IminHi", Line, "");
    extract_int_value(ImaxLo, "ImaxLo", Line, "");
    extract_int_value(ImaxHi, "ImaxHi", Line, "");
    // The relays start at their low settings, so both copies have to come after the four
    // thresholds are read. The driver's controls recognise the high setting by comparing
    // ImaxActive with ImaxHi; if ImaxLo equals ImaxHi, that comparison is true from the start.
    IminActive = IminLo;
    ImaxActive = ImaxLo;
    extract_double_value(TUHEX_Sum, "TUHEX_Sum", Line, "");
    extract_double_value(TUHEX_Diff, "TUHEX_Diff", Line, "");
    extract_double_value(TUHEX_MaxIw, "TUHEX_MaxIw", Line, "");
    extract_double_value(TUHEX_MinIw, "TUHEX_MinIw", Line, "");
    extract_double_value(TUHEX_Sum1, "TUHEX_Sum1", Line, "");
    extract_double_value(TUHEX_Sum2, "TUHEX_Sum2", Line, "");
    extract_double_value(TUHEX_Sum3, "TUHEX_Sum3", Line, "");
    extract_int_value(TUHEX_Stages, "TUHEX_Stages", Line, "0");
}

void TVehicleParameters::ReadDieselParameters(std::string const& Line)
{
    extract_double_value(Mmax, "Mmax", Line, "");
    extract_double_value(nMmax, "nMmax", Line, "");
    extract_double_value(Mnmax, "Mnmax", Line, "");
    // Stored in DieselNmax and as written, apart from the nmax that read_diesel_engine fills from
    // a key of the same name and divides by 60.
    extract_double_value(DieselNmax, "nmax", Line, "");
    extract_double_value(nominalfill, "nominalfill", Line, "");
    extract_double_value(Mstand, "Mstand", Line, "");
    // Feeds the consumption factor below together with Mnmax and Mstand, so all three have to be
    // read before it: with 1000, 200 and a rate of 200, the factor is 800 * 2 * pi * 0.001 * 200 /
    // 850, about 1.18.
    extract_double_value(NomFuelConsRate, "NomFuelConsRate", Line, "");
    // the torque curve divides by the span between the two speeds
    if (nMmax == DieselNmax)
    {
        // Moves the speed of greatest torque one sixtieth below the top speed: 25 and 25 become
        // 24.983 and 25, so the span is small but not zero. Two speeds both left at 0 are parted
        // in the same way.
        nMmax = DieselNmax - 1.0 / 60.0;
    }
    // the fuel use at full power per unit of speed; the speed cancels, so
    // that an engine without one gets a factor too
    FuelConsumptionFactor = (Mnmax - Mstand) * 2.0 * std::numbers::pi * 0.001 * NomFuelConsRate / 850.0;
}

void TVehicleParameters::ReadGearboxParameters(std::string const& Line)
{
    // Relies on EngineType from ReadEngineSection, so the engine line has to be handled first. For
    // other kinds the clutch fields are left as they were, even if the line gives them.
    if (EngineType != enginekind_diesel)
    {
        return;
    }
    extract_double_value(minVelfullengage, "minVelfullengage", Line, "");
    extract_double_value(engageDia, "engageDia", Line, "");
    extract_double_value(engageMaxForce, "engageMaxForce", Line, "");
    extract_double_value(engagefriction, "engagefriction", Line, "");
}
