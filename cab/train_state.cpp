// The train's state as the cab's screen scripts read it: the cab and its power, the train's totals, the records of
// its powered vehicles and units, its compressors and inverters, every vehicle's brakes, doors and name, the
// driver's speeds and timetable, and the world. The key names are what the scripts know them by.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_set>

#include "brakes/brake.h"
#include "cab/driver_cab.h"
#include "cab/driver_hooks.h"
#include "core/globals.h"
#include "core/scenario_clock.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"

namespace
{

constexpr int control_coupling = 4;
// Limits the inverter section to the keys eimp_c1_inv... to eimp_c8_inv...; further vehicles with
// inverters are left out.
constexpr std::size_t inverter_records = 8;

// The place of a name is the column it is read from in InductionRows[0], so the order must match
// the way the row is filled: "pdb" is column 5, which the dir_brake flag also reads by number.
constexpr std::array<char const*, 10> train_total_names{"fd", "fdt", "fdb", "pd", "pdt", "pdb", "itothv", "1", "2", "3"};
// Columns of the unit rows of InductionRows, from row 1 on; the order is as binding as above.
constexpr std::array<char const*, 10> electric_names{"fr", "frt", "frb", "pr", "prt", "prb", "im", "vm", "ihv", "uhv"};
// Columns of a DieselRows row, in order.
constexpr std::array<char const*, 10> diesel_names{"enrot",       "nrot",      "fill_des",   "fill_real",
                                                   "clutch_des",  "clutch_real", "water_temp", "oil_press",
                                                   "engine_temp", "retarder_fill"};
// Columns of a VehiclePressures row, in order.
constexpr std::array<char const*, 7> pressure_names{"bc", "bp", "sp", "cp", "rp", "mass", "spring"};

// The actual (executed) positions of the controllers, as the cab's step reads them.
int actual_main_position(TVehicleParameters const& Vehicle)
{
    // With a series motor the resistor step can differ from the controller's position, so the step
    // is reported. For the other engines both position keys carry the same value.
    return Vehicle.EngineType == enginekind_series_motor ? Vehicle.ResistorStepIndex : Vehicle.MainCtrlPos;
}

int actual_secondary_position(TVehicleParameters const& Vehicle)
{
    return Vehicle.EngineType == enginekind_series_motor ? Vehicle.FieldStepIndex : Vehicle.ScndCtrlPos;
}

// The light bits of the train's end vehicles, seen from the cab: the leading end's facing lamps and the trailing
// end's rear ones.
std::pair<int, int> train_end_lights(TDriverCab const& Cab, TAIDriver const* Driver)
{
    auto const& occupied = *Cab.Occupied;
    // Without a driver the ends of the train are not known, so the occupied vehicle's own lamps
    // stand in for them.
    if (Driver == nullptr)
    {
        return {occupied.EndLights[0], occupied.EndLights[1]};
    }
    auto const values = cab_driver::screen_values(*Driver);
    int const s = Cab.Cab == 2 ? -1 : 1;
    int const d = driver::travel_direction(*Driver);
    // s is the cab's side and d the driver's direction of travel; opposite signs swap the ends.
    // From cab 2 (s = -1) with d = 1 the product is -1 and end 1 leads; with d = 0 end 0 leads.
    std::size_t const leading = s * d < 0 ? 1 : 0;
    auto const lights = [&](TDynamicObject const* End, bool Front) -> int
    {
        if (End == nullptr || End->Physics == nullptr)
        {
            return Front ? occupied.EndLights[0] : occupied.EndLights[1];
        }
        // An end vehicle may stand turned round against the cab's vehicle, and its lamp sides 0
        // and 1 are then swapped.
        int const o = End->DirectionFlag == Cab.Vehicle->DirectionFlag ? 1 : -1;
        auto const& ends = End->Physics->EndLights;
        // Two reversals cancel out: seen from cab 2 (s = -1), a turned end vehicle (o = -1) gives
        // 1, so its side 0 counts as the front. With one reversal the product is -1 and side 1
        // does.
        bool const own_way = s * o >= 0;
        return Front ? (own_way ? ends[0] : ends[1]) : (own_way ? ends[1] : ends[0]);
    };
    return {lights(values.train_ends[leading], true), lights(values.train_ends[1 - leading], false)};
}

} // namespace

std::shared_ptr<dictionary_source> TDriverCab::BuildStateDictionary(dictionary_source const& Base) const
{
    // The result is then an empty pointer, not a copy of Base, so callers must test it.
    if (Occupied == nullptr || Controlled == nullptr || Vehicle == nullptr)
    {
        return {};
    }
    // Works on a copy: Base stays as it is, and its entries are carried over into the result.
    auto result = std::make_shared<dictionary_source>(Base);
    auto& out = *result;
    auto const& occ = *Occupied;
    auto& ctl = *Controlled;
    // The pantograph readings come from the vehicle that collects the current, which need not be
    // the controlled one; without a collector the controlled vehicle serves.
    auto const& prt = CurrentCollector != nullptr ? *CurrentCollector : ctl;
    auto const number = [&](std::string const& Key, double Value) { out.insert_number(Key, Value); };
    // Casting a double outside the range of int32 is undefined, so the value is held within 2e9
    // either way, below the limit of 2147483647, and NaN or infinity becomes 0. The fraction is
    // cut off: 3.7 gives 3.
    auto const integer = [&](std::string const& Key, double Value)
    { out.insert_integer(Key, std::isfinite(Value) ? static_cast<std::int32_t>(std::clamp(Value, -2e9, 2e9)) : 0); };
    auto const flag = [&](std::string const& Key, bool Value) { out.insert_boolean(Key, Value); };
    auto const text = [&](std::string const& Key, std::string const& Value) { out.insert_text(Key, Value); };

    // 1. the cab and its power
    text("name", Vehicle->Name);
    integer("cab", occ.CabOccupied);
    integer("cabactive", occ.ActiveCab);
    flag("master", occ.CabMaster);
    flag("battery", occ.BatterySwitch);
    flag("linebreaker", ctl.Mains);
    // The timer separates the two states: main_init needs it above 0, main_ready at 0 or below, so
    // both are never set together.
    flag("main_init", ctl.MainInitTimer > 0.0 && ctl.MainInitTimer < ctl.MainInitTime);
    flag("main_ready", !ctl.Mains && HighVoltage > 0.f && ctl.MainInitTimer <= 0.0);
    flag("converter", occ.ConverterFlag);
    flag("converter_overload", ctl.ConverterOverloadRelay);
    flag("compress", ctl.CompressorFlag);
    flag("pant_compressor", prt.PantCompressorFlag);
    integer("lights_front", occ.EndLights[0]);
    integer("lights_rear", occ.EndLights[1]);
    flag("lights_compartments", occ.CompartmentLightsSwitch || occ.CompartmentLightsOn);
    TAIDriver const* own = Vehicle->OwnDriver.get();
    auto const [train_front, train_rear] = train_end_lights(*this, own);
    integer("lights_train_front", train_front);
    integer("lights_train_rear", train_rear);
    integer("direction", occ.ActiveDir);
    integer("mainctrl_pos", ctl.MainCtrlPos);
    integer("main_ctrl_actual_pos", actual_main_position(ctl));
    integer("scndctrl_pos", ctl.ScndCtrlPos);
    integer("scnd_ctrl_actual_pos", actual_secondary_position(ctl));
    number("brakectrl_pos", ctl.BrakeCtrlPosR);
    number("localbrake_pos", ctl.LocalBrakePosA);
    number("new_speed", occ.SpeedCtrlTargetVel);
    number("speedctrl", occ.SpeedCtrlValue);
    number("speedctrlpower", occ.SpeedCtrlPowerSet);
    flag("speedctrlactive", occ.SpeedCtrlUnit.IsActive);
    // Standby is speed control switched on with its unit not active, so it excludes
    // speedctrlactive.
    flag("speedctrlstandby", occ.SpeedCtrl && !occ.SpeedCtrlUnit.IsActive);
    flag("manual_brake", occ.ManualBrakePos > 0);
    // Either the local brake's pressure or the train total in column 5, "pdb", is enough to count
    // as direct braking.
    flag("dir_brake", ctl.LocalBrakePress > 0.2 || InductionRows[0][5] > 0.01f);
    bool const indirect_valve = occ.BrakeValve == brakevalve_LSt || occ.BrakeValve == brakevalve_EStED;
    // The pressure is asked only for the two valve types above, and only after the null check of
    // Brake.
    flag("indir_brake", indirect_valve && occ.Brake != nullptr && occ.Brake->IndirectBrakePressure() > 0.2);
    flag("emergency_brake", occ.EmergencyBrakeLatch);
    integer("brake_delay_flag", occ.BrakeDelayFlag);
    integer("brake_op_mode_flag", occ.BrakeOpModeFlag);
    flag("pipelock", occ.LowPipeCutOff);
    flag("ca", occ.SecuritySystem.AlerterLampOn());
    flag("shp", occ.SecuritySystem.CabSignalLampOn());
    number("distance_counter", DistanceCounter);
    number("pantpress", std::abs(prt.PantPress));
    flag("universal3", LampsPowered);
    // 3 is left out because its key was written just above from LampsPowered. The index is added
    // to the gauge of "universal0:", so the universal gauges must lie in sequence in Gauges.
    for (std::size_t i : {0, 1, 2, 4, 5, 6, 7, 8, 9})
    {
        flag("universal" + std::to_string(i), Gauges[cab::gauge("universal0:") + i].GetValue() > 0.5f);
    }
    flag("radio", occ.Radio);
    // without a driver of its own the vehicle listens where a new driver would
    integer("radio_channel", own != nullptr ? cab_driver::radio_channel(*own) : 1);
    number("radio_volume", RadioVolume);
    flag("door_lock", occ.DoorLock);
    flag("door_step", occ.DoorStep);
    // In Doors the left side is index 1 and the right side index 0.
    flag("door_permit_left", occ.Doors[1].Permit);
    flag("door_permit_right", occ.Doors[0].Permit);
    // Speed and force go out without their sign, so the scripts cannot tell the direction from
    // them; the "direction" key holds it.
    number("velocity", std::abs(occ.Speed));
    number("tractionforce", std::abs(occ.TractionForce));
    flag("slipping_wheels", occ.WheelSlip);
    flag("sanding", occ.Sanding);
    number("odometer", occ.Odometer);
    number("traction_voltage", std::abs(prt.PantographVoltage));
    number("voltage", std::abs(ctl.TractionSupplyVoltage()));
    number("im", std::abs(ctl.MotorCurrent));
    flag("fuse", ctl.MotorOverloadRelay);
    flag("epfuse", occ.EpFuse);
    number("power_drawn", occ.EnergyDrawn);
    number("power_returned", occ.EnergyReturned);

    // 3. the train's totals
    for (std::size_t i = 0; i < train_total_names.size(); ++i)
    {
        number(std::string("eimp_t_") + train_total_names[i], InductionRows[0][i]);
    }

    // 4. the powered vehicles and the units
    for (std::size_t n = 0; n < snapshot_units; ++n)
    {
        std::string const c = "eimp_c" + std::to_string(n + 1) + "_";
        for (std::size_t i = 0; i < electric_names.size(); ++i)
        {
            // Row 0 holds the totals, so unit n sits one row further on. DieselRows has no such
            // row: the first unit reads InductionRows[1] but DieselRows[0].
            number(c + electric_names[i], InductionRows[n + 1][i]);
        }
        std::string const d = "diesel_param_" + std::to_string(n + 1) + "_";
        for (std::size_t i = 0; i < diesel_names.size(); ++i)
        {
            number(d + diesel_names[i], DieselRows[n][i]);
        }
        flag(c + "ms", UnitMainSwitch[n]);
        number(c + "cv", UnitControlVoltage[n]);
        // UnitStates is indexed by state first and by unit second, the other way round from the
        // arrays beside it.
        flag(c + "fuse", UnitStates[0][n]);
        flag(c + "batt", UnitStates[1][n]);
        flag(c + "conv", UnitStates[2][n]);
        flag(c + "heat", UnitStates[3][n]);
        std::string const u = "eimp_u" + std::to_string(n + 1) + "_";
        flag(u + "pf", UnitPantographs[n][0]);
        flag(u + "pr", UnitPantographs[n][1]);
        flag(u + "comp_a", UnitCompressors[n][0]);
        flag(u + "comp_w", UnitCompressors[n][1]);
    }

    // 5. the compressors
    integer("compressors_no", static_cast<double>(Compressors.size()));
    for (std::size_t i = 0; i < Compressors.size(); ++i)
    {
        std::string const key = "compressors_" + std::to_string(i + 1) + "_";
        flag(key + "allow", Compressors[i].allowed);
        flag(key + "work", Compressors[i].working);
        integer(key + "car_no", Compressors[i].slot);
    }

    // 6. the inverters, along the consist from the end the cab faces
    {
        TDynamicObject* vehicle = Vehicle->ConsistEnd(occ.CabOccupied < 0 ? 1 : 0, control_coupling);
        // Turns a DirectionFlag of 0 or 1 into -1 or 1 and multiplies by the cab: flag 1 with cab
        // 1 gives 1 and the walk goes ahead; flag 0 with cab 1 gives -1 and it goes behind, as
        // does a cab of 0. It is worked out once and holds for the whole walk.
        bool const behind = (2 * Vehicle->DirectionFlag - 1) * occ.CabOccupied < 1;
        std::unordered_set<TDynamicObject const*> visited;
        std::size_t record = 0;
        // The visited set ends the walk when the couplings lead back to a vehicle already seen,
        // which would otherwise repeat records until the limit, or loop for good in a consist
        // without inverters.
        while (vehicle != nullptr && record < inverter_records && visited.insert(vehicle).second)
        {
            // Vehicles with an InvNo of 1 or less get no record and use up no number, so the
            // number in the key counts the vehicles recorded, not places in the consist.
            if (auto const* physics = vehicle->Physics.get(); physics != nullptr && physics->InvNo > 1)
            {
                std::string const c = "eimp_c" + std::to_string(++record) + "_inv";
                // For the first such vehicle the keys read eimp_c1_invno, then eimp_c1_inv1_act
                // and so on.
                integer(c + "no", static_cast<double>(physics->Inverters.size()));
                for (std::size_t m = 0; m < physics->Inverters.size(); ++m)
                {
                    auto const& inverter = physics->Inverters[m];
                    std::string const key = c + std::to_string(m + 1) + "_";
                    flag(key + "act", inverter.Active);
                    flag(key + "error", inverter.Fault);
                    flag(key + "allow", inverter.SwitchedOn);
                }
            }
            vehicle = behind ? vehicle->CoupledBehind(control_coupling) : vehicle->CoupledAhead(control_coupling);
        }
    }

    // 7. the brakes of every vehicle
    for (std::size_t n = 0; n < snapshot_vehicles; ++n)
    {
        std::string const p = "eimp_pn" + std::to_string(n + 1) + "_";
        for (std::size_t i = 0; i < pressure_names.size(); ++i)
        {
            number(p + pressure_names[i], VehiclePressures[n][i]);
        }
        std::string const b = "brakes_" + std::to_string(n + 1) + "_";
        flag(b + "spring_active", SpringBrakeFlags[n][0]);
        flag(b + "spring_shutoff", SpringBrakeFlags[n][1]);
    }

    // 8. the counts
    integer("car_no", VehicleCount);
    integer("power_no", PoweredUnitCount);
    integer("unit_no", VehicleCount > 0 ? UnitCounter : 0);

    // 9. the doors and names of every vehicle
    for (std::size_t n = 0; n < snapshot_vehicles; ++n)
    {
        std::string const number_text = std::to_string(n + 1);
        // The sides lie the other way from Doors above: here 1 is left and 2 is right.
        auto const& doors = DoorFlags[n];
        flag("doors_" + number_text, doors[0]);
        flag("doors_l_" + number_text, doors[1]);
        flag("doors_r_" + number_text, doors[2]);
        flag("doorstep_l_" + number_text, doors[3]);
        flag("doorstep_r_" + number_text, doors[4]);
        integer("doors_no_" + number_text, DoorCounts[n]);
        bool const filled = UnitNumbers[n] > 0;
        // Unit 7 with the letter b gives "7b", without a letter "7"; a number of 0 or less gives
        // an empty text. The test for '\0' keeps a zero character out of the string.
        text("code_" + number_text,
             filled ? std::to_string(UnitNumbers[n]) + (CodeLetters[n] != '\0' ? std::string(1, CodeLetters[n]) : "")
                    : std::string());
        text("car_name" + number_text, VehicleNames[n]);
        flag("slip_" + number_text, SlipFlags[n]);
    }

    // 10. the driver
    TAIDriver const* driver = Vehicle->ControllingDriver != nullptr ? Vehicle->ControllingDriver : own;
    auto const values = driver != nullptr ? cab_driver::screen_values(*driver) : driver_screen_values{};
    number("velocity_desired", values.velocity_desired);
    number("velroad", values.velocity_road);
    number("vellimitlast", values.velocity_section);
    number("velsignallast", values.velocity_signal_last);
    number("velsignalnext", values.velocity_signal_next);
    number("velnext", values.velocity_next);
    number("actualproximitydist", values.proximity_distance);
    // Without a driver the speed keys still go out with default values, but no timetable is
    // written; the result then holds just what Base had of it.
    if (driver != nullptr)
    {
        cab_driver::export_timetable(*driver, out);
    }
    flag("train_atpassengerstop", values.at_passenger_stop);
    number("train_length", values.train_length);

    // 11. the world
    auto const& clock = scenario_clock_instance();
    text("scenario", Global.sceneryfile);
    integer("hours", clock.hour);
    integer("minutes", clock.minute);
    // Cut, not rounded: 59 s and 999 ms shows as 59, so the display does not reach 60.
    integer("seconds", std::trunc(clock.second + clock.millisecond / 1000.0));
    number("air_temperature", Global.scenario_weather_temperature);
    // Only an overcast above 1 darkens: daylight 0.8 with overcast 1.5 gives 0.3, with overcast
    // 0.6 it stays 0.8.
    number("light_level", Global.daylight_level - std::max(Global.overcast - 1.0, 0.0));
    return result;
}
