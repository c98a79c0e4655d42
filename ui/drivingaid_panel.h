#pragma once

// The "Driving Aid" panel: a compact readout of the driven vehicle in three lines. Line 1: the controller positions,
// the direction and (expanded) the speed with the current and the next speed limit and the grade. Line 2: the train
// and independent brakes, the wheel-slip flag and (expanded) the brake pressures. Line 3: the alerter and the cab
// signal, and (expanded) what holds the train. Every update of the open panel rebuilds the lines from the player's
// cab, its vehicle, the vehicle's drivers and physics; without a cab, a vehicle or the vehicle's own driver the panel
// is empty.

#include "application/ui_layer.h"

#include <string>

class TAIDriver;

namespace ui
{

class drivingaid_panel : public ui_expandable_panel
{
public:
    drivingaid_panel(std::string const& name, bool is_open);

    void update() override;

    // The next speed limit ahead of the driver and its distance in metres; none (the limit is the current one) when
    // it is not to be shown.
    struct next_limit
    {
        int velocity{0};
        double distance{0.0};
        bool shown{false};
    };
    static next_limit find_next_limit(TAIDriver const& driver, int current_limit);

private:
    // Formats into the panel's buffer (cut at 255 characters) and gives the text.
    template <typename... Values>
    std::string format(char const* translated_format, Values... values);

    char m_buffer[256]{};
};

// The translated format when its conversions are those of the English format, else the English one; a refused
// translation is logged once ("translation: ").
char const* checked_format(char const* Format);

} // namespace ui
