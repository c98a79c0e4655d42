#pragma once

// The driver's cab of the train the user drives, as the application shell reaches it: the network id that addresses
// the train's commands, the names of the cab's clickable controls, and the controller and brake state the mouse's
// lever drag starts from.
//
// The driver's cab is built above the application shell and installs the source of the cab with
// `set_player_train_source`. Until it does, the user drives no train.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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
};

// Gives the cab of the train the user drives, or null while the user drives none. Called on the main thread only.
using player_train_source = std::function<player_cab*()>;
// An empty source: no train is driven.
void set_player_train_source(player_train_source source);
// The cab of the train the user drives, or null.
player_cab* player_train();
