#pragma once

// The sub-models through which a vehicle shows the state of its couplers, hoses and lamps: a three-state switch
// picks one of "<name>_on", "<name>_xon" and "<name>_off", and the tables below give the base names of every switch
// a vehicle has, with the light bit each lamp stands for.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TModel3d;
class TSubModel;

// The lamps of one vehicle end, as bits of the end's light words: `TDynamicObject::LightMask` holds the lamps the
// vehicle has, the physics object's `EndLights` those that are lit. Places 1, 2 and 3 are the lamp positions at the
// end: 1 the upper one, 2 and 3 the lower two.
enum light_bit : std::int32_t
{
    light_headlamp_3 = 1,
    light_redmarker_3 = 2,
    light_headlamp_1 = 4,
    light_headlamp_2 = 16,
    light_redmarker_2 = 32,
    light_endtab = 64,
    light_headsignal_3 = 128,
    light_headsignal_2 = 256,
    light_highbeam_3 = 512,
    light_highbeam_2 = 1024,
};

// A three-state switch: each of its sub-models may be missing.
struct TSubModelSwitch
{
    TSubModel* On{nullptr};  // "<name>_on"
    TSubModel* Off{nullptr}; // "<name>_off"
    TSubModel* XOn{nullptr}; // "<name>_xon": the second "on" look (a dimmed lamp, the other coupler variant)
    bool StateOn{false};
    bool StateXOn{false};

    // Looks up the three sub-models of the base name in the model (which may be null); a missing one stays null.
    void FindSubModels(TModel3d const* Model, std::string const& Name);
    // "_on" is visible exactly when StateOn is set, "_xon" exactly when StateXOn is, "_off" when neither is.
    void Apply() const;
    // 2 with an "_xon" sub-model, else 1 with an "_on" one, else 0.
    int VariantCount() const;
};

// A base name of a switched sub-model; for lamps also the end it sits at and its light bit.
struct switch_name
{
    std::string_view name;
    int end;
    std::int32_t light;
};

// Per end (element 0 for end 0): the coupler, the brake hoses, their second ("r") variants, the main hoses and theirs.
inline constexpr std::array<std::string_view, 2> coupler_switch_names{"coupler1", "coupler2"};
inline constexpr std::array<std::string_view, 2> brake_hose_switch_names{"cpneumatic1", "cpneumatic2"};
inline constexpr std::array<std::string_view, 2> brake_hose_r_switch_names{"cpneumatic1r", "cpneumatic2r"};
inline constexpr std::array<std::string_view, 2> main_hose_switch_names{"pneumatic1", "pneumatic2"};
inline constexpr std::array<std::string_view, 2> main_hose_r_switch_names{"pneumatic1r", "pneumatic2r"};
// Two-state switches, per end: the control cable and the gangway.
inline constexpr std::array<std::string_view, 2> control_cable_switch_names{"cctrl1", "cctrl2"};
inline constexpr std::array<std::string_view, 2> gangway_switch_names{"cpass1", "cpass2"};
// Two-state switches inside the low-polygon interior: the driver figure in the front and in the rear cab.
inline constexpr std::array<std::string_view, 2> driver_figure_switch_names{"mechanik1", "mechanik2"};
inline constexpr std::array<std::string_view, 2> shutters_switch_names{"shutters1", "shutters2"};
inline constexpr std::string_view external_only_switch_name{"external_only"};

// The eight two-state end signals, in the order of `TDynamicObject::EndSignal`. "endsignals1" and "endsignals2"
// show both red markers of their end at once.
inline constexpr std::array<switch_name, 8> end_signal_switch_names{{
    {"endsignal12", 0, light_redmarker_2},
    {"endsignal13", 0, light_redmarker_3},
    {"endsignal22", 1, light_redmarker_2},
    {"endsignal23", 1, light_redmarker_3},
    {"endsignals1", 0, light_redmarker_2 | light_redmarker_3},
    {"endsignals2", 1, light_redmarker_2 | light_redmarker_3},
    {"endtab1", 0, light_endtab},
    {"endtab2", 1, light_endtab},
}};

// The fourteen three-state lamps, in the order of `TDynamicObject::HeadLamp`. The first digit of a name is the end
// (1 end 0, 2 end 1), the second the lamp's place.
inline constexpr std::array<switch_name, 14> head_lamp_switch_names{{
    {"headlamp11", 0, light_headlamp_1},
    {"headlamp12", 0, light_headlamp_2},
    {"headlamp13", 0, light_headlamp_3},
    {"highbeam12", 0, light_highbeam_2},
    {"highbeam13", 0, light_highbeam_3},
    {"headlamp21", 1, light_headlamp_1},
    {"headlamp22", 1, light_headlamp_2},
    {"headlamp23", 1, light_headlamp_3},
    {"highbeam22", 1, light_highbeam_2},
    {"highbeam23", 1, light_highbeam_3},
    {"headsignal12", 0, light_headsignal_2},
    {"headsignal13", 0, light_headsignal_3},
    {"headsignal22", 1, light_headsignal_2},
    {"headsignal23", 1, light_headsignal_3},
}};
