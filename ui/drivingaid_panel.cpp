/*
 * Builds the three text lines of the driving aid, for throttle, brakes and warnings, from the
 * state of the player's train. update() collects optional pieces first, such as speed, pressure
 * and the reason for a stop, and fills them only when the panel is expanded; each line then takes
 * its piece as a last string. The pieces pass through one shared buffer, but format() returns
 * copies, so one result can be used inside the next. Upcoming speed limits come from
 * find_next_limit().
 */
#include "ui/drivingaid_panel.h"

#include "ai/driver.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/translation.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ui
{

namespace
{

// -1 (none) counts as unlimited in a minimum.
int unlimited(int velocity)
{
    return velocity == -1 ? INT_MAX : velocity;
}
// A real limit always beats none: -1 and 60 give 60, and only -1 with -1 gives -1.
int lower(int a, int b)
{
    return std::min(unlimited(a), unlimited(b)) == INT_MAX ? -1 : std::min(unlimited(a), unlimited(b));
}

// The velocity the driver's current driving order imposes, km/h; -1 for none.
double imposed_velocity(TAIDriver const& driver)
{
    return driver.VelSectionLimit;
}

// The doubled percent sign of the grade format is shown as one.
std::string single_percent(std::string text)
{
    // The search resumes behind the sign that was kept, so each pair shrinks to one sign and is
    // not matched twice.
    for (std::size_t at = text.find("%%"); at != std::string::npos; at = text.find("%%", at + 1))
    {
        text.erase(at, 1);
    }
    return text;
}

} // namespace

char const* checked_format(char const* Format)
{
    return translation_table_instance().lookup_format(Format, true);
}

drivingaid_panel::drivingaid_panel(std::string const& name, bool is_open) : ui_expandable_panel(name, is_open) {}

template <typename... Values>
std::string drivingaid_panel::format(char const* translated_format, Values... values)
{
    int const written = std::snprintf(m_buffer, sizeof(m_buffer), translated_format, values...);
    if (written < 0)
    {
        return {};
    }
    // snprintf returns the length the full text would need, not what it stored. The cap keeps the
    // copy inside the buffer: with 10 bytes, a text of 15 characters yields 9.
    return std::string(m_buffer, std::min<std::size_t>(static_cast<std::size_t>(written), sizeof(m_buffer) - 1));
}

// Compares two candidates: c at distance h, which applies once the present restriction ends, and d
// at the proximity distance, which comes from the next velocity. With a current limit of 60, a
// last signal and earlier limit of 100, the end in 500 m and no next velocity (-1), both are 100
// and the result is 100 in 500 m. With a next velocity of 40 at 1200 m, d is 40 and is chosen, as
// the desired 60 exceeds it.
drivingaid_panel::next_limit drivingaid_panel::find_next_limit(TAIDriver const& driver, int current_limit)
{
    next_limit none{current_limit, 0.0, false};
    if (current_limit == 0)
    {
        return none;
    }
    int d0 = 0;
    if ((driver.CurrentOrder() & (Obey_train | Bank)) != 0)
    {
        double const imposed = imposed_velocity(driver);
        d0 = imposed > 0.0 ? static_cast<int>(imposed) : -1;
    }
    else
    {
        d0 = static_cast<int>(driver.VelSignalLast);
    }
    int const last_limit = static_cast<int>(driver.VelLimitBefore);
    int c = current_limit;
    // The largest double stands for no known end of the restriction; the distance test further
    // down then discards it.
    double h = std::numeric_limits<double>::max();
    if (driver.LimitEndDistance > 0.0)
    {
        c = d0 == last_limit ? d0 : lower(d0, last_limit);
        h = driver.LimitEndDistance;
    }
    int const next = static_cast<int>(driver.VelocityNext);
    int const d = d0 == next ? d0 : lower(d0, next);
    double const proximity = driver.ActualProximityDist;
    next_limit found;
    if (unlimited(d) < unlimited(c))
    {
        // The lower limit is reported if the desired velocity exceeds it or if it lies beyond the
        // end of the restriction; otherwise that end is reported.
        found = driver.VelDesired > unlimited(d) || proximity > h ? next_limit{d, proximity, true}
                                                                  : next_limit{c, h, true};
    }
    else
    {
        found = driver.LimitEndDistance < 0.0 ? next_limit{d, proximity, true} : next_limit{c, h, true};
    }
    // Nothing is shown from 10 km on, nor when the proximity is exactly the distance to the
    // obstacle.
    if (found.distance >= 10000.0 || proximity == std::abs(static_cast<double>(driver.ObstacleDistance)))
    {
        return none;
    }
    found.shown = found.velocity != current_limit;
    return found.shown ? found : none;
}

void drivingaid_panel::update()
{
    if (!is_open)
    {
        return;
    }
    // Clearing before the checks leaves the panel without lines when there is no train, own driver
    // or physics.
    text_lines.clear();
    TDriverCab const* const train = simulation::PlayerTrain;
    if (train == nullptr || train->Vehicle == nullptr || !train->Vehicle->OwnDriver || !train->Vehicle->Physics)
    {
        return;
    }
    TDynamicObject const& vehicle = *train->Vehicle;
    TAIDriver const& own = *vehicle.OwnDriver;
    // Limits and waiting times come from the driver that controls the vehicle, while the
    // controller positions come from the vehicle's own driver.
    TAIDriver const& driver = vehicle.ControllingDriver != nullptr ? *vehicle.ControllingDriver : own;
    TVehicleParameters const& physics = *vehicle.Physics;
    TVehicleParameters const& controlled = own.ControlledPhysics != nullptr ? *own.ControlledPhysics : physics;
    glm::vec4 const colour = Global.uitextcolor;

    std::string speed_piece;
    if (is_expanded)
    {
        int const a = physics.ActiveDir > 0 ? 1 : -1;
        int const o = (2 * vehicle.DirectionFlag - 1) == a ? 1 : -1;
        // With a DirectionFlag of 1 the product o * a is 1 for either value of a, so a
        // VectorFront.y of 0.025 gives 2.5; with a flag of 0 it gives -2.5.
        double const grade = o * a * 100.0 * vehicle.VectorFront.y;
        // The format leaves two percent signs in its output, "2.5%%", which single_percent()
        // reduces to one. Grades under 0.25 are left out.
        std::string const grade_piece =
            std::abs(grade) >= 0.25 ? single_percent(format(checked_format(" Grade: %.1f%%%%"), grade)) : std::string{};
        int const limit = static_cast<int>(driver.VelDesired);
        auto const next = find_next_limit(driver, limit);
        std::string const next_piece =
            next.shown ? format(checked_format(", new limit: %d km/h in %.1f km"), next.velocity, next.distance * 0.001)
                       : std::string{};
        speed_piece = format(checked_format(" Speed: %d km/h (limit %d km/h%s)%s"),
                             static_cast<int>(std::floor(physics.Speed)), limit, next_piece.c_str(),
                             grade_piece.c_str());
    }

    int first = 0;
    int second = 0;
    if (physics.EIMCtrlType > 0)
    {
        // The cast truncates, and the factor slightly above 100 keeps a demand just under a whole
        // percent from dropping by one: 0.2999 gives 30, and 1.0 still gives 100. A negative
        // demand shows as 0 here.
        first = std::max(0, static_cast<int>(physics.EimcDemand * 100.4));
        second = controlled.MainCtrlPos;
    }
    else
    {
        first = controlled.MainCtrlPos;
        second = controlled.ScndCtrlPos;
    }
    // An active speed control hides the direction, because it is tested first.
    char const direction = physics.SpeedCtrlUnit.IsActive ? 'T'
                           : physics.ActiveDir > 0        ? 'D'
                           : physics.ActiveDir < 0        ? 'R'
                                                          : 'N';
    text_lines.push_back(
        {format(checked_format("Throttle: %3d+%d %c%s"), first, second, direction, speed_piece.c_str()), colour});

    std::string const pressure_piece =
        is_expanded ? format(checked_format(" Pressure: %.2f kPa (train pipe: %.2f kPa)"), physics.BrakePress * 100.0,
                             physics.PipePress * 100.0)
                    : std::string{};
    // With an integrated brake the negative side of the same demand is the brake: -0.4 shows as
    // 40, and a positive demand as 0.
    double const train_brake =
        physics.IntegratedBrake ? std::max(0.0, -100.0 * physics.EimcDemand) : physics.BrakeCtrlPosR;
    text_lines.push_back({format(checked_format("Brakes: %5.1f+%-2.0f%c%s"), train_brake, physics.LocalBrakePosA * 10.0,
                                 physics.WheelSlip ? '!' : ' ', pressure_piece.c_str()),
                          colour});

    std::string hold_piece;
    if (is_expanded)
    {
        int const exchange = static_cast<int>(driver.PassengerExchangeTime);
        double const obstacle = std::abs(static_cast<double>(driver.ObstacleDistance));
        // Passenger exchange takes precedence over a vehicle ahead, and with less than a second
        // left it truncates to 0 and is no longer shown.
        if (exchange > 0)
        {
            hold_piece = format(checked_format(" Loading/unloading in progress (%d s left)"), exchange);
        }
        else if (obstacle <= 75.0)
        {
            hold_piece = format(checked_format(" Another vehicle ahead (distance: %.1f m)"), obstacle);
        }
    }
    auto& translations = translation_table_instance();
    static std::string const alerter = "!ALERTER! ";
    static std::string const cab_signal = "!SHP!";
    // The blanks are as long as the untranslated texts, 10 and 5 characters, so what follows does
    // not shift when a lamp goes out or the alerter blinks.
    std::string line3 = physics.SecuritySystem.AlerterLampOn() && train->AlerterBlink > 0.0
                            ? translations.lookup(alerter, true)
                            : std::string(10, ' ');
    line3 += physics.SecuritySystem.CabSignalLampOn() ? translations.lookup(cab_signal, true) : std::string(5, ' ');
    line3 += "  " + hold_piece;
    text_lines.push_back({line3, colour});
}

} // namespace ui
