// The driving mode on a world of its own: bare vehicles in the vehicle table (a physics record with the dimensions and
// the occupied cab, no track, no models), cabs made by hand in the train table as the simulation makes them for
// "entervehicle", the test clock, and every setting the mode writes given back afterwards.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "application/command.h"
#include "application/command_queue.h"
#include "application/keyboard_input.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/timer.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/mailbox.h"
#include "tests/support/saved_value.h"
#include "tests/support/test_clock.h"
#include "ui/driver_mode.h"
#include "ui/driving_cameras.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace driving_test
{

using ::pop_all;

// Every record posted since the last call, in posting order, whoever it is for.
inline std::vector<queued_command> take_posted()
{
    std::vector<queued_command> records;
    for (auto& [recipient, queue] : command_mailbox_instance().take_pending())
    {
        records.insert(records.end(), queue.begin(), queue.end());
    }
    return records;
}

inline void empty_mailbox()
{
    take_posted();
    pop_all(make_recipient(command_recipient_kind::camera));
    pop_all(make_recipient(command_recipient_kind::simulation));
}

// The vehicles' physics is not run: the vehicles stand where the test puts them.
inline void no_forces(TDynamicObject&, double) {}
inline double no_movement(TDynamicObject&, double)
{
    return 0.0;
}
inline void no_update(TDynamicObject&, double, double) {}

class driving : public testing::Test
{
protected:
    driving()
    {
        timer_reset();
        keyboard_input::reset_key_state();
        empty_mailbox();
        simulation::Vehicles.steps = {&no_forces, &no_movement, &no_update};
        Global.freefly_positions = {};
        Global.freefly_angles = {};
        mode = std::make_unique<ui::driver_mode>();
    }
    ~driving() override
    {
        mode.reset();
        // the published copies hold no vehicle of this test (Global's records are given back below)
        ui::publish_cameras(TViewCamera{}, TViewCamera{});
        simulation::Vehicles.clear();
        simulation::Trains.clear();
        empty_mailbox();
        keyboard_input::reset_key_state();
        timer_reset();
    }

    // A vehicle standing at the point, facing +z with its left side towards +x.
    TDynamicObject& add_vehicle(std::string const& name, glm::dvec3 const& position, int occupied_cab = 1)
    {
        auto vehicle = std::make_unique<TDynamicObject>();
        vehicle->Name = name;
        vehicle->Position = position;
        vehicle->Physics = std::make_unique<TVehicleParameters>(0.0, "test", name, occupied_cab);
        vehicle->Physics->W = 3.0;
        vehicle->Physics->L = 20.0;
        vehicle->Physics->H = 4.0;
        vehicle->Physics->CabOccupied = occupied_cab;
        auto& kept = *vehicle;
        simulation::Vehicles.insert(std::move(vehicle));
        return kept;
    }
    // The cab of the vehicle's train, as the simulation sets it up, with its driver's head at the head position and a
    // head box around it.
    TDriverCab& add_cab(TDynamicObject& vehicle)
    {
        auto cab = std::make_unique<TDriverCab>();
        cab->Vehicle = &vehicle;
        cab->Positions[0].box = {-1.0, 1.0, 5.0, 1.0, 2.5, 10.0};
        cab->DriverPosition = head;
        cab->HeadPosition = head;
        auto& kept = *cab;
        simulation::Trains.insert(std::move(cab), vehicle.Name);
        return kept;
    }

    // The user's train: the vehicle with its own driver in charge of it, controlling it, and its cab as the player's.
    TDynamicObject& add_player_train(std::string const& name)
    {
        auto& vehicle = add_vehicle(name, {0.0, 0.0, 0.0});
        vehicle.OwnDriver.reset(new TAIDriver(false, &vehicle, true));
        vehicle.OwnDriver->DriveFlags |= drive_flag::in_charge;
        vehicle.OwnDriver->OccupiedPhysics = vehicle.Physics.get();
        vehicle.OwnDriver->ControlledPhysics = vehicle.Physics.get();
        simulation::PlayerTrain = &add_cab(vehicle);
        freefly = false;
        return vehicle;
    }

    // One frame of the real duration (the simulated one is the same unless paused).
    void frame(double seconds = 1.0 / 60.0)
    {
        test_clock::advance(seconds);
        mode->update();
    }
    void key(int code, int mods = 0)
    {
        mode->on_key(code, 0, command_press, mods);
        mode->on_key(code, 0, command_release, mods);
    }

    static constexpr glm::dvec3 head{0.5, 2.5, 8.0};

    test_clock clock;
    saved_value<std::string> wanted{Global.humanctrlvehicle, std::string("ghostview")};
    saved_value<bool> fly{freefly};
    saved_value<bool> debug{debugmode, false};
    saved_value<bool> debug_active{debug_camera_active, false};
    saved_value<bool> ready{simulation::is_ready, false};
    saved_value<TDriverCab*> train{simulation::PlayerTrain};
    saved_value<TDynamicObject*> driven{player_vehicle};
    saved_value<std::uint32_t> pause{Global.pause_state, 0u};
    saved_value<bool> full_physics{Global.fullphysics};
    saved_value<int> multiplayer{Global.multiplayer, 0};
    saved_value<std::array<glm::dvec3, 10>> slot_positions{Global.freefly_positions};
    saved_value<std::array<glm::dvec3, 10>> slot_angles{Global.freefly_angles};
    saved_value<camera_record> published{Global.camera};
    saved_value<camera_record> published_debug{Global.debug_camera};
    saved_value<bool> picking{Global.cab_control_mouse_mode, true};
    saved_value<bool> capture{Global.captureonstart, false};
    saved_value<bool> mouse{Global.mousecontrol, true};
    saved_value<bool> gamepad{Global.input_gamepad, false};
    saved_value<float> zoom{Global.zoom_factor, 1.f};
    saved_value<bool> shift{Global.shift_state, false};
    saved_value<bool> ctrl{Global.ctrl_state, false};
    saved_value<bool> alt{Global.alt_state, false};
    saved_value<double> timespeed{Global.timespeed};
    saved_value<bool> wireframe{Global.wireframe};
    saved_value<simulation::vehicle_table::step_operations> steps{simulation::Vehicles.steps};
    std::unique_ptr<ui::driver_mode> mode;
};

} // namespace driving_test
