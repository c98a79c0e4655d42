#pragma once

// The texts the vehicle panels share: a translated format written into a buffer of 1024 characters (longer output
// is cut at 1023), and the pieces of a vehicle's state that both the debug data and the vehicle parameters window
// show.

#include "ui/drivingaid_panel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

class TDynamicObject;
class TVehicleParameters;

namespace ui
{

template <typename... Values>
std::string format_text(char const* Format, Values... Arguments)
{
    char buffer[1024];
    int const written = std::snprintf(buffer, sizeof(buffer), checked_format(Format), Arguments...);
    if (written < 0)
    {
        return {};
    }
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(written), sizeof(buffer) - 1));
}

// The letters of the vehicle's devices, "." for a device in none of its states: battery, pantograph control, second
// and first pantograph, pantograph pressure switch, water pump, water heater, fuel pump, oil pump, main switch, motor
// overload relay, converter, converter overload relay, compressor, compressor overload, traction motors, train
// heating, brake releaser.
std::array<char, 18> device_letters(TVehicleParameters const& Physics);
// "Controllers:" with the positions, the engine output and current and the revolutions; a diesel's temperatures.
std::string controllers_text(TVehicleParameters const& Physics);
// " pantograph: " with the pantograph tank's pressure and its compressor valve.
std::string pantograph_pressure_text(TVehicleParameters const& Physics);
// The sign the tractive force is shown with: the vehicle's reverser, else that of the vehicle its train's driver
// drives, and forward for a vehicle of no train.
double tractive_direction(TDynamicObject const& Vehicle);
// An engine of type 5 or 7, and one that draws from an overhead wire.
bool diesel_engine(TVehicleParameters const& Physics);
bool collects_current(TVehicleParameters const& Physics);

} // namespace ui
