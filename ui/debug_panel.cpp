#include "ui/debug_panel.h"

#include "ai/driver.h"
#include "application/command.h"
#include "application/command_queue.h"
#include "application/uart_link.h"
#include "brakes/brake.h"
#include "brakes/driver_handle.h"
#include "cab/driver_cab.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/translation.h"
#include "core/utilities.h"
#include "events/basic_event.h"
#include "physics/vehicle_parameters.h"
#include "track/traction.h"
#include "ui/driver_panels.h"
#include "ui/drivingaid_panel.h"
#include "vehicle/dynamic_object.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace ui
{

namespace
{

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
    return !Lines.empty() && ImGui::CollapsingHeader(translated(Label));
}

// The first character whose condition holds, "." for none.
char device_letter(std::initializer_list<std::pair<bool, char>> Conditions)
{
    for (auto const& [holds, letter] : Conditions)
    {
        if (holds)
        {
            return letter;
        }
    }
    return '.';
}

bool collects_current(TVehicleParameters const& Physics)
{
    return Physics.EnginePowerSource.SourceType == powersupply_current_collector;
}

// The driving-flag names, bit 0 first.
constexpr std::array<char const*, 21> driving_flag_names{
    "StopCloser",  "StopPoint",   "Active",       "Press",         "Connect",   "Primary",     "Late",
    "StopHere",    "StartHorn",   "StartHornNow", "StartHornDone", "Oerlikons", "IncSpeed",    "TrackEnd",
    "SwitchFound", "GuardSignal", "Visibility",   "DoorOpened",    "PushPull",  "SignalFound", "StopPointFound"};

// The cab channel and mixed-brake labels of the engine section.
constexpr std::array<char const*, 10> channel_labels{
    "ch1:  ", "ch2:  ", "ch3:  ", "ch4:  ", "ch5:  ", "ch6:  ", "ch7:  ", "ch8:  ", "ch9:  ", "ch0:  "};
constexpr std::array<char const*, 8> mixed_brake_labels{
    "masa: ", "amax: ", "Fzad: ", "FmPN: ", "FmED: ", "FrED: ", "FzPN: ", "nPrF: "};

std::string padded(double Value)
{
    return to_string_fixed_padded(Value, 2, 9);
}

// The induction-motor constants in the order of their labels.
std::array<double, 21> controller_values(TVehicleParameters const& P)
{
    return {P.dfic, P.dfmax, P.p,    P.cfu, P.cim, P.icif, P.Uzmax, P.Uzh,  P.DU,   P.I0,  P.fcfu,
            P.F0,   P.a1,    P.Pmax, P.Fh,  P.Ph,  P.Vh0,  P.Vh1,   P.Imax, P.abed, P.edep};
}

// The induction-motor state in the order of its labels.
std::array<double, 21> motor_values(TInductionMotorValues const& V)
{
    return {V.Fkrt, V.Fmax, V.ks, V.df,  V.fp,  V.Us,   V.pole, V.Ic,   V.If,   V.M,   V.Fr,
            V.Ipoj, V.Pm,   V.Pe, V.eta, V.fkr, V.Uzsm, V.Pmax, V.Fzad, V.Imax, V.Fful};
}

std::array<double, 8> mixed_brake_values(TEdBrakeValues const& E)
{
    return {E.Mass, E.DecelerationLimit, E.Total,           E.Pneumatic,
            E.ED,   E.ActualED,          E.PneumaticDemand, static_cast<double>(E.Capped)};
}

// A combo box over the names, bound to the chosen index (-1 none).
void choice_combo(char const* Label, std::vector<std::string_view> const& Names, int& Chosen)
{
    std::string const shown = Chosen >= 0 && static_cast<std::size_t>(Chosen) < Names.size()
                                  ? std::string(Names[static_cast<std::size_t>(Chosen)])
                                  : "";
    if (!ImGui::BeginCombo(Label, shown.c_str()))
    {
        return;
    }
    for (std::size_t i = 0; i < Names.size(); ++i)
    {
        std::string const name(Names[i]);
        if (ImGui::Selectable(name.c_str(), static_cast<int>(i) == Chosen))
        {
            Chosen = static_cast<int>(i);
        }
    }
    ImGui::EndCombo();
}

} // namespace

debug_panel::debug_panel(std::string const& name, bool is_open) : ui_panel(name, is_open) {}

template <typename... Values>
std::string debug_panel::format(char const* Format, Values... Arguments)
{
    int const written = std::snprintf(m_buffer, sizeof(m_buffer), checked_format(Format), Arguments...);
    if (written < 0)
    {
        return {};
    }
    return std::string(m_buffer, std::min<std::size_t>(static_cast<std::size_t>(written), sizeof(m_buffer) - 1));
}

void debug_panel::inspect(TDynamicObject* Vehicle, TDriverCab* PlayerTrain)
{
    m_train = PlayerTrain;
    m_train_vehicle = PlayerTrain != nullptr ? PlayerTrain->Vehicle : nullptr;
    m_vehicle = Vehicle;
    m_physics = Vehicle != nullptr ? Vehicle->Physics.get() : nullptr;
    m_driver = Vehicle != nullptr ? Vehicle->OwnDriver.get() : nullptr;
}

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
    for (auto const& [bit, letters] : {std::pair<int, char const*>{1, "G"}, {2, "P"}, {4, "R"}, {8, "+Mg"}})
    {
        if ((Bits & bit) != 0)
        {
            text += letters;
        }
    }
    return text;
}

std::string debug_panel::brake_delay_text() const
{
    return m_physics != nullptr ? brake_delay_text(m_physics->BrakeDelayFlag) : std::string{};
}

std::string debug_panel::coupler_text(int End) const
{
    if (m_physics == nullptr || End < 0 || End > 1)
    {
        return {};
    }
    auto const& coupler = m_physics->Couplers[static_cast<std::size_t>(End)];
    auto const& neighbour = m_physics->Neighbours[static_cast<std::size_t>(End)];
    std::string const bracket = coupler.ControlType.empty() ? "[*]" : "[" + coupler.ControlType + "]";
    std::string const automatic = coupler.AutomaticFlag != 0 ? "[A]" : "";
    if (neighbour.vehicle != nullptr)
    {
        char text[512];
        std::snprintf(text, sizeof(text), "%s %s %s[%d] (%.1f m)", bracket.c_str(), neighbour.vehicle->Name.c_str(),
                      automatic.c_str(), coupler.CouplingFlags, static_cast<double>(neighbour.distance));
        return text;
    }
    return bracket + " " + translated("none") + " " + automatic;
}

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
    bool const owned = controller != nullptr && controller->Vehicle != &vehicle;
    bool const diesel = p.EngineType == enginekind_diesel || p.EngineType == enginekind_diesel_electric;
    bool const shunt = p.ShuntModeActive && p.EngineType == enginekind_diesel_electric;

    // identity, load, damage and couplers
    std::string const owner = owned ? std::string(translated(", owned by: ")) + controller->OwnerVehicleName() : "";
    std::string const flat = p.WheelFlat > 0.01 ? format(" Flat: %.1f mm", p.WheelFlat) : std::string{};
    std::string const damage = p.DescribeDamage(0);
    std::string const front = coupler_text(0);
    std::string const rear = coupler_text(1);
    Output.push_back({format("Name: %s%s\nLoad: %.0f %s\nStatus: %s%s\nCouplers:\n front: %s\n rear:  %s",
                             p.Name.c_str(), owner.c_str(), static_cast<double>(p.LoadAmount), p.LoadType.c_str(),
                             damage.c_str(), flat.c_str(), front.c_str(), rear.c_str()),
                      colour});

    // devices and the power through the couplers
    std::string const radio =
        m_driver == nullptr
            ? std::string{}
            : std::string(translated(" R")) + (p.Radio ? to_string_int(m_driver->RadioChannel) : std::string("-"));
    std::string const oil =
        diesel ? std::string(translated(" oil pressure: ")) + to_string_fixed(static_cast<double>(p.OilPressure), 2)
               : std::string{};
    bool const compressor_supplied = p.CompressorStart == start_automatic && p.CompressorSpeed > 0.0;
    auto const& hv_front = p.Couplers[0].PowerHV;
    auto const& hv_rear = p.Couplers[1].PowerHV;
    auto const& lv_front = p.Couplers[0].Power110V;
    auto const& lv_rear = p.Couplers[1].Power110V;
    Output.push_back(
        {format("Devices: %c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%s%s\nPower transfers: "
                "%.0f@%.0f%s[%.0f]%s%.0f@%.0f :: %.0f@%.0f%s[%.0f]%s%.0f@%.0f",
                device_letter({{p.BatterySwitch, 'B'}}), device_letter({{p.PantsValve.IsOpen, '+'}}),
                device_letter({{p.Pantographs[1].IsUp, 'O'}, {p.Pantographs[1].IsOpen, 'o'}}),
                device_letter({{p.Pantographs[0].IsUp, 'P'}, {p.Pantographs[0].IsOpen, 'p'}}),
                device_letter({{p.PantPressLock, '!'}, {p.PantPressSwitch, '*'}}),
                device_letter({{p.WaterPumpActive, 'W'}, {!p.WaterPumpBreakerSwitch, '-'}, {p.WaterPumpSwitch, 'w'}}),
                device_letter({{p.WaterHeaterOn && !p.WaterPumpActive, '!'},
                               {p.WaterHeaterOn, 'H'},
                               {!p.WaterHeaterBreakerSwitch, '-'},
                               {p.WaterHeaterSwitch, 'h'}}),
                device_letter({{p.FuelPumpActive, 'F'}, {p.FuelPumpSwitch, 'f'}}),
                device_letter({{p.OilPumpActive, 'O'}, {p.OilPumpSwitch, 'o'}}), device_letter({{p.Mains, 'M'}}),
                device_letter({{p.MotorOverloadRelay, '!'}}),
                device_letter({{p.ConverterFlag, 'X'}, {!p.ConverterAllowLocal, '-'}, {p.ConverterSwitch, 'x'}}),
                device_letter({{p.ConverterOverloadRelay, '!'}}),
                device_letter({{p.CompressorFlag, 'C'},
                               {!p.CompressorAllowLocal, '-'},
                               {p.CompressorAllow || compressor_supplied, 'c'}}),
                '.', // the compressor of this model has no overload relay

                device_letter({{p.MotorConnectorsOpen, '-'}, {p.PressureSwitchTripped, '!'}, {p.LineContactors, '+'}}),
                device_letter({{p.HeatingActive, 'H'}, {p.HeatingSwitch, 'h'}}),
                device_letter({{p.Brake != nullptr && p.Brake->ReleaserFlag(), '^'}}), radio.c_str(), oil.c_str(),
                hv_front.Voltage, hv_front.Current, hv_front.Local ? ":" : ":=", p.PantographVoltage,
                hv_rear.Local ? ":" : "=:", hv_rear.Voltage, hv_rear.Current, lv_front.Voltage, lv_front.Current,
                lv_front.Local ? ":" : ":=", p.LocalVoltage110, lv_rear.Local ? ":" : "=:", lv_rear.Voltage,
                lv_rear.Current),
         colour});

    // controllers and revolutions
    std::string const secondary = shunt ? to_string_fixed(p.ShuntMode, 2) + translated(" (shunt mode)")
                                        : to_string_int(p.ScndCtrlPos) + "(" + to_string_int(p.FieldStepIndex) + ")";
    double const current = std::abs((p.TrainType & trainkind_ezt) != 0 ? p.CurrentIndicatorValue(0) : p.MotorCurrent);
    std::string controllers =
        format("Controllers:\n master: %d(%d), secondary: %s\nEngine output: %.1f, current: %.0f\nRevolutions:\n "
               "engine: %.0f, motors: %.0f\n engine fans: %.0f, motor fans: %.0f+%.0f, cooling fans: %.0f+%.0f",
               p.MainCtrlPos, p.ResistorStepIndex, secondary.c_str(), p.EnginePower, current,
               std::abs(p.EngineSpeed) * 60.0, std::abs(p.WheelRotation) * p.TransRatio * 60.0,
               p.ResistorFanSpeed * 60.0, std::abs(static_cast<double>(p.MotorBlowers[0].Revolutions)),
               std::abs(static_cast<double>(p.MotorBlowers[1].Revolutions)), static_cast<double>(p.WaterFan),
               static_cast<double>(p.AuxWaterFan));
    if (diesel)
    {
        controllers += format("\nTemperatures:\n engine: %.2f, oil: %.2f, water: %.2f%c%.2f",
                              static_cast<double>(p.EngineTemperature), static_cast<double>(p.OilTemperature),
                              static_cast<double>(p.WaterTemperature), p.WaterCircuitsLinkSwitch ? '-' : '|',
                              static_cast<double>(p.AuxWaterTemperature));
    }
    Output.push_back({controllers, colour});

    // brakes and pressures
    std::string const delay = brake_delay_text();
    std::string brakes = format(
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
    if (collects_current(p))
    {
        brakes += format(" pantograph: %.2f%cMT", p.PantPress, p.PantCompressorValve ? '-' : '|');
    }
    Output.push_back({brakes, colour});

    // forces and motion
    double direction = p.ActiveDir;
    if (direction == 0.0)
    {
        direction = controller == nullptr ? 1.0
                    : controller->Vehicle != nullptr && controller->Vehicle->Physics
                        ? controller->Vehicle->Physics->ActiveDir
                        : 0.0;
    }
    double const radius = p.TrackShape.Radius;
    std::string const radius_text = std::abs(radius) > 15000.0 ? std::string("~0") : to_string_fixed(radius, 0);
    Output.push_back(
        {format("Forces:\n tractive: %.1f, brake: %.1f, drag: %.2f%s\nAcceleration:\n tangential: %.2f, normal: %.2f "
                "(path radius: %s)\nVelocity: %.2f, distance traveled: %.2f\nPosition: [%.2f, %.2f, %.2f]",
                p.TractionForce * 0.001 * direction + 0.001, p.BrakingForce * 0.001, p.RunningResistance() * 0.001,
                p.WheelSlip ? " (!)" : "", p.Acceleration, p.LateralAcceleration + 0.001, radius_text.c_str(),
                p.Velocity, p.Odometer, vehicle.Position.x, vehicle.Position.y, vehicle.Position.z),
         colour});

    // energy
    if (collects_current(p))
    {
        std::string energy = format("Power use:\n drawn:    %.1f kWh\n returned: %.1f kWh\n balance:  %.1f kWh",
                                    p.EnergyDrawn, 0.0 - p.EnergyReturned, p.EnergyDrawn + p.EnergyReturned);
        if (debug_traction)
        {
            for (std::size_t i = 0; i < vehicle.Pantographs.size(); ++i)
            {
                TTraction const* const wire = vehicle.Pantographs[i].wire;
                if (wire == nullptr)
                {
                    continue;
                }
                auto const source_name = [&](std::size_t End) -> std::string
                { return wire->feeders[End] != nullptr ? wire->feeders[End]->name() : translated("none"); };
                std::string const first = source_name(0);
                std::string const second = source_name(1);
                energy +=
                    format("\n pantograph %d: drawing from: [%s, %s] through: [%.2f, %.2f, %.2f]", static_cast<int>(i),
                           first.c_str(), second.c_str(), wire->point_1.x, wire->point_1.y, wire->point_1.z);
            }
        }
        Output.push_back({energy, colour});
    }
}

// --- the traction drive ---

void debug_panel::update_section_engine(std::vector<text_line>& Output)
{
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
        bool const own_cab = m_train != nullptr && m_train_vehicle == m_vehicle;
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
        Output.push_back({"Inverter:\n frequency: " + to_string_fixed(p.eimv.fp, 2), colour});
    }
    else if (p.EngineType == enginekind_diesel)
    {
        auto const rows = [](char const* Head, std::initializer_list<std::pair<char const*, double>> Values)
        {
            std::string text = Head;
            for (auto const& [label, value] : Values)
            {
                text += std::string("\n") + label + padded(value);
            }
            return text;
        };
        double const mean = p.Odometer > 0.5 ? p.FuelUsed * 100.0 / p.Odometer : 0.0;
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
    if (m_physics == nullptr || m_driver == nullptr)
    {
        return;
    }
    auto const& d = *m_driver;
    auto const& p = *m_physics;
    auto const colour = Global.uitextcolor;

    std::string order = "Current order: [" + to_string_int(d.OrderPos) + "] " + TAIDriver::OrderName(d.CurrentOrder());
    if (d.WaitTimer < 0.0)
    {
        order += "\n stop time: " + to_string_fixed(std::abs(d.WaitTimer), 1);
    }
    Output.push_back({order, colour});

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
    TVehicleParameters const* const own = d.ControlledPhysics != nullptr ? d.ControlledPhysics : &p;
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
    for (std::size_t bit = 0; bit < driving_flag_names.size(); ++bit)
    {
        if ((d.DriveFlags & (1 << bit)) != 0)
        {
            flags += std::string("\n ") + driving_flag_names[bit];
        }
    }
    Output.push_back({flags, colour});
}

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
    std::size_t const shown = std::min<std::size_t>(entries > 0 ? entries - 1 : 0, 30);
    for (std::size_t i = 0; i < shown; ++i)
    {
        std::string const text = m_driver->SpeedTableEntryText(i);
        if (text.empty())
        {
            break;
        }
        Output.push_back({ascii_transliterate(text, false), colour});
    }
    if (Output.size() == 1)
    {
        Output.front().data = "(no points of interest)";
    }
}

// --- the sections of the scenario, the world and the program: built by their own builders once they exist ---

void debug_panel::update_section_scenario(std::vector<text_line>&) {}
void debug_panel::update_section_eventqueue(std::vector<text_line>&) {}
void debug_panel::update_section_powergrid(std::vector<text_line>&) {}
void debug_panel::update_section_camera(std::vector<text_line>&) {}
void debug_panel::update_section_renderer(std::vector<text_line>&) {}
void debug_panel::update_section_uart(std::vector<text_line>&) {}
void debug_panel::render_section_scenario() {}
void debug_panel::render_section_settings() {}

// --- drawing ---

void debug_panel::render_lines(std::vector<text_line> const& Lines)
{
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

void debug_panel::render()
{
    if (!is_open)
    {
        return;
    }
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
        if (ImGui::CollapsingHeader(translated("Scenario Event Queue")))
        {
            ImGui::PushItemWidth(-1.f);
            ImGui::InputTextWithHint("", translated("Search event queue"), eventqueue_search,
                                     sizeof(eventqueue_search));
            ImGui::PopItemWidth();
            render_lines(eventqueue_lines);
            ImGui::Checkbox(translated("By This Vehicle Only"), &eventqueue_this_vehicle_only);
        }
        if (section_header("Power Grid", powergrid_lines))
        {
            render_lines(powergrid_lines);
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
            if (ImGui::Button(translated("Reload current vehicle .fiz")) && m_physics != nullptr)
            {
                m_physics->ReloadFiz();
            }
        }
        if (section_header("UART", uart_lines))
        {
            render_lines(uart_lines);
            auto& status = uart_status;
            std::vector<std::string_view> const ports(status.port_names.begin(), status.port_names.end());
            choice_combo(translated("Port"), ports, status.selected_port);
            choice_combo(translated("Baud"),
                         std::vector<std::string_view>(uart_baud_rates.begin(), uart_baud_rates.end()),
                         status.selected_baud);
            ImGui::Checkbox(translated("Enabled"), &status.enabled);
        }

        ImGui::Separator();
        bool shown = debugmode;
        if (ImGui::Checkbox(translated("Debug Mode"), &shown))
        {
            // the simulation toggles the flag when it runs the command
            post_command(command_named("debugtoggle"), 0.0, 0.0, command_release, 0, glm::vec3(0.f));
        }
    }
    ImGui::End();
    if (ui_layer::font_mono != nullptr)
    {
        ImGui::PopFont();
    }
}

} // namespace ui
