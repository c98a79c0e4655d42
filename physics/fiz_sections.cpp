// The dispatch tables of the definition reader.
//
// Each entry stands on a line of its own between comment lines, and the
// formatter leaves the tables alone, so that the readers of one group join
// by changing their own entries only: fiz_line_call<&TVehicleParameters::X>
// or fiz_row_call<&TVehicleParameters::X> in place of a null reader.
#include "physics/fiz_reader.h"

#include "physics/vehicle_parameters.h"

namespace
{

// "TurboPos:": the main controller position from which the turbocharger sounds.
void read_turbo_position(TVehicleParameters& Vehicle, fiz_reader&, std::string const& Line)
{
    extract_int_value(Vehicle.TurboPos, "TurboPos", Line, "");
}

// "Security:", after the vigilance system has read the line.
void read_emergency_brake_warning(TVehicleParameters& Vehicle, fiz_reader&, std::string const& Line)
{
    extract_int_value(Vehicle.EmergencyBrakeWarningSignal, "EmergencyBrakeWarningSignal", Line, "");
}

using enum fiz_table;

// clang-format off
fiz_section sections[] = {
    // general parameters: mass, speed, power, category and type
    {"Param.", none, false, fiz_line_call<&TVehicleParameters::ReadParamSection>, nullptr},
    // what the vehicle may carry
    {"Load:", none, false, fiz_line_call<&TVehicleParameters::ReadLoadSection>, nullptr},
    // length, height, width, air drag, floor
    {"Dimensions:", none, false, fiz_line_call<&TVehicleParameters::ReadDimensionsSection>, nullptr},
    // wheels and axles
    {"Wheels:", none, false, fiz_line_call<&TVehicleParameters::ReadWheelsSection>, nullptr},
    // the air brake
    {"Brake:", none, false, fiz_line_call<&TVehicleParameters::ReadBrakeSection>, nullptr},
    // doors, steps and mirrors
    {"Doors:", none, false, fiz_line_call<&TVehicleParameters::ReadDoorsSection>, nullptr},
    // couplers of both ends
    {"BuffCoupl.", none, false,
     [](TVehicleParameters& Vehicle, fiz_reader&, std::string const& Line) { Vehicle.ReadCouplerSection(Line, 0); },
     nullptr},
    // coupler of the front end
    {"BuffCoupl1.", none, false,
     [](TVehicleParameters& Vehicle, fiz_reader&, std::string const& Line) { Vehicle.ReadCouplerSection(Line, 1); },
     nullptr},
    // coupler of the rear end
    {"BuffCoupl2.", none, false,
     [](TVehicleParameters& Vehicle, fiz_reader&, std::string const& Line) { Vehicle.ReadCouplerSection(Line, 2); },
     nullptr},
    // turbocharger sound
    {"TurboPos:", none, false, nullptr, read_turbo_position},
    // controllers and handles; the brake position rows follow
    {"Cntrl.", brake_positions, true, fiz_line_call<&TVehicleParameters::ReadControlSection>, nullptr},
    // headlight colour and brightness
    {"Headlights:", none, false, fiz_line_call<&TVehicleParameters::ReadHeadlightsSection>, nullptr},
    // electro-dynamic brake blending
    {"Blending:", none, true, fiz_line_call<&TVehicleParameters::ReadBlendingSection>, nullptr},
    // electro-pneumatic brake of multiple units
    {"DCEMUED:", none, true, fiz_line_call<&TVehicleParameters::ReadDCEMUEDSection>, nullptr},
    // spring brake
    {"SpringBrake:", none, true, fiz_line_call<&TVehicleParameters::ReadSpringBrakeSection>, nullptr},
    // lighting supply
    {"Light:", none, false, fiz_line_call<&TVehicleParameters::ReadLightSection>, nullptr},
    // vigilance system, then the emergency brake warning
    {"Security:", none, false,
     [](TVehicleParameters& Vehicle, fiz_reader&, std::string const& Line)
     { Vehicle.SecuritySystem.ReadDefinition(Line, Vehicle.Vmax); },
     read_emergency_brake_warning},
    // heating supply
    {"Clima:", none, false, fiz_line_call<&TVehicleParameters::ReadClimaSection>, nullptr},
    // power supply
    {"Power:", none, false, fiz_line_call<&TVehicleParameters::ReadPowerSection>, nullptr},
    // speed control
    {"SpeedControl:", none, false, fiz_line_call<&TVehicleParameters::ReadSpeedControlSection>, nullptr},
    // engine
    {"Engine:", none, false, fiz_line_call<&TVehicleParameters::ReadEngineSection>, nullptr},
    // switches
    {"Switches:", none, false, fiz_line_call<&TVehicleParameters::ReadSwitchesSection>, nullptr},
    // motor characteristics or gears
    {"MotorParamTable:", motor_param, true, fiz_line_call<&TVehicleParameters::ReadGearboxParameters>, nullptr},
    // motor characteristics, rows only
    {"MotorParamTable0:", motor_param0, true, nullptr, nullptr},
    // series-motor circuit
    {"Circuit:", none, false, fiz_line_call<&TVehicleParameters::ReadCircuitSection>, nullptr},
    // settings for the AI driver
    {"AI:", none, false, fiz_line_call<&TVehicleParameters::ReadAISection>, nullptr},
    // resistor steps
    {"RList:", rlist, true, fiz_line_call<&TVehicleParameters::ReadRListHead>, nullptr},
    // universal controller and integrated brake
    {"UCList:", uclist, true, fiz_line_call<&TVehicleParameters::ReadIntegratedBrakeKeys>, nullptr},
    // diesel engine and its controller positions
    {"DList:", dlist, true, fiz_line_call<&TVehicleParameters::ReadDieselParameters>, nullptr},
    // diesel torque curve, rows only
    {"DMList:", dmlist, true, nullptr, nullptr},
    // rows only
    {"HTCList:", htclist, true, nullptr, nullptr},
    // inverter power limits, rows only
    {"PmaxList:", pmaxlist, true, nullptr, nullptr},
    // engine speed limits, rows only
    {"V2NList:", v2nlist, true, nullptr, nullptr},
    // diesel-electric positions
    {"ffList:", fflist, true, fiz_line_call<&TVehicleParameters::ReadFfListHead>, nullptr},
    // diesel-electric positions and shunting, rows only
    {"WWList:", wwlist, true, nullptr, nullptr},
    // wiper modes
    {"WiperList:", wiperlist, true, fiz_line_call<&TVehicleParameters::ReadWiperListHead>, nullptr},
    // light presets
    {"LightsList:", lightslist, true, fiz_line_call<&TVehicleParameters::ReadLightsListHead>, nullptr},
    // compressor settings
    {"CompressorList:", compressorlist, true, fiz_line_call<&TVehicleParameters::ReadCompressorListHead>, nullptr},
};

fiz_end_marker const end_markers[] = {
    {"END-MPT", motor_param, motor_param0},
    {"END-RL", rlist, none},
    {"END-UCL", uclist, none},
    {"END-DL", dlist, none},
    {"END-DML", dmlist, none},
    {"END-V2NL", v2nlist, none},
    {"END-HTCL", htclist, none},
    {"END-PML", pmaxlist, none},
    {"endff", fflist, none},
    {"endwl", wiperlist, none},
    {"END-WWL", wwlist, none},
    {"endL", lightslist, none},
    {"endCL", compressorlist, none},
};

fiz_row_reader row_readers[] = {
    // brake positions
    fiz_row_call<&TVehicleParameters::ReadBrakePosTableRow>,
    // "MotorParamTable:"
    fiz_row_call<&TVehicleParameters::ReadMotorParamTableRow>,
    // "MotorParamTable0:"
    fiz_row_call<&TVehicleParameters::ReadMotorParamTable0Row>,
    // "RList:"
    fiz_row_call<&TVehicleParameters::ReadRListRow>,
    // "UCList:"
    fiz_row_call<&TVehicleParameters::ReadUCListRow>,
    // "DList:"
    fiz_row_call<&TVehicleParameters::ReadDListRow>,
    // "DMList:"
    fiz_row_call<&TVehicleParameters::ReadDMListRow>,
    // "V2NList:"
    fiz_row_call<&TVehicleParameters::ReadV2NListRow>,
    // "HTCList:"
    fiz_row_call<&TVehicleParameters::ReadHTCListRow>,
    // "PmaxList:"
    fiz_row_call<&TVehicleParameters::ReadPmaxListRow>,
    // "ffList:"
    fiz_row_call<&TVehicleParameters::ReadFfListRow>,
    // "WWList:"
    fiz_row_call<&TVehicleParameters::ReadWWListRow>,
    // "WiperList:"
    fiz_row_call<&TVehicleParameters::ReadWiperListRow>,
    // "LightsList:"
    fiz_row_call<&TVehicleParameters::ReadLightsListRow>,
    // "CompressorList:"
    fiz_row_call<&TVehicleParameters::ReadCompressorListRow>,
};
// clang-format on

static_assert(std::size(row_readers) == fiz_table_count, "one row reader per table");

} // namespace

std::span<fiz_section> fiz_sections()
{
    return sections;
}

std::span<fiz_end_marker const> fiz_end_markers()
{
    return end_markers;
}

std::span<fiz_row_reader> fiz_row_readers()
{
    return row_readers;
}
