#pragma once

// The driver's cab of the train the user drives, as the application shell reaches it: the network id that addresses
// the train's commands, the names of the cab's clickable controls, the controller and brake state the mouse's lever
// drag starts from, the vehicle the cab sits in, whose motion and physics the outside links report, and the lamps and
// gauges that the outside cab hardware shows.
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
    int main_controller_positions = 0; // the highest position of the master controller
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

// The state of the driven train's cab that the outside cab hardware shows, filled by the cab from its lamps, its
// vehicles and their physics in one go. Lamps are named as the cab definition names them.
struct cab_feedback_state
{
    bool security_cabsignal = false; // "i-security_cabsignal:"
    bool security_aware = false;     // "i-security_aware:"
    bool radiostop = false;          // "i-radiostop:"
    bool resistors = false;          // "i-resistors:"
    bool mainbreaker = false;        // "i-mainbreaker:"
    bool diff_relay = false;         // "i-diff_relay:"
    bool motor_ovld = false;         // "i-motor_ovld:"
    bool contactors = false;         // "i-contactors:"
    bool slippery = false;           // "i-slippery:"
    bool conv_ovld = false;          // "i-conv_ovld:"
    bool converteroff = false;       // "i-converteroff:"
    bool comp_ovld = false;          // "i-comp_ovld:"
    bool vent_ovld = false;          // "i-vent_ovld:"
    bool highcurrent = false;        // "i-highcurrent:"
    bool trainheating = false;       // "i-trainheating:"
    std::uint8_t cab = 0;            // the occupied cab: 0 none, 1 front, 2 rear
    bool braking = false;            // brake cylinder pressure above 0.4
    bool motor_current = false;      // motor current not zero
    bool alerter_sounding = false;   // the alerter's buzzer sounds
    bool hvoltageb = false;          // "i-hvoltageb:"
    float speed = 0.f;               // the speed recorder's reading, km/h
    float main_reservoir_pressure = 0.f;
    float brake_pipe_pressure = 0.f;
    float brake_cylinder_pressure = 0.f;
    float pantograph_tank_pressure = 0.f;
    float high_voltage = 0.f;
    // current indicator 1 (indicator 0 for vehicles of type bit 1), then indicators 2 and 3
    std::array<float, 3> currents{};
    float low_voltage = 0.f; // the battery's when it is on, or the converter's when it runs, whichever is higher
    double odometer = 0.0;
    std::uint8_t radio_channel = 1; // 1 when the vehicle has no radio
    bool springbrakeactive = false; // "i-springbrakeactive:"
    bool voltbrake = false;         // "i-voltbrake:"
    bool reverser_forward = false;
    bool reverser_backward = false;
    // the doors on the driver's left and right, as seen from the occupied cab
    bool left_door_permit = false;
    bool left_doors_open = false;
    bool right_door_permit = false;
    bool right_doors_open = false;
    bool door_step = false;
    bool battery = false;
    bool main_pipe_lock = false;
    bool radiomessage = false; // "i-radiomessage:"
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
    // The lamps and gauges of the cab as they stand.
    virtual void export_feedback_state(cab_feedback_state& state) const = 0;
    // The master controller's continuous demand of the controlled vehicle, 0 to 1, set by a cab panel's lever; above
    // 0.01 it drives vehicles with induction motors.
    virtual void set_master_controller_demand(double demand) = 0;
};

// Gives the cab of the train the user drives, or null while the user drives none. Called on the main thread only.
using player_train_source = std::function<player_cab*()>;
// An empty source: no train is driven.
void set_player_train_source(player_train_source source);
// The cab of the train the user drives, or null.
player_cab* player_train();
