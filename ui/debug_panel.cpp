/*
 * Gathers a running simulation's state into lists of coloured text lines and draws them in a
 * window, together with controls that change some of that state. An update first picks the vehicle
 * to describe, then empties and refills one list for each section; drawing later reads these lists
 * and the same stored pointers, so the update has to run first. A builder with nothing to report
 * leaves its list empty, which hides the section in most cases. Controls for the weather, the
 * date, the radio volume and debug mode post commands for the simulation to run, while the
 * graphics, sound and time acceleration controls write the shared settings directly.
 */
#include "ui/debug_panel.h"

#include "ai/driver.h"
#include "application/application.h"
#include "application/command.h"
#include "application/command_queue.h"
#include "application/uart_link.h"
#include "audio/audio_renderer.h"
#include "brakes/brake.h"
#include "brakes/driver_handle.h"
#include "cab/driver_cab.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "core/translation.h"
#include "core/utilities.h"
#include "events/basic_event.h"
#include "events/event_scheduler.h"
#include "gfx/renderer.h"
#include "physics/vehicle_parameters.h"
#include "simulation/world_environment.h"
#include "track/traction.h"
#include "ui/driver_panels.h"
#include "ui/driving_cameras.h"
#include "ui/drivingaid_panel.h"
#include "ui/panel_text.h"
#include "ui/view_camera.h"
#include "vehicle/dynamic_object.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/geometric.hpp>
#include <string_view>
#include <tuple>

namespace ui
{

namespace
{

// The source text itself is the key of the lookup, so changing a caption in this code also changes
// the entry it is looked up by.
char const* translated(char const* Text)
{
    return translation_table_instance().lookup_cstr(Text, true);
}

ImVec4 colour_of(glm::vec4 const& Colour)
{
    return {Colour.r, Colour.g, Colour.b, Colour.a};
}

// A header shown only while its list has lines; true while it is expanded.
bool section_header(char const* Label, std::vector<text_line> const& Lines)
{
    // The emptiness test has to come first: the header is then never submitted for an empty list,
    // and the section disappears completely instead of showing a header with nothing below.
    return !Lines.empty() && ImGui::CollapsingHeader(translated(Label));
}

// The driving-flag names, bit 0 first.
constexpr std::array<char const*, 21> driving_flag_names{
    "StopCloser",  "StopPoint",   "Active",       "Press",         "Connect",   "Primary",     "Late",
    "StopHere",    "StartHorn",   "StartHornNow", "StartHornDone", "Oerlikons", "IncSpeed",    "TrackEnd",
    "SwitchFound", "GuardSignal", "Visibility",   "DoorOpened",    "PushPull",  "SignalFound", "StopPointFound"};

// The cab channel and mixed-brake labels of the engine section.
constexpr std::array<char const*, 10> channel_labels{
    "ch1:  ", "ch2:  ", "ch3:  ", "ch4:  ", "ch5:  ", "ch6:  ", "ch7:  ", "ch8:  ", "ch9:  ", "ch0:  "};
// Paired by index with the result of mixed_brake_values; the engine table prints them in its rows
// 13 to 20, so label 0 stands in row 13 and label 7 in row 20.
constexpr std::array<char const*, 8> mixed_brake_labels{
    "masa: ", "amax: ", "Fzad: ", "FmPN: ", "FmED: ", "FrED: ", "FzPN: ", "nPrF: "};

// One number format for the whole drive table, so that the columns line up in the monospaced font.
std::string padded(double Value)
{
    return to_string_fixed_padded(Value, 2, 9);
}

// The induction-motor constants in the order of their labels.
std::array<double, 21> controller_values(TVehicleParameters const& P)
{
    // Paired with EimParameterLabels by index alone. A value put in the wrong place shifts the
    // labels of those after it, and a value left out still compiles, because the array fills its
    // end with zeros.
    return {P.dfic, P.dfmax, P.p,    P.cfu, P.cim, P.icif, P.Uzmax, P.Uzh,  P.DU,   P.I0,  P.fcfu,
            P.F0,   P.a1,    P.Pmax, P.Fh,  P.Ph,  P.Vh0,  P.Vh1,   P.Imax, P.abed, P.edep};
}

// The induction-motor state in the order of its labels.
std::array<double, 21> motor_values(TInductionMotorValues const& V)
{
    // Paired with EimStateLabels by index in the same way; the fifth value, fp, is also printed on
    // its own below the table.
    return {V.Fkrt, V.Fmax, V.ks, V.df,  V.fp,  V.Us,   V.pole, V.Ic,   V.If,   V.M,   V.Fr,
            V.Ipoj, V.Pm,   V.Pe, V.eta, V.fkr, V.Uzsm, V.Pmax, V.Fzad, V.Imax, V.Fful};
}

// The order follows mixed_brake_labels, and both arrays must keep eight entries, because the
// engine table indexes them with the same row number less 13.
std::array<double, 8> mixed_brake_values(TEdBrakeValues const& E)
{
    return {E.Mass, E.DecelerationLimit, E.Total,           E.Pneumatic,
            E.ED,   E.ActualED,          E.PneumaticDemand, static_cast<double>(E.Capped)};
}

// A combo box over the names, bound to the chosen index (-1 none).
void choice_combo(char const* Label, std::vector<std::string_view> const& Names, int& Chosen)
{
    // An index outside the list, -1 included, gives a blank preview. The name is copied into a
    // string because a string_view need not end in a zero byte, which ImGui expects.
    std::string const shown = Chosen >= 0 && static_cast<std::size_t>(Chosen) < Names.size()
                                  ? std::string(Names[static_cast<std::size_t>(Chosen)])
                                  : "";
    // ImGui wants EndCombo only after a BeginCombo that returned true, so a closed box has to
    // leave here.
    if (!ImGui::BeginCombo(Label, shown.c_str()))
    {
        return;
    }
    for (std::size_t i = 0; i < Names.size(); ++i)
    {
        std::string const name(Names[i]);
        // The name also serves as the entry's ImGui identifier, so the names in one list should
        // differ from each other.
        if (ImGui::Selectable(name.c_str(), static_cast<int>(i) == Chosen))
        {
            // Chosen is written only on a click; an index that is out of range stays as it is
            // until the user picks an entry.
            Chosen = static_cast<int>(i);
        }
    }
    ImGui::EndCombo();
}

// The compass points of the wind and of the camera, two characters each.
constexpr char const* wind_points = "N NEE SES SWW NW";
// Starts at south and runs against the clock, because the camera's azimuth is 180 degrees less its
// yaw. A yaw of 0 is azimuth 180, the first pair "S "; a yaw of 90 degrees is azimuth 90, the
// third pair "E ".
constexpr char const* camera_points = "S SEE NEN NWW SW";

// Marks a power source whose fuse has blown; it takes precedence over the low-voltage colour.
glm::vec4 const overloaded_colour{0.643f, 0.329f, 0.329f, 1.f};
// Marks a power source that gives less than 80 % of its nominal voltage.
glm::vec4 const low_voltage_colour{0.643f, 0.518f, 0.329f, 1.f};

} // namespace

debug_panel::debug_panel(std::string const& name, bool is_open) : ui_panel(name, is_open) {}

// Sets every pointer the sections read, so that they agree on one vehicle. The panel owns none of
// them, and they hold only as long as the vehicle and the cab exist, which is why update sets them
// again each time. Physics and driver are null without a vehicle, so a physics pointer that is set
// implies a vehicle that is set too. The cab is independent: it may belong to a vehicle other than
// the described one.
void debug_panel::inspect(TDynamicObject* Vehicle, TDriverCab* PlayerTrain)
{
    m_train = PlayerTrain;
    m_train_vehicle = PlayerTrain != nullptr ? PlayerTrain->Vehicle : nullptr;
    m_vehicle = Vehicle;
    m_physics = Vehicle != nullptr ? Vehicle->Physics.get() : nullptr;
    m_driver = Vehicle != nullptr ? Vehicle->OwnDriver.get() : nullptr;
}

// The pointers are refreshed before the sections are rebuilt, since the builders read nothing but
// these pointers and the global state. A closed panel does no work and keeps its old lines and
// pointers, which render does not touch while the panel is closed.
void debug_panel::update()
{
    if (!is_open)
    {
        return;
    }
    inspect(described_vehicle(), simulation::PlayerTrain);
    text_lines.clear();
    text_lines.push_back({"Version " + Global.version_text, Global.uitextcolor});
    rebuild_sections();
}

// The lists are emptied before any builder runs. The builders only append, and several of them
// take a size of 1 to mean that nothing but their heading was written, so a line left from the
// last update would break that test. A new section needs its list in the loop as well as its
// builder call below.
void debug_panel::rebuild_sections()
{
    for (auto* list : {&vehicle_lines, &engine_lines, &ai_lines, &scantable_lines, &scenario_lines, &eventqueue_lines,
                       &powergrid_lines, &camera_lines, &renderer_lines, &uart_lines})
    {
        list->clear();
    }
    update_section_vehicle(vehicle_lines);
    update_section_engine(engine_lines);
    update_section_ai(ai_lines);
    update_section_scantable(scantable_lines);
    update_section_scenario(scenario_lines);
    update_section_eventqueue(eventqueue_lines);
    update_section_powergrid(powergrid_lines);
    update_section_camera(camera_lines);
    update_section_renderer(renderer_lines);
    update_section_uart(uart_lines);
}

// --- the vehicle ---

std::string debug_panel::brake_delay_text(int Bits)
{
    std::string text;
    // Letters are appended in the order of the bits: 10, which is 2 + 8, gives "P+Mg", and 0 gives
    // an empty text. Bits above 8 are ignored.
    for (auto const& [bit, letters] : {std::pair<int, char const*>{1, "G"}, {2, "P"}, {4, "R"}, {8, "+Mg"}})
    {
        if ((Bits & bit) != 0)
        {
            text += letters;
        }
    }
    return text;
}

// The described vehicle's own setting, passed through the static overload; empty when no vehicle
// is described.
std::string debug_panel::brake_delay_text() const
{
    return m_physics != nullptr ? brake_delay_text(m_physics->BrakeDelayFlag) : std::string{};
}

// Describes one end of the vehicle, 0 for the front and 1 for the rear. Another number, or no
// vehicle, gives an empty text, so the two arrays are never indexed out of range.
std::string debug_panel::coupler_text(int End) const
{
    if (m_physics == nullptr || End < 0 || End > 1)
    {
        return {};
    }
    auto const& coupler = m_physics->Couplers[static_cast<std::size_t>(End)];
    auto const& neighbour = m_physics->Neighbours[static_cast<std::size_t>(End)];
    // A coupler without a control type is shown as "[*]", so the bracket is present in each case.
    std::string const bracket = coupler.ControlType.empty() ? "[*]" : "[" + coupler.ControlType + "]";
    std::string const automatic = coupler.AutomaticFlag != 0 ? "[A]" : "";
    if (neighbour.vehicle != nullptr)
    {
        char text[512];
        // With an automatic coupler, flags 3 and a neighbour called "wagon" 0.42 m away this reads
        // "[*] wagon [A][3] (0.4 m)". snprintf cuts a longer text to the buffer and still ends it
        // with a zero byte.
        std::snprintf(text, sizeof(text), "%s %s %s[%d] (%.1f m)", bracket.c_str(), neighbour.vehicle->Name.c_str(),
                      automatic.c_str(), coupler.CouplingFlags, static_cast<double>(neighbour.distance));
        return text;
    }
    // With no neighbour there are no flags and no distance to show, only the coupler's own type
    // and the automatic mark.
    return bracket + " " + translated("none") + " " + automatic;
}

// Appends a few paragraphs, each one list entry that holds several rows split by line breaks.
// Without a vehicle it appends nothing, and the section's header disappears with it.
void debug_panel::update_section_vehicle(std::vector<text_line>& Output)
{
    if (m_vehicle == nullptr || m_physics == nullptr)
    {
        return;
    }
    auto const& vehicle = *m_vehicle;
    auto const& p = *m_physics;
    auto const colour = Global.uitextcolor;
    TAIDriver const* const controller = vehicle.ControllingDriver;
    // The owner is named only when the controlling driver belongs to another vehicle; for a
    // vehicle driven by its own driver the name would only repeat the first row.
    bool const owned = controller != nullptr && controller->Vehicle != &vehicle;
    bool const diesel = diesel_engine(p);

    // identity, load, damage and couplers
    std::string const owner = owned ? std::string(translated(", owned by: ")) + controller->OwnerVehicleName() : "";
    // Wheel flats up to 0.01 mm are left out, so an undamaged wheel adds nothing to the status
    // row.
    std::string const flat = p.WheelFlat > 0.01 ? format_text(" Flat: %.1f mm", p.WheelFlat) : std::string{};
    std::string const damage = p.DescribeDamage(0);
    std::string const front = coupler_text(0);
    std::string const rear = coupler_text(1);
    Output.push_back({format_text("Name: %s%s\nLoad: %.0f %s\nStatus: %s%s\nCouplers:\n front: %s\n rear:  %s",
                                  p.Name.c_str(), owner.c_str(), static_cast<double>(p.LoadAmount), p.LoadType.c_str(),
                                  damage.c_str(), flat.c_str(), front.c_str(), rear.c_str()),
                      colour});

    // devices and the power through the couplers
    std::string const radio =
        m_driver == nullptr
            ? std::string{}
            : std::string(translated(" R")) + (p.Radio ? to_string_int(m_driver->RadioChannel) : std::string("-"));
    // Only diesel vehicles get an oil pressure; for others the string stays empty and its %s below
    // prints nothing.
    std::string const oil =
        diesel ? std::string(translated(" oil pressure: ")) + to_string_fixed(static_cast<double>(p.OilPressure), 2)
               : std::string{};
    // The format below prints eighteen of these characters one by one, so the number of %c marks,
    // the indices 0 to 17 and the array that device_letters returns have to change together.
    auto const letters = device_letters(p);
    auto const& hv_front = p.Couplers[0].PowerHV;
    auto const& hv_rear = p.Couplers[1].PowerHV;
    auto const& lv_front = p.Couplers[0].Power110V;
    auto const& lv_rear = p.Couplers[1].Power110V;
    // Each half reads front voltage@current, the vehicle's own voltage in brackets, then rear
    // voltage@current; the high voltage comes before "::" and the 110 V circuit after it. A plain
    // ":" marks an end whose Local flag is set, ":=" or "=:" one where it is not, as in
    // "3000@120:=[2980]:2990@0".
    Output.push_back({format_text("Devices: %c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%s%s\nPower transfers: "
                                  "%.0f@%.0f%s[%.0f]%s%.0f@%.0f :: %.0f@%.0f%s[%.0f]%s%.0f@%.0f",
                                  letters[0], letters[1], letters[2], letters[3], letters[4], letters[5], letters[6],
                                  letters[7], letters[8], letters[9], letters[10], letters[11], letters[12],
                                  letters[13], letters[14], letters[15], letters[16], letters[17], radio.c_str(),
                                  oil.c_str(), hv_front.Voltage, hv_front.Current, hv_front.Local ? ":" : ":=",
                                  p.PantographVoltage, hv_rear.Local ? ":" : "=:", hv_rear.Voltage, hv_rear.Current,
                                  lv_front.Voltage, lv_front.Current, lv_front.Local ? ":" : ":=", p.LocalVoltage110,
                                  lv_rear.Local ? ":" : "=:", lv_rear.Voltage, lv_rear.Current),
                      colour});

    // controllers and revolutions
    Output.push_back({controllers_text(p), colour});

    // brakes and pressures
    std::string const delay = brake_delay_text();
    // The brake and the handle may be null, and their readings then print as 0 instead of being
    // read through a null pointer. The manual brake position is divided by 20, so position 10
    // shows as 0.50, and the spring brake is just 1.00 when active and 0.00 when not. The values
    // must stay in the order of the format's marks.
    std::string brakes = format_text(
        "Brakes:\n train: %.2f (mode: %d, delay: %s, load flag: %d)\n independent: %.2f (%.2f), manual: %.2f, "
        "spring: %.2f\nBrake cylinder pressures:\n train: %.2f, independent: %.2f, status: 0x%.2x\nPipe pressures:\n "
        "brake: %.2f (hat: %.2f), main: %.2f, control: %.2f\nTank pressures:\n auxiliary: %.2f, main: %.2f, control: "
        "%.2f",
        p.BrakeCtrlPosR, p.BrakeOpModeFlag, delay.c_str(), p.LoadFlag, p.LocalBrakePosA, p.LocalBrakeDemand,
        p.ManualBrakePos / 20.0, p.SpringBrake.IsActive ? 1.0 : 0.0, p.BrakePress, p.LocalBrakePress,
        p.Brake != nullptr ? p.Brake->StatusFlags() : 0, p.PipePress,
        p.Handle != nullptr ? p.Handle->ControlPressure() : 0.0, p.ScndPipePress,
        p.Handle != nullptr ? p.Handle->SecondaryPressure() : 0.0,
        p.Brake != nullptr ? p.Brake->AuxiliaryReservoirPressure() : 0.0, p.MainResPress,
        p.Brake != nullptr ? p.Brake->ControlReservoirPressure() : 0.0);
    // Joined to the brake paragraph instead of pushed on its own, so the pantograph pressure
    // stands directly below the tank pressures.
    if (collects_current(p))
    {
        brakes += pantograph_pressure_text(p);
    }
    Output.push_back({brakes, colour});

    // forces and motion
    double const direction = tractive_direction(vehicle);
    double const radius = p.TrackShape.Radius;
    // A radius beyond 15000 m to either side is written as "~0", for track that is as good as
    // straight. Below that the sign is kept, so -300 and 300 tell the two directions of a curve
    // apart.
    std::string const radius_text = std::abs(radius) > 15000.0 ? std::string("~0") : to_string_fixed(radius, 0);
    // Forces are scaled by 0.001 for display. The 0.001 added to the tractive force and to the
    // normal acceleration keeps a tiny negative value from printing with a minus sign: -0.0008
    // would show as "-0.00", but 0.0002 shows as "0.00".
    Output.push_back(
        {format_text(
             "Forces:\n tractive: %.1f, brake: %.1f, drag: %.2f%s\nAcceleration:\n tangential: %.2f, normal: %.2f "
             "(path radius: %s)\nVelocity: %.2f, distance traveled: %.2f\nPosition: [%.2f, %.2f, %.2f]",
             p.TractionForce * 0.001 * direction + 0.001, p.BrakingForce * 0.001, p.RunningResistance() * 0.001,
             p.WheelSlip ? " (!)" : "", p.Acceleration, p.LateralAcceleration + 0.001, radius_text.c_str(), p.Velocity,
             p.Odometer, vehicle.Position.x, vehicle.Position.y, vehicle.Position.z),
         colour});

    // energy
    if (collects_current(p))
    {
        // Returned energy is held as a negative number, so its sign is turned for display while
        // the balance is a plain sum: 120 drawn and -20 returned show as 120.0, 20.0 and 100.0.
        // Subtracting from 0.0 also avoids the "-0.0" that negating a zero would print.
        std::string energy = format_text("Power use:\n drawn:    %.1f kWh\n returned: %.1f kWh\n balance:  %.1f kWh",
                                         p.EnergyDrawn, 0.0 - p.EnergyReturned, p.EnergyDrawn + p.EnergyReturned);
        // Switched by the "Debug Traction" box, which is drawn in the power grid section although
        // the rows appear here.
        if (debug_traction)
        {
            for (std::size_t i = 0; i < vehicle.Pantographs.size(); ++i)
            {
                TTraction const* const wire = vehicle.Pantographs[i].wire;
                // A pantograph that touches no wire is skipped, but the others keep their own
                // index, so the numbers shown may have gaps.
                if (wire == nullptr)
                {
                    continue;
                }
                // A wire can be fed from either end, and each end without a feeder is written as
                // "none". The position printed after the names is the wire's first point.
                auto const source_name = [&](std::size_t End) -> std::string
                { return wire->feeders[End] != nullptr ? wire->feeders[End]->name() : translated("none"); };
                std::string const first = source_name(0);
                std::string const second = source_name(1);
                energy += format_text("\n pantograph %d: drawing from: [%s, %s] through: [%.2f, %.2f, %.2f]",
                                      static_cast<int>(i), first.c_str(), second.c_str(), wire->point_1.x,
                                      wire->point_1.y, wire->point_1.z);
            }
        }
        Output.push_back({energy, colour});
    }
}

// --- the traction drive ---

void debug_panel::update_section_engine(std::vector<text_line>& Output)
{
    // Only the induction motor and the diesel engine have something to show here; for other kinds
    // of engine the list stays empty and the header is hidden.
    if (m_vehicle == nullptr || m_physics == nullptr)
    {
        return;
    }
    auto const& p = *m_physics;
    auto const colour = Global.uitextcolor;
    if (p.EngineType == enginekind_induction_motor)
    {
        Output.push_back({"      eimc:            eimv:            press:", colour});
        auto const controller = controller_values(p);
        auto const motor = motor_values(p.eimv);
        auto const mixed = mixed_brake_values(m_vehicle->EdBrakeValues);
        // The channel readings come from the player's cab, so they are printed only when that cab
        // belongs to the described vehicle; otherwise they would appear beside another vehicle's
        // motor values.
        bool const own_cab = m_train != nullptr && m_train_vehicle == m_vehicle;
        // The third column changes with the row: 0 to 9 hold the cab channels, 10 and 11 are
        // blank, 12 holds the caption "med:" and 13 to 20 the eight mixed-brake values. The bound
        // of 21 is the size of both value arrays.
        for (std::size_t i = 0; i < 21; ++i)
        {
            std::string line = std::string(EimParameterLabels[i]) + padded(controller[i]) + " | " +
                               std::string(EimStateLabels[i]) + padded(motor[i]);
            if (i <= 9)
            {
                if (own_cab)
                {
                    line += std::string(" | ") + channel_labels[i] + padded(m_train->InductionRows[0][i]);
                }
            }
            else if (i == 12)
            {
                line += "        med:";
            }
            else if (i >= 13)
            {
                line += std::string(" | ") + mixed_brake_labels[i - 13] + padded(mixed[i - 13]);
            }
            Output.push_back({line, colour});
        }
        // The same fp as in the table's fifth row, set apart for quick reading.
        Output.push_back({"Inverter:\n frequency: " + to_string_fixed(p.eimv.fp, 2), colour});
    }
    else if (p.EngineType == enginekind_diesel)
    {
        // Joins a heading and its label and value pairs into one text with a row for each pair, so
        // that a whole block becomes a single list entry.
        auto const rows = [](char const* Head, std::initializer_list<std::pair<char const*, double>> Values)
        {
            std::string text = Head;
            for (auto const& [label, value] : Values)
            {
                text += std::string("\n") + label + padded(value);
            }
            return text;
        };
        // Fuel used per 100 units of distance: 30 used over 200 gives 15.00. Up to a distance of
        // 0.5 it is held at 0, because dividing by almost nothing would give a huge and
        // meaningless figure, or fail to give a number at 0.
        double const mean = p.Odometer > 0.5 ? p.FuelUsed * 100.0 / p.Odometer : 0.0;
        // The engine speed is held in revolutions per second, so it is multiplied by 60 here: 25
        // shows as 1500.
        Output.push_back({rows("param       value", {{"  rpm: ", p.EngineSpeed * 60.0},
                                                     {"efill: ", p.EngineFill},
                                                     {"etorq: ", p.EngineTorque},
                                                     {"power: ", p.DieselUsefulPower},
                                                     {"f_act: ", p.FuelRate},
                                                     {"f_tot: ", p.FuelUsed},
                                                     {"fmean: ", mean},
                                                     {"creal: ", p.ClutchEngagement},
                                                     {"cdesi: ", p.ClutchDemand},
                                                     {"cdelt: ", p.ClutchSlip},
                                                     {"gears: ", p.ShiftRequest}}),
                          colour});
        // Added for every diesel engine, whatever its transmission. The engine speed is not scaled
        // here, so 25 stands in this block beside 1500 in the one above.
        Output.push_back({rows("hydro      value", {{"hTCnI: ", p.EngineSpeed},
                                                    {"hTCnO: ", p.ShaftSpeed},
                                                    {"hTCTM: ", p.ConverterRatio},
                                                    {"hTCTI: ", p.ConverterTorqueIn},
                                                    {"hTCTO: ", p.ConverterTorqueOut},
                                                    {"hTCfl: ", p.ConverterFill},
                                                    {"hRtFl: ", p.RetarderFill},
                                                    {" hRtn: ", p.RetarderSpeed},
                                                    {"hRtTq: ", p.RetarderBrakingTorque}}),
                          colour});
    }
}

// --- the AI driver ---

void debug_panel::update_section_ai(std::vector<text_line>& Output)
{
    // A vehicle without a driver of its own has no AI section, even when a driver in another
    // vehicle controls it.
    if (m_physics == nullptr || m_driver == nullptr)
    {
        return;
    }
    auto const& d = *m_driver;
    auto const& p = *m_physics;
    auto const colour = Global.uitextcolor;

    std::string order = "Current order: [" + to_string_int(d.OrderPos) + "] " + TAIDriver::OrderName(d.CurrentOrder());
    // The timer runs below zero while the train has to wait, so only a negative value is shown,
    // without its sign: -12.5 reads "stop time: 12.5".
    if (d.WaitTimer < 0.0)
    {
        order += "\n stop time: " + to_string_fixed(std::abs(d.WaitTimer), 1);
    }
    Output.push_back({order, colour});

    // The signal is named only while the next speed is exactly 0, that is, when the train is to
    // stop there. The order of the tests matters: the index is checked against both ends of the
    // table before the entry is read, and the event is checked before its name is taken.
    if (d.VelocityNext == 0.0 && d.SemNextIndex >= 0 &&
        static_cast<std::size_t>(d.SemNextIndex) < d.SpeedTable.size() &&
        d.SpeedTable[static_cast<std::size_t>(d.SemNextIndex)].event != nullptr)
    {
        Output.push_back(
            {"Current signal: " +
                 ascii_transliterate(d.SpeedTable[static_cast<std::size_t>(d.SemNextIndex)].event->name(), false),
             colour});
    }

    std::string distances = "Distances:\n proximity: " + to_string_fixed(d.ActualProximityDist, 0) +
                            ", braking: " + to_string_fixed(d.BrakingDistance, 0);
    if (d.LimitEndDistance > 0.0)
    {
        distances += ", last limit: " +
                     (d.LimitEndDistance >= 10000.0 ? std::string("???") : to_string_fixed(d.LimitEndDistance, 0));
    }
    if (d.SwitchEndDistance > 0.0)
    {
        distances += ", switches: " + to_string_fixed(d.SwitchEndDistance, 0);
    }
    // Obstacles at 5000 or farther are not mentioned. One that is not a vehicle has no name, and
    // its brackets stay empty.
    if (d.ObstacleDistance < 5000.f)
    {
        distances += "\n obstacle: " + to_string_fixed(static_cast<double>(d.ObstacleDistance), 0) + " (" +
                     (d.ObstacleVehicle != nullptr ? d.ObstacleVehicle->Name : std::string{}) + ")";
    }
    Output.push_back({distances, colour});

    std::string velocity = "Velocity:\n desired: " + to_string_fixed(d.VelDesired, 0) +
                           ", next: " + to_string_fixed(d.VelocityNext, 0) +
                           "\n current: " + to_string_fixed(p.Speed + 0.001, 2);
    std::string restrictions;
    // A negative value means that this source sets no limit, while 0 is a real one and is listed.
    // With a signal at 40, a road limit of 60 and the others at -1 the text becomes "40 (signal),
    // 60 (road)".
    for (auto const& [value, name] : {std::pair<double, char const*>{d.VelSignalLast, "signal"},
                                      {d.VelocityLimitValue, "limit"},
                                      {d.VelRoadLimit, "road"},
                                      {d.VelSectionLimit, "restricted"},
                                      {p.TrackData.SpeedLimit, "track"}})
    {
        if (value >= 0.0)
        {
            restrictions += (restrictions.empty() ? "" : ", ") + to_string_fixed(value, 0) + " (" + name + ")";
        }
    }
    if (!restrictions.empty())
    {
        velocity += "\n restrictions: " + restrictions;
    }
    Output.push_back({velocity, colour});

    // the slope: the pull of gravity along the vehicle, positive downhill
    double const slope = 9.81 * p.TrackShape.Gradient;
    char const* const slope_sign = slope_mark(slope);
    // The driver may control a vehicle other than the one he sits in, and the engine fill belongs
    // to the controlled one; without it the described vehicle's own parameters are used.
    TVehicleParameters const* const own = d.ControlledPhysics != nullptr ? d.ControlledPhysics : &p;
    // The corrected value is the desired acceleration times the driver's correction factor: 0.50
    // with a factor of 1.2 shows as 0.60.
    Output.push_back({"Acceleration:\n desired: " + to_string_fixed(d.AccDesired, 2) +
                          ", corrected: " + to_string_fixed(d.AccDesired * d.AccelerationCorrection(), 2) +
                          "\n current: " + to_string_fixed(d.AccelerationReference + 0.001, 2) +
                          ", slope: " + to_string_fixed(slope + 0.001, 2) + " (" + slope_sign + ")" +
                          "\n desired diesel percentage: " + to_string_int(d.ControllerDemand) + "/" +
                          to_string_int(d.ControllerTarget) + "/" + to_string_fixed(own->EngineFill * 100.4, 0),
                      colour});

    Output.push_back({"Brakes:\n highest pressure: " + to_string_fixed(d.MaxBrakePressure, 2) +
                          (d.BrakesReleased ? " (all brakes released)" : "") +
                          "\n activation threshold: " + to_string_fixed(d.CurrentBrakeBase, 2) + ", delays: " +
                          to_string_fixed(d.BrakeChangeDelay, 2) + " + " + to_string_fixed(d.BrakeHandleOffTime, 2) +
                          "\n virtual brake position: " + to_string_fixed(d.BrakeLevel, 2) + "\n test stage: " +
                          to_string_int(d.BrakeTestState) + ", applied at: " + to_string_fixed(d.BrakeTestTime, 0) +
                          ", release at: " + to_string_fixed(d.BrakeTestReleaseTime, 0) +
                          ", done at: " + to_string_fixed(d.BrakeTestEndSpeed, 0),
                      colour});

    std::string flags = "Driving flags:";
    // The position of a name is its bit number, so 5, which is 1 + 4, lists "StopCloser" and
    // "Active". Bits from 21 up have no name and are not shown.
    for (std::size_t bit = 0; bit < driving_flag_names.size(); ++bit)
    {
        if ((d.DriveFlags & (1 << bit)) != 0)
        {
            flags += std::string("\n ") + driving_flag_names[bit];
        }
    }
    Output.push_back({flags, colour});
}

// Draws the slope as seen when travelling forward: a backslash for downhill, a slash for uphill
// and a dash within 0.01 of level. A gradient of 0.005 gives 9.81 * 0.005 = 0.049, a backslash; a
// gradient of 0.001 gives 0.0098, still a dash.
char const* debug_panel::slope_mark(double Slope)
{
    return Slope > 0.01 ? "\\" : Slope < -0.01 ? "/" : "-";
}

void debug_panel::update_section_scantable(std::vector<text_line>& Output)
{
    if (m_driver == nullptr)
    {
        return;
    }
    auto const colour = Global.uitextcolor;
    Output.push_back({"Flags:       Dist:    Vel:  Name:", colour});
    std::size_t const entries = m_driver->SpeedTable.size();
    // The last entry of the table is left out and at most 30 are shown: 5 entries give 4 rows, 50
    // give 30. The test for an empty table is needed because the size is unsigned, and 0 - 1 would
    // wrap round to a huge number.
    std::size_t const shown = std::min<std::size_t>(entries > 0 ? entries - 1 : 0, 30);
    for (std::size_t i = 0; i < shown; ++i)
    {
        std::string const text = m_driver->SpeedTableEntryText(i);
        // The first entry without a text ends the list, even if later ones would have one.
        if (text.empty())
        {
            break;
        }
        Output.push_back({ascii_transliterate(text, false), colour});
    }
    // Only the column heading was written, so it is replaced by the message. The list keeps one
    // line, and the section's header stays visible.
    if (Output.size() == 1)
    {
        Output.front().data = "(no points of interest)";
    }
}

// --- the sections of the scenario, the world and the program: built by their own builders once they exist ---

// --- the scenario, the power grid, the camera, the renderer and the serial link ---

std::string debug_panel::compass_point(char const* Points, double Angle)
{
    constexpr double pi = 3.14159265358979323846;
    // Eight sectors of 45 degrees, each centred on its point; adding half a sector first makes 350
    // degrees count as north. Adding 8 before the remainder brings negative angles into range: -90
    // degrees gives -1.5, then 6.5, then sector 6, which is "W " in the wind's list. This serves
    // angles down to one full turn below zero.
    double const k = std::floor(std::fmod((Angle + pi / 8.0) / (pi / 4.0) + 8.0, 8.0));
    // an angle that is not a number gives no point
    if (!(k >= 0.0 && k < 8.0))
    {
        // A comparison with a NaN is false, so the test has to be written as a negated range to
        // catch it; converting such a value to an index would be undefined.
        return {};
    }
    // Takes the pair of characters for the sector, so Points must hold at least 16 characters. The
    // one-letter points carry a space, which keeps the width constant.
    return std::string(Points + 2 * static_cast<std::size_t>(k), 2);
}

void debug_panel::update_section_scenario(std::vector<text_line>& Output)
{
    auto const colour = Global.uitextcolor;
    Output.push_back({"vehicles: " + to_string_fixed(stopwatches::sim_dynamics.average(), 2) + " msec" +
                          " update total: " + to_string_fixed(stopwatches::sim_total.average(), 2) + " msec",
                      colour});
    // Held in degrees and printed that way; compass_point works in radians, hence the factor of pi
    // / 180 below. 90 degrees becomes 1.571 and gives "E ".
    double const azimuth = simulation::Environment.wind_direction;
    Output.push_back({"Light level: " + to_string_fixed(Global.daylight_level, 3) +
                          (Global.daylight_override ? "(*)" : "") + to_string_fixed(Global.light_elevation, 2) +
                          "\nWind: azimuth " + to_string_fixed(azimuth, 0) + " " +
                          compass_point(wind_points, azimuth * 0.017453292) + ", " +
                          to_string_fixed(glm::length(simulation::Environment.wind_vector), 1) + " m/s" +
                          "\nAir temperature: " + to_string_fixed(Global.scenario_weather_temperature, 1) + " deg C",
                      colour});
}

// Sets the delay flush right in six characters: 5 gives "   5.0" and 123.4 gives " 123.4". The
// three spaces in front make sure that there are at least six characters to cut from, since the
// shortest number, such as "0.0", has three. The width suffices up to 9999.9, and an event already
// due shows 0.0 instead of a negative delay.
std::string debug_panel::delay_text(double Delay)
{
    std::string const text = "   " + to_string_fixed(std::max(Delay, 0.0), 1);
    return text.substr(text.size() - 6);
}

void debug_panel::update_section_eventqueue(std::vector<text_line>& Output)
{
    auto const colour = Global.uitextcolor;
    double const now = timer_sim_total();
    // The length is bounded by the buffer, so reading stops at its end even if no zero byte is
    // found there.
    std::string const search(eventqueue_search, strnlen(eventqueue_search, sizeof(eventqueue_search)));
    Output.push_back({"Delay:   Event:", colour});
    auto const queued = simulation::Events.queued_events();
    for (basic_event const* event : queued)
    {
        // The heading counts as a line, so 29 events at most are listed. Only events that pass the
        // filters add to the count, which means a search still reaches matches far back in the
        // queue.
        if (Output.size() >= 30)
        {
            break;
        }
        // With the box for this vehicle only ticked and no vehicle described, the comparison is
        // with null, and just the events without an activator remain.
        if (event->passive() || event->ignored() || (eventqueue_this_vehicle_only && event->activator() != m_vehicle))
        {
            continue;
        }
        std::string text = event->name();
        if (event->activator() != nullptr)
        {
            text += " (by: " + event->activator()->Name + ")";
        }
        // The activator's name is already part of the text here, so a search finds events by the
        // vehicle that set them off as well; the joint event mark is added later and cannot be
        // searched for.
        if (!search.empty() && !contains(text, search))
        {
            continue;
        }
        Output.push_back({delay_text(event->launch_time() - now) + "   " + text +
                              (event->sibling() != nullptr ? " (joint event)" : ""),
                          colour});
    }
    // The two messages tell an idle queue from one whose events were all filtered out.
    if (Output.size() == 1)
    {
        Output.front().data = queued.empty() ? "(no queued events)" : "(no matching events)";
    }
}

void debug_panel::update_section_powergrid(std::vector<text_line>& Output)
{
    Output.push_back({"Name:               Output: Current: Timeout:", Global.uitextcolor});
    for (auto const& source : simulation::Powergrid)
    {
        // Sections share the list with the real sources but are not power stations, so they are
        // skipped, as are empty slots.
        if (source == nullptr || source->is_section)
        {
            continue;
        }
        std::string name = source->name().empty() ? std::string("(unnamed)") : source->name();
        // Brings the name to exactly 20 characters, padding a short one and cutting a long one, so
        // that the numbers stay below their headings.
        name.resize(20, ' ');
        std::string line = name + " " + to_string_fixed_padded(source->output_voltage, 0, 5) + " " +
                           to_string_fixed_padded(source->current, 1, 8) + " " +
                           to_string_fixed_padded(source->fuse_timer, 1, 8);
        if (source->trip_count != 0)
        {
            line += " (x" + to_string_int(source->trip_count) + ")";
        }
        // The blown fuse is tested first, because such a source may well be short of voltage too.
        // With a nominal 3000 V the second colour starts below 2400 V.
        glm::vec4 const colour = source->FuseBlown()                                      ? overloaded_colour
                                 : source->output_voltage < 0.8 * source->nominal_voltage ? low_voltage_colour
                                                                                          : Global.uitextcolor;
        Output.push_back({line, colour});
    }
    if (Output.size() == 1)
    {
        Output.front().data = "(no power stations)";
    }
}

void debug_panel::update_section_camera(std::vector<text_line>& Output)
{
    TViewCamera const& camera = published_cameras().main;
    auto const colour = Global.uitextcolor;
    Output.push_back({"Position: [" + to_string_fixed(camera.position.x, 2) + ", " +
                          to_string_fixed(camera.position.y, 2) + ", " + to_string_fixed(camera.position.z, 2) + "]",
                      colour});
    // The yaw is in radians and grows against the compass, so it is converted to degrees and taken
    // from 180; the letters come from the raw yaw, as camera_points already allows for that.
    Output.push_back({"Azimuth: " + to_string_fixed(180.0 - camera.yaw * 57.29577951308232, 0) + " " +
                          compass_point(camera_points, camera.yaw),
                      colour});
}

void debug_panel::update_section_renderer(std::vector<text_line>& Output)
{
    auto const colour = Global.uitextcolor;
    // There may be no renderer; the section is still built then, with a frame rate of 0.
    float const framerate = current_renderer ? current_renderer->framerate() : 0.f;
    // Zooming in narrows the view, so the angle in use is the set one divided by the zoom: 45 at a
    // zoom of 2 shows 22.5.
    Output.push_back({"FoV: " + to_string_fixed(Global.fieldofview / Global.zoom_factor, 1) +
                          ", Draw range: " + to_string_fixed(Global.heightbase * Global.basedrawrange, 0) + "m" +
                          ", FPS: " + to_string_fixed(std::round(framerate), 0) + (Global.vsync ? " (vsync on)" : "") +
                          (Global.slowmotion_level != 0 ? " (slowmotion " + to_string_int(Global.slowmotion_level) + ")"
                                                        : std::string{}),
                      colour});
    // The renderer's name decides first; the simple flag matters only when the name is not
    // "default".
    std::string const mode = Global.gfxrenderer == "default" ? "Shaders"
                             : Global.renderer_simple        ? "Legacy Simple"
                                                             : "Legacy";
    Output.push_back({"Rendering mode: " + mode + (Global.usevbo ? ", VBO" : ", Display Lists") + " " +
                          (Global.last_gl_error.empty() ? std::string{} : "Last openGL error: " + Global.last_gl_error),
                      colour});
    // Stands in for the two texts below when there is no renderer, so the section keeps the same
    // number of lines.
    static std::string const none;
    Output.push_back({current_renderer ? current_renderer->frame_timing_text() : none, colour});
    Output.push_back({current_renderer ? current_renderer->frame_stats_text() : none, colour});
    Output.push_back({"CPU:", colour});
    Output.push_back({"Running threads: " + to_string_int(static_cast<int>(Global.threads.size()) + 1), colour});
}

void debug_panel::update_section_uart(std::vector<text_line>& Output)
{
    // without the serial link switched on in the settings there is nothing to show, and the section hides
    if (!Global.uart.enable)
    {
        return;
    }
    auto const colour = Global.uitextcolor;
    auto const& status = uart_status;
    Output.push_back({"Port: " + status.port_name, colour});
    Output.push_back({"Baud: " + std::to_string(status.baud), colour});
    // Whether the link is synchronised is told only while it is connected.
    Output.push_back({status.connected ? std::string("CONNECTED, ") + (status.synchronised ? "SYNCED" : "NOT SYNCED")
                                       : std::string("* NOT CONNECTED *"),
                      colour});
    Output.push_back({"Packets sent: " + std::to_string(status.packets_sent) +
                          " Packets received: " + std::to_string(status.packets_received),
                      colour});
}

// --- the controls ---

float debug_panel::log_slider_position(float Value, float Low)
{
    // Sliders for wide ranges work on the natural logarithm, which gives short distances as much
    // travel as long ones: 1000 becomes 6.91 on a scale from 2.30 (10) to 10.82 (50000). Callers
    // turn the position back with exp. Zero and negative values have no logarithm and go to the
    // low end.
    return Value > 0.f ? std::log(Value) : std::log(Low);
}

int debug_panel::time_acceleration_position(double Timespeed)
{
    // Only the exact speeds 5, 20 and 60 have a position of their own; another speed puts the
    // slider at 1 without changing the speed itself.
    return Timespeed == 60.0 ? 4 : Timespeed == 20.0 ? 3 : Timespeed == 5.0 ? 2 : 1;
}

double debug_panel::time_acceleration(int Position)
{
    // The inverse of time_acceleration_position for 1 to 4. Positions outside that range, which
    // can be typed into an ImGui slider, end at the nearest speed.
    return Position >= 4 ? 60.0 : Position == 3 ? 20.0 : Position == 2 ? 5.0 : 1.0;
}

float debug_panel::snap_shadow_angle(float Value)
{
    // Rounds to the nearest step of 0.05: -0.43 is -8.6 steps, which becomes -9 and so -0.45.
    return std::round(Value / 0.05f) * 0.05f;
}

std::string debug_panel::two_digits(int Value)
{
    // Adding 100 forces a leading zero, and the first digit is then dropped: 7 becomes 107 and
    // "07". This holds for 0 to 99, enough for hours and minutes.
    return to_string_int(Value + 100).substr(1);
}

void debug_panel::render_section_scenario()
{
    if (scenario_lines.empty() || !ImGui::CollapsingHeader(translated("Scenario")))
    {
        return;
    }
    render_lines(scenario_lines);
    // In a network session the section shows its lines only; the controls below, which would alter
    // the shared world, are not offered.
    if (Application.has_network_session())
    {
        return;
    }
    glm::vec3 const nowhere(0.f);
    // The slider moves a logarithmic copy. In its label ImGui takes only the part from "###" on as
    // the identifier, so the value in front may change during a drag without the slider losing
    // hold. The last argument is the slider's format string, used here as a caption inside the
    // bar, so the translated text must not contain a percent sign.
    float fog = log_slider_position(Global.fog_end, 10.f);
    if (ImGui::SliderFloat((to_string_fixed_padded(Global.fog_end, 0, 5) + " m###fogend").c_str(), &fog, std::log(10.f),
                           std::log(50000.f), translated("Fog distance")))
    {
        // The command carries both fog and cloud cover, so the cover is sent along unchanged. The
        // clamp catches rounding in exp as well as values typed in beyond the ends of the slider.
        post_command(command_named("setweather"), std::clamp(std::exp(fog), 10.f, 50000.f), Global.overcast,
                     command_press, 0, nowhere);
    }
    float temperature = Global.scenario_weather_temperature;
    if (ImGui::SliderFloat((to_string_fixed(temperature, 1) + " deg C###Airtemperature").c_str(), &temperature, -35.f,
                           40.f, translated("Air Temperature")))
    {
        post_command(command_named("settemperature"), std::clamp(temperature, -35.f, 40.f), Global.overcast,
                     command_press, 0, nowhere);
    }
    // the weather and the date change with the commands, which the simulation runs; the sliders move copies
    float overcast = Global.overcast;
    if (ImGui::SliderFloat((to_string_fixed_padded(overcast, 2, 5) + " (" + Global.weather + ")###overcast").c_str(),
                           &overcast, 0.f, 2.f, translated("Cloud cover")))
    {
        // The counterpart of the fog command: here the fog distance is sent along as it stands.
        post_command(command_named("setweather"), Global.fog_end, std::clamp(overcast, 0.f, 2.f), command_press, 0,
                     nowhere);
    }
    auto const& clock = scenario_clock_instance();
    float day = Global.movelight;
    if (ImGui::SliderFloat((to_string_fixed_padded(day, 0, 5) + " (" + Global.season + ")###movelight").c_str(), &day,
                           0.f, 364.f, translated("Day of year")))
    {
        // The command takes the day together with the time of day in minutes, so the current time
        // is sent back with it: 14:30 is 14 * 60 + 30 = 870.
        post_command(command_named("setdatetime"), std::clamp(day, 0.f, 365.f), clock.hour * 60.0 + clock.minute,
                     command_press, 0, nowhere);
    }
    ImGui::Checkbox(translated("Update Item Materials"), &Global.update_item_materials);
    // What follows affects the running simulation or the frame rate heavily and is offered in
    // debug mode only.
    if (!debugmode)
    {
        return;
    }
    // The box works on a copy, since the environment flips the flag itself; giving ImGui the flag
    // directly would flip it twice and leave it unchanged.
    bool daylight = Global.daylight_override;
    if (ImGui::Checkbox(translated("Force Daylight"), &daylight))
    {
        simulation::Environment.toggle_daylight_override();
    }
    ImGui::PushStyleColor(ImGuiCol_Text, colour_of(Global.uitextcolor));
    ImGui::TextUnformatted(translated("CAUTION: time change will affect simulation state"));
    ImGui::PopStyleColor();
    int minutes = clock.hour * 60 + clock.minute;
    if (ImGui::SliderInt((two_digits(clock.hour) + ":" + two_digits(clock.minute) + " (" + Global.daylight_keyword +
                          ")###simulationtime")
                             .c_str(),
                         &minutes, 0, 1439, translated("Time of day")))
    {
        // The mirror image of the day slider: the day stays and the minutes change, with 1439
        // standing for 23:59.
        post_command(command_named("setdatetime"), Global.movelight, std::clamp(minutes, 0, 1439), command_press, 0,
                     nowhere);
    }
    int acceleration = time_acceleration_position(Global.timespeed);
    if (ImGui::SliderInt(("x " + to_string_fixed(Global.timespeed, 0) + "###timeacceleration").c_str(), &acceleration,
                         1, 4, translated("Time acceleration")))
    {
        // Written directly, not through a command, and only on a change, so a speed that has no
        // slider position is kept until the slider is moved.
        Global.timespeed = time_acceleration(acceleration);
    }
    ImGui::TextUnformatted(translated("CAUTION: drawing range change can affect FPS badly"));
    float range = log_slider_position(Global.basedrawrange, 100.f);
    if (ImGui::SliderFloat((to_string_fixed_padded(Global.basedrawrange, 0, 5) + " m###drawrange").c_str(), &range,
                           std::log(100.f), std::log(50000.f), translated("Base drawing range")))
    {
        // The same logarithmic scale as the fog slider, with 100 as its low end; the clamp keeps
        // the result between 100 and 50000.
        Global.basedrawrange = std::clamp(std::exp(range), 100.f, 50000.f);
    }
}

void debug_panel::render_section_settings()
{
    if (!ImGui::CollapsingHeader(translated("Settings")))
    {
        return;
    }
    ImGui::PushStyleColor(ImGuiCol_Text, colour_of(Global.uitextcolor));
    ImGui::TextUnformatted(translated("Graphics"));
    ImGui::PopStyleColor();
    // This slider and the next write straight into the settings, so a change holds at once without
    // a command.
    ImGui::SliderInt((to_string_int(Global.gfx_reflections_fidelity) + "###reflectionfidelity").c_str(),
                     &Global.gfx_reflections_fidelity, 0, 2, translated("Reflection fidelity"));
    ImGui::SliderInt((to_string_int(Global.gfx_shadow_rank_cutoff) + "###shadowrankcutoff").c_str(),
                     &Global.gfx_shadow_rank_cutoff, 1, 3, translated("Shadow ranks"));
    // The setting is negative, from -1 to -0.2, but the label shows it without its sign. It is
    // snapped to steps of 0.05 only after a change, so a value loaded from elsewhere is left as it
    // is.
    if (ImGui::SliderFloat((to_string_fixed(std::abs(Global.gfx_shadow_angle_min), 2) + "###shadowanglecutoff").c_str(),
                           &Global.gfx_shadow_angle_min, -1.f, -0.2f, translated("Shadow angle cutoff")))
    {
        Global.gfx_shadow_angle_min = snap_shadow_angle(Global.gfx_shadow_angle_min);
    }
    if (debugmode)
    {
        ImGui::SliderFloat((to_string_fixed_padded(Global.sky_saturation, 2, 5) + "###skysaturation").c_str(),
                           &Global.sky_saturation, 0.f, 3.f, translated("Sky saturation"));
        ImGui::SliderFloat((to_string_fixed_padded(Global.zenith_tint, 2, 5) + "###skyhue").c_str(),
                           &Global.zenith_tint, 0.f, 1.f, translated("Sky hue correction"));
    }
    ImGui::PushStyleColor(ImGuiCol_Text, colour_of(Global.uitextcolor));
    ImGui::TextUnformatted(translated("Sound"));
    ImGui::PopStyleColor();
    // The fraction is cut off, not rounded: 0.756 shows as 75%.
    auto const percent = [](float Value) { return to_string_int(static_cast<int>(Value * 100.f)) + "%"; };
    ImGui::SliderFloat((percent(Global.sound_volume) + "###volumemain").c_str(), &Global.sound_volume, 0.f, 2.f,
                       translated("Main audio volume"));
    // The loop holds pointers to the settings, so the sliders change them in place. These three
    // volumes end at 100 %, while the main volume above goes up to 200 %.
    for (auto const& [volume, id, caption] :
         {std::tuple<float*, char const*, char const*>{&Global.sound_volume_vehicle, "###volumevehicle",
                                                       "Vehicle sounds"},
          {&Global.sound_volume_positional, "###volumepositional", "Positional sounds"},
          {&Global.sound_volume_ambient, "###volumeambient", "Ambient sounds"}})
    {
        if (ImGui::SliderFloat((percent(*volume) + id).c_str(), volume, 0.f, 1.f, translated(caption)))
        {
            // Raised only when a slider has moved, not in each frame.
            audio::volume_changed = true;
        }
    }
    // The radio belongs to the player's cab, which need not be in the described vehicle, so
    // without a cab there is no slider. The volume is changed by a command, and the slider moves a
    // copy.
    if (m_train != nullptr)
    {
        float radio = m_train->RadioVolume;
        if (ImGui::SliderFloat((percent(radio) + "###volumeradio").c_str(), &radio, 0.f, 1.f,
                               translated("Vehicle radio volume")))
        {
            post_command(command_named("radiovolumeset"), radio, 0.0, command_press, 0, glm::vec3(0.f));
        }
    }
}

// --- drawing ---

void debug_panel::render_lines(std::vector<text_line> const& Lines)
{
    // Each colour is pushed and popped around its own line, so it cannot leak into the controls
    // drawn next. The text is drawn unformatted, which prints a percent sign in a name as it is.
    for (auto const& line : Lines)
    {
        ImGui::PushStyleColor(ImGuiCol_Text, colour_of(line.color));
        ImGui::TextUnformatted(line.data.c_str());
        ImGui::PopStyleColor();
    }
}

void debug_panel::lines_section(char const* Label, std::vector<text_line> const& Lines)
{
    if (section_header(Label, Lines))
    {
        render_lines(Lines);
    }
}

// Draws what the last update built and handles the controls in the same pass. A control that
// affects the lines, such as the event search, therefore shows its result only after the next
// update.
void debug_panel::render()
{
    if (!is_open)
    {
        return;
    }
    // The columns are padded with spaces and line up only in a font of fixed width; without one
    // the current font is used. The same test stands at the end, because each push needs its pop.
    if (ui_layer::font_mono != nullptr)
    {
        ImGui::PushFont(ui_layer::font_mono);
    }
    if (begin_panel_window(*this))
    {
        for (auto const& line : text_lines)
        {
            ImGui::PushStyleColor(ImGuiCol_Text, colour_of(line.color));
            ImGui::TextUnformatted(line.data.c_str());
            ImGui::PopStyleColor();
        }
        ImGui::Separator();

        if (section_header("Vehicle", vehicle_lines))
        {
            render_lines(vehicle_lines);
            // Offered for a damaged vehicle in debug mode. Testing the physics is enough to use
            // the vehicle's name below, because inspect sets the physics only from a vehicle.
            if (debugmode && m_physics != nullptr && m_physics->DamageFlags != 0 &&
                ImGui::Button(translated("Stop and repair consist")))
            {
                post_command(command_named("resetconsist"), 0.0, 0.0, command_press, 0, glm::vec3(0.f),
                             m_vehicle->Name);
            }
        }
        lines_section("Vehicle Engine", engine_lines);
        lines_section("Vehicle AI", ai_lines);
        lines_section("Vehicle Scan Table", scantable_lines);
        render_section_scenario();
        // Uses the plain header, not section_header, so the search field stays within reach
        // whatever the list holds.
        if (ImGui::CollapsingHeader(translated("Scenario Event Queue")))
        {
            ImGui::PushItemWidth(-1.f);
            // the library refuses an empty identifier: the label is hidden
            ImGui::InputTextWithHint("##search", translated("Search event queue"), eventqueue_search,
                                     sizeof(eventqueue_search));
            ImGui::PopItemWidth();
            render_lines(eventqueue_lines);
            ImGui::Checkbox(translated("By This Vehicle Only"), &eventqueue_this_vehicle_only);
        }
        if (section_header("Power Grid", powergrid_lines))
        {
            render_lines(powergrid_lines);
            // Adds the feeding sources of each pantograph to the power use in the vehicle section,
            // not to this one.
            ImGui::Checkbox(translated("Debug Traction"), &debug_traction);
        }
        lines_section("Camera", camera_lines);
        lines_section("Gfx Renderer / Statistics", renderer_lines);
        render_section_settings();
        if (ImGui::CollapsingHeader(translated("Developer tools")))
        {
            ImGui::PushStyleColor(ImGuiCol_Text, colour_of(Global.uitextcolor));
            ImGui::TextUnformatted(translated(
                "Warning! These tools are only for developers.\nDo not use them if you are NOT sure what they do!"));
            ImGui::PopStyleColor();
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.f, 0.f, 0.f, 1.f));
            ImGui::TextUnformatted(translated("These settings may crash your simulator!"));
            ImGui::PopStyleColor();
            // The button comes first in the condition so that it is drawn even without a vehicle;
            // a click then does nothing.
            if (ImGui::Button(translated("Reload current vehicle .fiz")) && m_physics != nullptr)
            {
                m_physics->ReloadFiz();
            }
        }
        // The list is filled only while the serial link is switched on in the settings, so these
        // controls disappear together with the status lines.
        if (section_header("UART", uart_lines))
        {
            render_lines(uart_lines);
            auto& status = uart_status;
            // The views point into the strings of the status and are built anew in each frame, so
            // they must not be kept beyond it.
            std::vector<std::string_view> const ports(status.port_names.begin(), status.port_names.end());
            choice_combo(translated("Port"), ports, status.selected_port);
            choice_combo(translated("Baud"),
                         std::vector<std::string_view>(uart_baud_rates.begin(), uart_baud_rates.end()),
                         status.selected_baud);
            ImGui::Checkbox(translated("Enabled"), &status.enabled);
        }

        ImGui::Separator();
        // The click changes only this copy, so the box follows the real flag again in the next
        // frame and stays ticked only once the command has run.
        bool shown = debugmode;
        if (ImGui::Checkbox(translated("Debug Mode"), &shown))
        {
            // the simulation toggles the flag when it runs the command
            post_command(command_named("debugtoggle"), 0.0, 0.0, command_release, 0, glm::vec3(0.f));
        }
    }
    // ImGui requires End after each Begin, even when the window is collapsed and its contents are
    // skipped, so this stands outside the condition.
    ImGui::End();
    if (ui_layer::font_mono != nullptr)
    {
        ImGui::PopFont();
    }
}

} // namespace ui
