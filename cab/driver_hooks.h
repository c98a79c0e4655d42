#pragma once

// What the cab needs of the AI drivers, which are built above the cab: whether a driver drives by itself (the AI
// mode), the direction and reverser it takes over from its vehicle, its move into another vehicle of the train,
// the switch between AI and user control, and its radio channel. The consist check, the timetable and the train's
// name come through `vehicle_driver_hooks` (vehicle/driver_hooks.h). The AI drivers install these operations from
// their install(), each by assigning its own member:
//
//     cab_driver_hooks::installed().ai_mode = [](TAIDriver const& Driver) { ... };
//
// Until an operation is installed: no driver is in AI mode, a driver takes over nothing, moves nowhere, keeps its
// mode, listens on radio channel 1 (and is not tuned), has no door open or permitted, no converter overload, holds no helper button, shows
// zeros on the screens and has no timetable to show.

#include <array>

class TAIDriver;
class TDynamicObject;
class dictionary_source;

// What a driver has gathered of its consist's doors, per vehicle side 0 and 1.
struct driver_door_flags
{
    std::array<bool, 2> open{};    // some vehicle has doors not closed
    std::array<bool, 2> permit{};  // some vehicle has its doors permitted
};

// What the cab's screens show of a driver: the speeds it reckons with (km/h), the distance to the next of them (m),
// whether the train waits at a passenger stop, the train's length (m) and its two end vehicles, the first one in the
// driver's direction first.
struct driver_screen_values
{
    double velocity_desired{0.0};
    double velocity_road{0.0};
    double velocity_section{0.0};
    double velocity_signal_last{0.0};
    double velocity_signal_next{0.0};
    double velocity_next{0.0};
    double proximity_distance{0.0};
    bool at_passenger_stop{false};
    double train_length{0.0};
    std::array<TDynamicObject*, 2> train_ends{};
};

struct cab_driver_hooks
{
    // The driver drives its train by itself; the user drives while it is off.
    bool (*ai_mode)(TAIDriver const& Driver) = nullptr;
    // The driver takes its driving direction from its vehicle.
    void (*sync_direction)(TAIDriver& Driver) = nullptr;
    // The driver takes the reverser position from its vehicle.
    void (*resync_reverser)(TAIDriver& Driver) = nullptr;
    // The driver of the vehicle moves into the target vehicle of the same train, which then owns it.
    void (*transfer_to_vehicle)(TDynamicObject& From, TDynamicObject& To) = nullptr;
    // The driver takes the train over (true) or hands it to the user.
    void (*set_ai_control)(TAIDriver& Driver, bool AI) = nullptr;
    // The radio channel the driver listens on.
    int (*radio_channel)(TAIDriver const& Driver) = nullptr;
    // Tunes the driver's radio to the channel (1 to 10).
    void (*set_radio_channel)(TAIDriver& Driver, int Channel) = nullptr;
    // The driver's door flags of its consist.
    driver_door_flags (*door_flags)(TAIDriver const& Driver) = nullptr;
    // Some vehicle of the driver's consist has its converter overload relay tripped.
    bool (*converter_overload)(TAIDriver const& Driver) = nullptr;
    // The position the driver holds the cab's helper button in; negative while it holds none.
    float (*helper_button)(TAIDriver const& Driver) = nullptr;
    // What the cab's screens show of the driver.
    driver_screen_values (*screen_values)(TAIDriver const& Driver) = nullptr;
    // Appends the driver's timetable to a screen's values.
    void (*export_timetable)(TAIDriver const& Driver, dictionary_source& Output) = nullptr;
    // Some vehicle of the driver's consist has its compressor switched on and allowed locally. Until installed the
    // cab takes the occupied vehicle's own compressor switch.
    bool (*compressor_flag)(TAIDriver const& Driver) = nullptr;

    // The one set of installed operations.
    static cab_driver_hooks& installed();
};

// The operations with their answers while they are not installed.
namespace cab_driver
{
bool ai_mode(TAIDriver const& Driver);
// The AI mode of the vehicle's own driver; false without one.
bool ai_mode_of(TDynamicObject const& Vehicle);
void sync_direction(TAIDriver& Driver);
void resync_reverser(TAIDriver& Driver);
void transfer_to_vehicle(TDynamicObject& From, TDynamicObject& To);
void set_ai_control(TAIDriver& Driver, bool AI);
int radio_channel(TAIDriver const& Driver);
void set_radio_channel(TAIDriver& Driver, int Channel);
driver_door_flags door_flags(TAIDriver const& Driver);
bool converter_overload(TAIDriver const& Driver);
float helper_button(TAIDriver const& Driver);
driver_screen_values screen_values(TAIDriver const& Driver);
void export_timetable(TAIDriver const& Driver, dictionary_source& Output);
} // namespace cab_driver
