#pragma once

// The driver's cab of the train the user drives, as the application shell reaches it: the network id that addresses
// the train's commands, the names of the cab's clickable controls, the controller and brake state the mouse's lever
// drag starts from, and the vehicle the cab sits in, whose motion and physics the outside links report.
//
// The driver's cab is built above the application shell and installs the source of the cab with
// `set_player_train_source`. Until it does, the user drives no train.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

class TSubModel;

// What the mouse's lever drag reads of one vehicle's physics.
struct vehicle_controls
{
    int main_controller_positions = 0;
    int second_controller_positions = 0;
    // the main controller's range also runs through the secondary controller's positions
    bool second_positions_in_main = false;
    int main_controller_position = 0;
    int second_controller_position = 0;
    double independent_brake_position = 0.0; // 0 to 1
    double train_brake_position = 0.0;       // the driver's brake handle position
    // the driver's brake handle's positions of its notches 0 and 1
    double train_brake_notch0 = 0.0;
    double train_brake_notch1 = 0.0;
};

// One door side of a vehicle.
struct vehicle_door_state
{
    bool permit = false; // the doors of this side may be opened
    bool fully_open = false;
    bool fully_closed = true;
};

// What the outside links read of one vehicle's physics, taken at one moment, in the units the physics model keeps
// (speeds in m/s, accelerations in m/s²).
struct vehicle_state
{
    // the vehicle's position in the physics model's axes: minus world x, world z, world y
    glm::dvec3 physics_position{0.0};
    double speed = 0.0;                // along the track, signed
    double wheel_rotation_speed = 0.0; // revolutions per second
    double wheel_diameter = 0.0;       // m
    double longitudinal_acceleration = 0.0;
    double lateral_acceleration = 0.0;
    double vertical_acceleration = 0.0;
    double track_acceleration = 0.0; // the further acceleration value along the track
    double odometer = 0.0;
    double brake_pipe_pressure = 0.0;
    double main_pipe_pressure = 0.0;
    double brake_cylinder_pressure = 0.0;
    double main_reservoir_pressure = 0.0;
    double motor_current = 0.0;
    double traction_voltage = 0.0; // of the traction supply
    // what the ammeters of kinds 0 to 3 show
    std::array<double, 4> current_indicators{};
    // positions of the controllers (main_controller_positions is the highest master controller position)
    vehicle_controls controls;
    int main_controller_actual = 0;
    int second_controller_actual = 0;
    bool starting_resistors = false; // engaged
    bool converter_running = false;
    bool compressor_running = false;
    bool line_breaker_closed = false;
    bool overload_relay_tripped = false;
    bool door_commands_blocked = false;
    bool battery_on = false;
    bool door_step = false;
    bool main_pipe_lock = false;
    // element 0 is the left side
    std::array<vehicle_door_state, 2> doors{};
    int horn = 0;
    int reverser_direction = 0;  // positive forward, negative backward
    int occupied_cab = 0;        // negative for the rear cab
    int active_cab = 0;          // below 0 while driven from the rear cab
    std::uint8_t fault_bits = 0; // the faults applied with apply_damage_flags
    std::uint32_t type_bits = 0; // the vehicle's kind of train
};

// The vehicle's three orientation unit vectors, in world axes.
struct vehicle_orientation
{
    glm::dvec3 up{0.0, 1.0, 0.0};
    glm::dvec3 forward{0.0, 0.0, 1.0};
    glm::dvec3 side{1.0, 0.0, 0.0};
};

// What the AI driver of a vehicle shows the outside program.
struct ai_driver_state
{
    std::int32_t state_value = 0; // the driver's state word
    std::string train_name;       // the train (timetable) name
};

// A simulated vehicle as the application shell reaches it. Owned by the simulation; valid for one frame.
class simulated_vehicle
{
public:
    virtual ~simulated_vehicle() = default;

    virtual std::string name() const = 0;
    // world position, the midpoint between the first and the last axle
    virtual glm::dvec3 position() const = 0;
    virtual vehicle_orientation orientation() const = 0;
    virtual vehicle_state state() const = 0;
    // the head height of each pantograph, in order
    virtual std::vector<double> pantograph_heights() const = 0;
    // the vehicle's AI driver; none for an uncontrolled vehicle
    virtual std::optional<ai_driver_state> driver() const = 0;
    // hands the AI driver a command from the outside program, with its two values; nothing without a driver
    virtual void command_driver(std::string const& command, double value1, double value2) = 0;
    // the name of the first isolated section of the track under the vehicle that has neither a busy nor a free
    // event; empty text when there is none
    virtual std::string first_plain_isolated_name() const = 0;
    // applies the simulated faults of the mask to the vehicle and keeps the mask
    virtual void apply_damage_flags(std::uint8_t flags) = 0;
    // the vehicle coupled at the leading (trailing) end by a coupling of any kind, or null
    virtual simulated_vehicle* coupled_ahead() const = 0;
    virtual simulated_vehicle* coupled_behind() const = 0;
};

class player_cab
{
public:
    virtual ~player_cab() = default;

    // The cab's network id; the first call assigns it.
    virtual std::uint16_t network_id() = 0;
    // The name the cab definition gives the control bound to the sub-model ("mainctrl:"); empty text for a sub-model
    // that is no control of this cab, and for none.
    virtual std::string control_name(TSubModel const* submodel) const = 0;
    // The vehicle whose controllers the cab drives; may be absent.
    virtual std::optional<vehicle_controls> controlled_vehicle() const = 0;
    // The vehicle the driver sits in; may be absent.
    virtual std::optional<vehicle_controls> occupied_vehicle() const = 0;
    // The driven train's vehicle, the one the cab sits in; null while it has none.
    virtual simulated_vehicle* vehicle() const = 0;
};

// Gives the cab of the train the user drives, or null while the user drives none. Called on the main thread only.
using player_train_source = std::function<player_cab*()>;
// An empty source: no train is driven.
void set_player_train_source(player_train_source source);
// The cab of the train the user drives, or null.
player_cab* player_train();
