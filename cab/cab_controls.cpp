// The controls, gauges and lamps of a cab definition, one key at a time, and the starting positions of the switches
// after a reading.
//
// Controls and gauges come in five kinds, tried in order: the fixed members (registered for picking), the fixed
// members lit by a flag, the extra controls of the cab position bound to a flag or a number (registered), the extra
// gauges bound to a value, and a few special members. Lamps in three: the fixed members, the extra lamps bound to a
// flag, and the instrument light with its power mode.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "cab/driver_cab.h"
#include "cab/driver_hooks.h"
#include "core/parser.h"
#include "model/model3d.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

// The separators handed to the parser for the words and numbers read directly in this file. A
// colon is not among them, in keeping with the table keys that carry theirs at the end.
constexpr char const* breaks = "\n\r\t ;";

// Kind 1 ends at "wipers_sw:", kind 2 follows it up to "dirbackward_bt:", the special members after that.
constexpr std::size_t first_fixed = cab::gauge("jointctrl:");
// The bounds are indexes into cab::gauge_keys, so the order of that table decides the kind of a
// key. Moving a key across one of these three entries changes whether it is registered, lit by a
// flag or only loaded.
constexpr std::size_t first_lit = cab::gauge("tempomat_sw:");
constexpr std::size_t first_special = cab::gauge("mainctrlact:");

// Yields 0 when no further word can be fetched. Callers clamp the result before using it as an
// index, so a missing number ends up at the lowest allowed entry.
int read_int(cParser& Parser)
{
    int value = 0;
    if (Parser.fetchTokens(1, false, breaks))
    {
        Parser.takeInt(value);
    }
    return value;
}

} // namespace

// Returns true once the key has been dealt with and false when it is left to the caller. The
// branches read the rest of the entry from the parser, so a key must be claimed by one branch
// only. CabIndex goes into Positions unchecked and has to be valid. Bindings use the vehicles that
// Occupied, Controlled and CurrentCollector point to during this call, so those must be set
// beforehand.
bool TDriverCab::LoadControl(cParser& Parser, std::string const& Key, int CabIndex)
{
    auto& position = Positions[static_cast<std::size_t>(CabIndex)];
    // Each of these three pointers may be null. The code below tests them before forming the
    // address of a member and passes a null source instead, so that the gauge is still loaded and
    // its words are consumed.
    TVehicleParameters* const occupied = Occupied;
    TVehicleParameters* const controlled = Controlled;
    TVehicleParameters* const collector = CurrentCollector;

    // kinds 1 and 2: the fixed members
    std::size_t const member = cab::key_index(cab::gauge_keys, Key);
    // The upper bound also keeps out an index past the end of the table. Members ahead of
    // first_fixed are not taken here and need a branch of their own further down.
    if (member >= first_fixed && member < first_special)
    {
        auto& gauge = Gauges[member];
        gauge.Load(Parser, Vehicle, 1.0);
        RegisterControl(gauge, Key);
        if (member >= first_lit)
        {
            bool const* source = nullptr;
            // The lit keys from "tempomat_sw:" up to this one share a single source, the activity
            // flag of the speed control, so a key inserted in that stretch of the table gets the
            // same lamp.
            if (member < cab::gauge("doorleftpermit_sw:"))
            {
                source = occupied != nullptr ? &occupied->SpeedCtrlUnit.IsActive : nullptr;
            }
            else if (Key == "doorleftpermit_sw:")
            {
                source = &ScreenFlags[1];
            }
            else if (Key == "doorrightpermit_sw:")
            {
                source = &ScreenFlags[2];
            }
            else if (Key == "dooralloff_sw:")
            {
                source = &ScreenFlags[0];
            }
            else if (Key == "doorstep_sw:")
            {
                source = occupied != nullptr ? &occupied->DoorStep : nullptr;
            }
            else
            {
                // The remaining lit keys map by distance from "dirforward_bt:": that key reads
                // ScreenFlags[3], the next one ScreenFlags[4]. A new lit key placed before it
                // without a branch above would count backwards, one place ahead giving
                // ScreenFlags[2], the right door permit. LoadLamp uses ScreenFlags[6], so the run
                // has room for three keys.
                source = &ScreenFlags[3 + (member - cab::gauge("dirforward_bt:"))];
            }
            gauge.AssignLitState(source);
        }
        return true;
    }

    // kind 3: extra controls bound to a flag or a number
    auto const extra_control = [&](auto const* Bound)
    {
        auto& gauge = ExtraGauge(-1);
        gauge.Load(Parser, Vehicle, 1.0);
        using bound_type = std::remove_cv_t<std::remove_pointer_t<decltype(Bound)>>;
        // The type pointed to picks the binding at compile time: bool const* is stripped to bool
        // and goes to AssignBool, the rest to AssignInt. The callers' conditional expressions keep
        // their pointer type even when they yield null, so a missing vehicle still selects the
        // right branch.
        if constexpr (std::is_same_v<bound_type, bool>)
        {
            gauge.AssignBool(Bound);
        }
        else
        {
            gauge.AssignInt(Bound);
        }
        RegisterControl(gauge, Key);
        return true;
    };
    bool const* flag = nullptr;
    // Tells a known key whose vehicle is missing from an unknown key, since flag is null in both
    // cases. Testing flag alone would leave the known control unloaded and its words unread.
    bool flag_key = true;
    if (Key == "doormode_sw:")
    {
        flag = occupied != nullptr ? &occupied->DoorMode : nullptr;
    }
    else if (Key == "coolingfans_sw:")
    {
        flag = controlled != nullptr ? &controlled->CoolingFans : nullptr;
    }
    else if (Key == "pantfront_sw:" || Key == "pantrear_sw:")
    {
        // Entry 0 is the front pantograph and entry 1 the rear. These keys bind to Raise, while
        // the "off" keys below bind to Lower of the same entry.
        flag = collector != nullptr ? &collector->Pantographs[Key == "pantfront_sw:" ? 0 : 1].Raise : nullptr;
    }
    else if (Key == "pantfrontoff_sw:" || Key == "pantrearoff_sw:")
    {
        flag = collector != nullptr ? &collector->Pantographs[Key == "pantfrontoff_sw:" ? 0 : 1].Lower : nullptr;
    }
    else if (Key == "radio_sw:")
    {
        flag = occupied != nullptr ? &occupied->Radio : nullptr;
    }
    else if (Key == "cablight_sw:")
    {
        // The light belongs to the cab position being read, not to the vehicle. The lamp
        // "i-cablight:" in LoadLamp watches the same flag, so switch and lamp agree.
        flag = &position.light;
    }
    else if (Key == "springbraketoggle_bt:")
    {
        flag = occupied != nullptr ? &occupied->SpringBrake.Activate : nullptr;
    }
    else if (Key == "couplingdisconnect_sw:")
    {
        flag = &UncouplingButton;
    }
    else if (Key == "couplingdisconnectback_sw:")
    {
        flag = &UncouplingButtonBack;
    }
    else if (Key == "mirrors_sw:")
    {
        flag = occupied != nullptr ? &occupied->MirrorsClosed : nullptr;
    }
    else
    {
        flag_key = false;
    }
    if (flag_key)
    {
        return extra_control(flag);
    }
    if (Key == "manualbrake:")
    {
        return extra_control(occupied != nullptr ? &occupied->ManualBrakePos : nullptr);
    }
    if (Key == "pantselect_sw:")
    {
        // Cab 2 uses the second preset and any other index the first.
        return extra_control(occupied != nullptr ? &occupied->PantographPresetSelection[CabIndex == 2 ? 1 : 0]
                                                 : nullptr);
    }

    // kind 4: extra gauges bound to a value
    auto const extra_gauge = [&](double Factor, auto const* Bound, bool Register = false)
    {
        // Unlike extra_control, this registers the gauge for picking only on request, as most
        // gauges merely show a value. The gauge is returned so that the tachometer branch can ask
        // for its position.
        auto& gauge = ExtraGauge(-1);
        gauge.Load(Parser, Vehicle, Factor);
        using bound_type = std::remove_cv_t<std::remove_pointer_t<decltype(Bound)>>;
        if constexpr (std::is_same_v<bound_type, float>)
        {
            gauge.AssignFloat(Bound);
        }
        else
        {
            gauge.AssignDouble(Bound);
        }
        if (Register)
        {
            RegisterControl(gauge, Key);
        }
        return &gauge;
    };
    // the member of the occupied or the controlled vehicle, null without one
#define KQ29_OCCUPIED(member) (occupied != nullptr ? &occupied->member : nullptr)
// The argument is pasted after the arrow, so it may be a path such as SpringBrake.Pressure. Both
// macros are undefined after their last use to keep the names out of the rest of the file.
#define KQ29_CONTROLLED(member) (controlled != nullptr ? &controlled->member : nullptr)

    if (Key == "tachometer:" || Key == "tachometerb:" || Key == "tachometern:" || Key == "tachometerd:")
    {
        // The first two keys show DisplayedSpeed, the other two Speedometer.
        bool const shown = Key == "tachometer:" || Key == "tachometerb:";
        auto* gauge = extra_gauge(1.0, shown ? &DisplayedSpeed : &Speedometer);
        // A zero offset counts as not yet placed. The first tachometer with a nonzero position
        // therefore fixes where the clock is heard, and later ones, or an offset set earlier,
        // leave it alone.
        if (auto* clock = Sound(cab_sound::tachoclock); clock != nullptr && clock->offset() == glm::vec3(0.f))
        {
            clock->offset(gauge->Position());
        }
        return true;
    }
    for (auto const& [plain, second, reading] :
         {std::tuple{"hvcurrent:", "hvcurrentb:", 0}, std::tuple{"hvcurrent1:", "hvcurrent1b:", 1},
          std::tuple{"hvcurrent2:", "hvcurrent2b:", 2}, std::tuple{"hvcurrent3:", "hvcurrent3b:", 3}})
    {
        // Key is a std::string, so these comparisons go by text and not by address. Both spellings
        // show the same reading: "hvcurrent2:" and "hvcurrent2b:" bind to Currents[2].
        if (Key == plain || Key == second)
        {
            extra_gauge(1.0, &Currents[static_cast<std::size_t>(reading)]);
            return true;
        }
    }
    if (Key == "eimscreen:")
    {
        // Row and column must be read in this order and before the gauge loads the rest of the
        // entry. The clamps bound the indexes to 9 rows of 10 values, so "eimscreen: 12 3" selects
        // row 8, column 3. InductionRows must be at least that large.
        int const row = std::clamp(read_int(Parser), 0, 8);
        int const column = std::clamp(read_int(Parser), 0, 9);
        extra_gauge(1.0, &InductionRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
        return true;
    }
    if (Key == "brakes:")
    {
        // Vehicles are counted from 1 in the definition and values from 0, so "brakes: 3 2" binds
        // to VehiclePressures[2][2]. A missing vehicle number reads as 0 and is raised to 1.
        int const vehicle = std::clamp(read_int(Parser), 1, 20);
        int const value = std::clamp(read_int(Parser), 0, 3);
        extra_gauge(0.1, &VehiclePressures[static_cast<std::size_t>(vehicle - 1)][static_cast<std::size_t>(value)]);
        return true;
    }
    // the gauges bound to one value: one row per key
    struct value_gauge
    {
        std::string_view key;
        double factor;
        // At most one of the two pointers is set in a row. Both are null when the gauge has no
        // source or its vehicle is missing.
        double const* double_value;
        float const* float_value;
        bool registered;
    };
    // The table is rebuilt on each call that gets this far, because its addresses depend on the
    // vehicles of the moment. It must not be made static.
    value_gauge const value_gauges[] = {
        {"brakepress:", 0.1, KQ29_OCCUPIED(BrakePress), nullptr, false},
        {"brakepressb:", 0.1, KQ29_OCCUPIED(BrakePress), nullptr, false},
        {"pipepress:", 0.1, KQ29_OCCUPIED(PipePress), nullptr, false},
        {"pipepressb:", 0.1, KQ29_OCCUPIED(PipePress), nullptr, false},
        {"scndpress:", 0.1, KQ29_OCCUPIED(ScndPipePress), nullptr, false},
        {"limpipepress:", 0.1, &BrakeControlPressure, nullptr, false},
        {"cntrlpress:", 0.1, collector != nullptr ? &collector->PantPress : nullptr, nullptr, false},
        {"pantpress:", 0.1, collector != nullptr ? &collector->PantPress : nullptr, nullptr, false},
        {"springbrakepress:", 0.1, KQ29_OCCUPIED(SpringBrake.Pressure), nullptr, false},
        {"epctrlvalue:", 0.1, KQ29_OCCUPIED(EpBrakeCommand), nullptr, false},
        {"compressor:", 0.1, KQ29_OCCUPIED(MainResPress), nullptr, false},
        {"compressorb:", 0.1, KQ29_OCCUPIED(MainResPress), nullptr, false},
        {"oilpress:", 1.0, nullptr, KQ29_CONTROLLED(OilPressure), false},
        {"oiltemp:", 1.0, nullptr, KQ29_CONTROLLED(OilTemperature), false},
        {"water1temp:", 1.0, nullptr, KQ29_CONTROLLED(WaterTemperature), false},
        {"water2temp:", 1.0, nullptr, KQ29_CONTROLLED(AuxWaterTemperature), false},
        {"hvoltage:", 1.0, nullptr, &HighVoltage, false},
        {"enrot1m:", 1.0, nullptr, &EngineSpeeds[0], false},
        {"enrot2m:", 1.0, nullptr, &EngineSpeeds[1], false},
        {"enrot3m:", 1.0, nullptr, &EngineSpeeds[2], false},
        {"engageratio:", 1.0, KQ29_CONTROLLED(ClutchEngagement), nullptr, false},
        // the physics keeps no distance counter or heating current yet: these gauges stand at 0
        {"distcounter:", 1.0, nullptr, nullptr, false},
        {"heatingcurrent:", 1.0, nullptr, nullptr, false},
        {"shuntmodepower:", 1.0, KQ29_CONTROLLED(ShuntMode), nullptr, true},
    };
    for (auto const& row : value_gauges)
    {
        if (row.key == Key)
        {
            // A row with both pointers null takes the double branch, even one meant for a float,
            // such as "oilpress:" without a controlled vehicle. The gauge is loaded all the same,
            // with a null source.
            if (row.float_value != nullptr)
            {
                extra_gauge(row.factor, row.float_value, row.registered);
            }
            else
            {
                extra_gauge(row.factor, row.double_value, row.registered);
            }
            return true;
        }
    }
    if (Key == "heatingvoltage:")
    {
        // Refused before anything is read from the parser, so the caller gets the key back as not
        // handled with the rest of the entry still ahead.
        if (controlled == nullptr || controlled->HeatingPowerSource.SourceType != 3)
        {
            return false;
        }
        // The cast gives the null a pointer type; a bare nullptr could not be matched to the
        // lambda's auto const* parameter.
        extra_gauge(1.0, static_cast<double const*>(nullptr));
        return true;
    }

#undef KQ29_OCCUPIED
#undef KQ29_CONTROLLED

    // kind 5: the special members
    if (member >= first_special && member < Gauges.size())
    {
        // The special members are loaded without being registered for picking and without a
        // source. An unknown key has an index past the end and falls through.
        Gauges[member].Load(Parser, Vehicle, 1.0);
        return true;
    }
    if (Key == "clock_seconds:")
    {
        Gauges[cab::gauge("clock_seconds:")].Load(Parser, Vehicle, 1.0);
        return true;
    }
    if (Key == "clock:")
    {
        // The word after the key is read first, so it is consumed even when there is no vehicle or
        // cab model. With the tests the other way round it would stay in the stream and be met as
        // the next key. Any word other than "analog" is accepted and sets up nothing.
        if (Parser.readString(true, breaks) == "analog" && Vehicle != nullptr && Vehicle->CabModel != nullptr)
        {
            auto const hand = [&](std::size_t Member, char const* Name, float Scale)
            {
                Gauges[Member].Init(Vehicle->CabModel->FindSubModel(Name), nullptr, TCabGauge::animation_rotate,
                                    Scale, 0.f, 0.f, 0.f);
            };
            // The scales turn 45 seconds or minutes into 0.75 and 3 hours into 0.25. The seconds
            // hand is the same member that "clock_seconds:" loads, so if a definition has both
            // keys the later one sets it up last.
            hand(cab::gauge("clock_seconds:"), "ClockShand", 1.f / 60.f);
            hand(cab::gauge("clock_minutes"), "ClockMhand", 1.f / 60.f);
            hand(cab::gauge("clock_hours"), "ClockHhand", 1.f / 12.f);
        }
        return true;
    }
    return false;
}

// Follows the same contract as LoadControl: true when the key was handled, false otherwise, with
// CabIndex required to be valid. The fixed table is searched first, so a key listed there never
// reaches the branches below.
bool TDriverCab::LoadLamp(cParser& Parser, std::string const& Key, int CabIndex)
{
    std::size_t const member = cab::key_index(cab::lamp_keys, Key);
    if (member < Lamps.size())
    {
        Lamps[member].Load(Parser, Vehicle);
        return true;
    }
    TVehicleParameters* const occupied = Occupied;
    struct bound_lamp
    {
        std::string_view key;
        bool const* flag;
    };
    // The first three flags are those that light the door buttons in LoadControl, so a button and
    // its lamp show the same state. A null flag stands for a lamp without a source.
    bound_lamp const bound[] = {
        {"i-doors:", &ScreenFlags[0]},
        {"i-doorpermit_left:", &ScreenFlags[1]},
        {"i-doorpermit_right:", &ScreenFlags[2]},
        {"i-doorpermit_any:", &ScreenFlags[6]},
        {"i-doorstep:", occupied != nullptr ? &occupied->DoorStep : nullptr},
        // the physics keeps no main pipe lock yet: the lamp stays dark
        {"i-mainpipelock:", nullptr},
        {"i-battery:", occupied != nullptr ? &occupied->BatterySwitch : nullptr},
        {"i-cablight:", &Positions[static_cast<std::size_t>(CabIndex)].light},
    };
    for (auto const& entry : bound)
    {
        if (entry.key == Key)
        {
            // the extra lamp belongs to the cab position being read
            auto& lamp = Positions[static_cast<std::size_t>(CabIndex)].lamps.emplace_back();
            lamp.Load(Parser, Vehicle);
            // Stands in for a null flag and keeps the lamp dark. It is static so that the address
            // handed to the lamp stays valid after this call returns.
            static bool const never = false;
            lamp.AssignState(entry.flag != nullptr ? entry.flag : &never);
            return true;
        }
    }
    constexpr std::string_view instrument_keys[] = {"i-instrumentlight:", "i-instrumentlight_m:",
                                                    "i-instrumentlight_c:", "i-instrumentlight_a:",
                                                    "i-instrumentlight_l:"};
    // The place in instrument_keys is the mode itself: "i-instrumentlight_a:" gives 3. Reordering
    // the array changes the modes, and the loop bound has to match its length. There is one lamp
    // for all five keys, so the last one read decides the mode.
    for (int mode = 0; mode < 5; ++mode)
    {
        if (instrument_keys[mode] == Key)
        {
            InstrumentLightLamp.Load(Parser, Vehicle);
            InstrumentLightMode = mode;
            return true;
        }
    }
    return false;
}

// Copies the state of the vehicles and the cab into the switch positions and writes nothing back.
// It belongs after the controls are loaded, since it asks the gauges for their submodel and type.
// Without both an occupied and a controlled vehicle it leaves the switches as they are.
void TDriverCab::SetControlsFromVehicle(int CabIndex)
{
    auto* const occ = Occupied;
    auto* const ctl = Controlled;
    if (occ == nullptr || ctl == nullptr)
    {
        return;
    }
    // The index is used unchecked, so each key written in this method must exist in
    // cab::gauge_keys.
    auto const gauge = [&](std::string_view Key) -> TCabGauge& { return Gauges[cab::key_index(cab::gauge_keys, Key)]; };
    auto const bound = [&](std::string_view Key) { return gauge(Key).SubModel() != nullptr; };
    auto const put = [&](std::string_view Key, double Value) { gauge(Key).PutValue(static_cast<float>(Value)); };
    auto const flag = [](bool Value) { return Value ? 1.0 : 0.0; };
    // A gauge of type exactly 2 is a push button here, while spring accepts any type with that bit
    // set. Type 3 is thus a spring control but not a push button.
    auto const push = [&](std::string_view Key) { return gauge(Key).Type() == 2; };
    auto const spring = [&](std::string_view Key) { return (gauge(Key).Type() & 2) != 0; };

    // A push button does not keep the state of what it operates, so it is put at 0.5; other types
    // show the actual state. The same choice recurs for several switches below.
    put("battery_sw:", push("battery_sw:") ? 0.5 : flag(occ->BatterySwitch));
    // Shown as on only when the occupied cab is also the active one and CabMaster is set.
    put("cabactivation_sw:", push("cabactivation_sw:")
                                 ? 0.5
                                 : flag(occ->CabOccupied == occ->ActiveCab && occ->CabMaster));
    if (bound("main_sw:"))
    {
        put("main_sw:", push("main_sw:") ? 0.5 : flag(MainSwitchSequence >= 1));
    }
    for (auto const* key : {"pantvalvesupdate_bt:", "pantvalvesoff_bt:"})
    {
        if (bound(key))
        {
            put(key, 0.0);
        }
    }
    put("stlinoff_bt:", flag(ctl->MotorConnectorsOpen));
    // Channels count from 1 and switch positions from 0, so channel 1 gives 0. Without a driver
    // the switch also stands at 0.
    put("radiochannel_sw:", Vehicle != nullptr && Vehicle->OwnDriver != nullptr
                                ? cab_driver::radio_channel(*Vehicle->OwnDriver) - 1
                                : 0);
    put("pantvalves_sw:", 0.5);
    // With an "impulse" converter control the switch is left where loading put it. The kind of
    // control comes from the occupied vehicle, the state from the controlled one.
    if (occ->Converter != "impulse")
    {
        put("converter_sw:", flag(ctl->ConverterSwitch));
    }
    put("converterlocal_sw:", flag(ctl->ConverterAllowLocal));
    put("compressor_sw:", flag(ctl->CompressorAllow));
    put("compressorlocal_sw:", flag(ctl->CompressorAllowLocal));
    put("compressorlist_sw:", occ->CompressorPreset - 1);

    // the lights of the facing end
    int const lights = occ->EndLights[CabIndex == 2 ? 1 : 0];
    // Each light has its own bit, so a value of 21, that is 16 + 4 + 1, turns on the left, right
    // and upper switches. A clear bit writes nothing, and that switch keeps its present position.
    if ((lights & 1) != 0)
    {
        put("leftlight_sw:", 1.0);
    }
    if ((lights & 16) != 0)
    {
        put("rightlight_sw:", 1.0);
    }
    if ((lights & 4) != 0)
    {
        put("upperlight_sw:", 1.0);
    }
    if ((lights & 2) != 0)
    {
        // A cab without a separate end light switch shows the end light as position -1 of the
        // headlight switch. This runs after the headlight bits, so with lights equal to 3 the left
        // switch ends at -1, not 1.
        bound("leftend_sw:") ? put("leftend_sw:", 1.0) : put("leftlight_sw:", -1.0);
    }
    if ((lights & 32) != 0)
    {
        bound("rightend_sw:") ? put("rightend_sw:", 1.0) : put("rightlight_sw:", -1.0);
    }
    if (Vehicle != nullptr && Vehicle->HeadlightsDimmed)
    {
        put("dimheadlights_sw:", 1.0);
    }
    if (Positions[static_cast<std::size_t>(CabIndex)].light_dimmed)
    {
        put("cablightdim_sw:", 1.0);
    }
    put("compartmentlights_sw:",
        push("compartmentlights_sw:") ? 0.5 : flag(occ->CompartmentLightsSwitch));
    put("instrumentlight_sw:", flag(InstrumentLight));
    put("dashboardlight_sw:", flag(DashboardLight));
    put("timetablelight_sw:", flag(TimetableLight));

    // the doors, their sides as the cab sees them
    auto const& left = occ->Doors[CabIndex == 2 ? 0 : 1];
    // The two indexes must stay opposite. For cab 2 the left doors are Doors[0] and the right
    // Doors[1]; for other indexes it is the reverse.
    auto const& right = occ->Doors[CabIndex == 2 ? 1 : 0];
    // A spring control returns by itself, so it is not made to show the permit. The step, heating
    // and tempomat switches below follow the same rule.
    if (!spring("doorleftpermit_sw:"))
    {
        put("doorleftpermit_sw:", flag(left.Permit));
    }
    if (!spring("doorrightpermit_sw:"))
    {
        put("doorrightpermit_sw:", flag(right.Permit));
    }
    put("doorpermitpreset_sw:", occ->DoorPermitPreset);
    put("door_left_sw:", left.IsClosed ? 0.0 : 1.0);
    put("door_right_sw:", right.IsClosed ? 0.0 : 1.0);
    put("door_signalling_sw:", flag(occ->DoorLock));
    if (!spring("doorstep_sw:"))
    {
        put("doorstep_sw:", flag(occ->DoorStep));
    }
    if (!spring("trainheating_sw:"))
    {
        put("trainheating_sw:", flag(ctl->HeatingSwitch));
    }
    if (bound("wipers_sw:"))
    {
        put("wipers_sw:", occ->WiperSwitchPosition);
    }
    if (bound("brakeopmode_sw:"))
    {
        int const mode = occ->BrakeOpModeFlag;
        // Turns the mode bit into a switch position: 1 gives 0, 2 gives 1, 4 gives 2, 8 gives 3.
        // With several bits set the highest counts, so 6 gives 2. Values below 1 are caught first
        // because the logarithm of 0 is not finite.
        put("brakeopmode_sw:", mode < 1 ? 0.0 : std::floor(std::log2(static_cast<double>(mode))));
    }
    put("alarmchain:", flag(ctl->AlarmChainFlag));
    put("nextcurrent_sw:", flag(CurrentIndicatorOtherSource));
    put("waterpumpbreaker_sw:", flag(ctl->WaterPumpBreakerSwitch));
    if (!push("waterpump_sw:"))
    {
        put("waterpump_sw:", flag(ctl->WaterPumpSwitch));
    }
    put("waterheaterbreaker_sw:", flag(ctl->WaterHeaterBreakerSwitch));
    put("waterheater_sw:", flag(ctl->WaterHeaterSwitch));
    put("watercircuitslink_sw:", flag(ctl->WaterCircuitsLinkSwitch));
    for (auto const& [key, value] : {std::pair{"fuelpump_sw:", ctl->FuelPumpSwitch},
                                     std::pair{"oilpump_sw:", ctl->OilPumpSwitch},
                                     std::pair{"motorblowersfront_sw:", ctl->MotorBlowers[0].Switch},
                                     std::pair{"motorblowersrear_sw:", ctl->MotorBlowers[1].Switch}})
    {
        if (!push(key))
        {
            put(key, flag(value));
        }
    }
    if (!push("motorblowersalloff_sw:"))
    {
        // One switch serves both blower groups and stands at 1 as soon as either is switched off.
        put("motorblowersalloff_sw:", flag(ctl->MotorBlowers[0].SwitchOff || ctl->MotorBlowers[1].SwitchOff));
    }
    if (spring("scndctrl:"))
    {
        // A spring controller with the lowest type bit set, such as type 3, rests in the middle at
        // 0.5, and type 2 rests at 0. A controller without a spring is not touched here.
        put("scndctrl:", (gauge("scndctrl:").Type() & 1) != 0 ? 0.5 : 0.0);
    }
    if (!spring("tempomat_sw:"))
    {
        // Any secondary controller position from 1 up counts as on, so position 4 still gives 1.
        put("tempomat_sw:", ctl->ScndCtrlPos < 1 ? 0.0 : 1.0);
    }
    if (!push("autosandallow_sw:"))
    {
        put("autosandallow_sw:", flag(ctl->SandingAuto));
    }
    put("radiovolume_sw:", RadioVolume);
}
