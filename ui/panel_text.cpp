/*
 * Turns a vehicle's physics parameters into compact text for the user interface: a row of device
 * letters, a block on controllers, engine and temperatures, and a pantograph pressure reading.
 * Small queries on engine kind, power source and direction stand beside them, and diesel_engine
 * also decides whether the temperatures are shown. The functions keep no state between calls and
 * take the vehicle as const, so each result describes the moment of the call.
 */
#include "ui/panel_text.h"

#include "ai/driver.h"
#include "brakes/brake.h"
#include "core/translation.h"
#include "core/utilities.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace ui
{

namespace
{

// The first character whose condition holds, "." for none.
char device_letter(std::initializer_list<std::pair<bool, char>> Conditions)
{
    // Order is priority: the first true pair wins. The whole list is evaluated before the call, so
    // an earlier pair cannot guard a later one, and a null check must sit inside the condition
    // that needs it.
    for (auto const& [holds, letter] : Conditions)
    {
        if (holds)
        {
            return letter;
        }
    }
    return '.';
}

} // namespace

bool diesel_engine(TVehicleParameters const& Physics)
{
    return Physics.EngineType == enginekind_diesel || Physics.EngineType == enginekind_diesel_electric;
}

bool collects_current(TVehicleParameters const& Physics)
{
    return Physics.EnginePowerSource.SourceType == powersupply_current_collector;
}

std::array<char, 18> device_letters(TVehicleParameters const& p)
{
    // A compressor that starts automatically and has a speed above zero counts as allowed even
    // when CompressorAllow is off.
    bool const compressor_supplied = p.CompressorStart == start_automatic && p.CompressorSpeed > 0.0;
    // Each position belongs to one device, so entries must not be moved or dropped. Where a device
    // has several letters, the running state comes first and the bare switch last: a water pump
    // that is switched on but not running shows "w", or "-" if its breaker is off. Pantograph 1
    // comes before pantograph 0.
    return {
        device_letter({{p.BatterySwitch, 'B'}}),
        device_letter({{p.PantsValve.IsOpen, '+'}}),
        device_letter({{p.Pantographs[1].IsUp, 'O'}, {p.Pantographs[1].IsOpen, 'o'}}),
        device_letter({{p.Pantographs[0].IsUp, 'P'}, {p.Pantographs[0].IsOpen, 'p'}}),
        device_letter({{p.PantPressLock, '!'}, {p.PantPressSwitch, '*'}}),
        device_letter({{p.WaterPumpActive, 'W'}, {!p.WaterPumpBreakerSwitch, '-'}, {p.WaterPumpSwitch, 'w'}}),
        device_letter({{p.WaterHeaterOn && !p.WaterPumpActive, '!'},
                       {p.WaterHeaterOn, 'H'},
                       {!p.WaterHeaterBreakerSwitch, '-'},
                       {p.WaterHeaterSwitch, 'h'}}),
        device_letter({{p.FuelPumpActive, 'F'}, {p.FuelPumpSwitch, 'f'}}),
        device_letter({{p.OilPumpActive, 'O'}, {p.OilPumpSwitch, 'o'}}),
        device_letter({{p.Mains, 'M'}}),
        device_letter({{p.MotorOverloadRelay, '!'}}),
        device_letter({{p.ConverterFlag, 'X'}, {!p.ConverterAllowLocal, '-'}, {p.ConverterSwitch, 'x'}}),
        device_letter({{p.ConverterOverloadRelay, '!'}}),
        device_letter(
            {{p.CompressorFlag, 'C'}, {!p.CompressorAllowLocal, '-'}, {p.CompressorAllow || compressor_supplied, 'c'}}),
        '.', // the compressor of this model has no overload relay
        device_letter({{p.MotorConnectorsOpen, '-'}, {p.PressureSwitchTripped, '!'}, {p.LineContactors, '+'}}),
        device_letter({{p.HeatingActive, 'H'}, {p.HeatingSwitch, 'h'}}),
        device_letter({{p.Brake != nullptr && p.Brake->ReleaserFlag(), '^'}}),
    };
}

std::string controllers_text(TVehicleParameters const& p)
{
    // Shunt mode replaces the secondary controller's position only on a diesel-electric: "0.50
    // (shunt mode)" instead of, say, "3(2)", the position with the field step in brackets.
    bool const shunt = p.ShuntModeActive && p.EngineType == enginekind_diesel_electric;
    std::string const secondary =
        shunt ? to_string_fixed(p.ShuntMode, 2) + translation_table_instance().lookup_cstr(" (shunt mode)", true)
              : to_string_int(p.ScndCtrlPos) + "(" + to_string_int(p.FieldStepIndex) + ")";
    // Units of the trainkind_ezt type show their indicator's value, others the motor current; the
    // sign is dropped in both cases.
    double const current = std::abs((p.TrainType & trainkind_ezt) != 0 ? p.CurrentIndicatorValue(0) : p.MotorCurrent);
    // The factor 60 turns revolutions per second into revolutions per minute, so an EngineSpeed of
    // 10 reads 600. The blower and water fan values are printed without it.
    std::string text =
        format_text("Controllers:\n master: %d(%d), secondary: %s\nEngine output: %.1f, current: %.0f\nRevolutions:\n "
                    "engine: %.0f, motors: %.0f\n engine fans: %.0f, motor fans: %.0f+%.0f, cooling fans: %.0f+%.0f",
                    p.MainCtrlPos, p.ResistorStepIndex, secondary.c_str(), p.EnginePower, current,
                    std::abs(p.EngineSpeed) * 60.0, std::abs(p.WheelRotation) * p.TransRatio * 60.0,
                    p.ResistorFanSpeed * 60.0, std::abs(static_cast<double>(p.MotorBlowers[0].Revolutions)),
                    std::abs(static_cast<double>(p.MotorBlowers[1].Revolutions)), static_cast<double>(p.WaterFan),
                    static_cast<double>(p.AuxWaterFan));
    if (diesel_engine(p))
    {
        // The sign between the two water temperatures shows the link switch: "80.00-75.00" with it
        // on, "80.00|75.00" with it off.
        text += format_text("\nTemperatures:\n engine: %.2f, oil: %.2f, water: %.2f%c%.2f",
                            static_cast<double>(p.EngineTemperature), static_cast<double>(p.OilTemperature),
                            static_cast<double>(p.WaterTemperature), p.WaterCircuitsLinkSwitch ? '-' : '|',
                            static_cast<double>(p.AuxWaterTemperature));
    }
    return text;
}

std::string pantograph_pressure_text(TVehicleParameters const& p)
{
    // Uses the same signs, "-" while PantCompressorValve is set and "|" otherwise.
    return format_text(" pantograph: %.2f%cMT", p.PantPress, p.PantCompressorValve ? '-' : '|');
}

// The vehicle's own direction wins when it is not zero; otherwise that of the vehicle its
// controlling driver sits in is used. A wagon with 0 under a driver whose engine has -1 gives -1.
double tractive_direction(TDynamicObject const& Vehicle)
{
    double const own = Vehicle.Physics ? Vehicle.Physics->ActiveDir : 0.0;
    if (own != 0.0)
    {
        return own;
    }
    TAIDriver const* const controller = Vehicle.ControllingDriver;
    // With no driver to ask, the direction counts as forward, not as zero.
    if (controller == nullptr)
    {
        return 1.0;
    }
    // Zero here means that the driver's vehicle has no direction set, or that the driver has no
    // vehicle with physics.
    return controller->Vehicle != nullptr && controller->Vehicle->Physics ? controller->Vehicle->Physics->ActiveDir
                                                                          : 0.0;
}

} // namespace ui
