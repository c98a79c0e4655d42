// The running scenario as the application shell reads it: the vehicle table through a view of each vehicle, the
// scenery events through the scheduler, and the tracks and isolated sections as the track network answers them.

#include "simulation/simulation_view.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "application/simulation_view.h"
#include "cab/train_table.h"
#include "cab/vehicle_controls.h"
#include "events/event_scheduler.h"
#include "physics/vehicle_parameters.h"
#include "track/track.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

// One vehicle of the vehicle table; lives as long as the program and is pointed at its vehicle again whenever
// handed out, so that a vehicle made at the address of a deleted one is read afresh.
class vehicle_view final : public simulated_vehicle
{
public:
    // Keeps only the address. The null test belongs to view_of, the one place here that makes
    // views.
    explicit vehicle_view(TDynamicObject& Vehicle) : m_vehicle(&Vehicle) {}

    std::string name() const override { return m_vehicle->Name; }
    glm::dvec3 position() const override { return m_vehicle->Position; }
    vehicle_orientation orientation() const override
    {
        return {m_vehicle->VectorUp, m_vehicle->VectorFront, m_vehicle->VectorSide};
    }
    vehicle_state state() const override;
    // One height for each pantograph, in the order the vehicle holds them; a vehicle without
    // pantographs gives an empty list.
    std::vector<double> pantograph_heights() const override
    {
        std::vector<double> heights;
        for (auto const& pantograph : m_vehicle->Pantographs)
        {
            heights.push_back(pantograph.working_height);
        }
        return heights;
    }
    // No driver object gives an empty optional, so a caller can tell an undriven vehicle from a
    // driver with default values.
    std::optional<ai_driver_state> driver() const override
    {
        if (m_vehicle->OwnDriver == nullptr)
        {
            return std::nullopt;
        }
        ai_driver_state state;
        state.state_value = driver::activity(*m_vehicle->OwnDriver);
        state.train_name = driver::train_name(*m_vehicle->OwnDriver);
        return state;
    }
    // Without a driver the command is dropped and the caller is not told.
    void command_driver(std::string const& Command, double Value1, double Value2) override
    {
        if (m_vehicle->OwnDriver != nullptr)
        {
            // the outside program's reason
            driver::handle_command(*m_vehicle->OwnDriver, Command, Value1, Value2, nullptr, 11);
        }
    }
    // An empty string when the vehicle stands on no track; otherwise the track decides the name.
    std::string first_plain_isolated_name() const override
    {
        return m_vehicle->CurrentTrack != nullptr ? m_vehicle->CurrentTrack->FirstPlainIsolatedName() : std::string();
    }
    void apply_damage_flags(std::uint8_t Flags) override { m_vehicle->ApplyDamageFlags(Flags); }
    // Neighbours go through view_of as well, so an uncoupled end comes back as null and a coupled
    // one as the same shared view that a lookup by name would give.
    simulated_vehicle* coupled_ahead() const override { return view_of(m_vehicle->CoupledAhead(-1)); }
    simulated_vehicle* coupled_behind() const override { return view_of(m_vehicle->CoupledBehind(-1)); }

    void bind(TDynamicObject& Vehicle) { m_vehicle = &Vehicle; }
    static simulated_vehicle* view_of(TDynamicObject* Vehicle);

private:
    // Not owned. The view is not told when the vehicle is deleted, so ask view_of again instead of
    // keeping a view across changes to the vehicle table.
    TDynamicObject* m_vehicle;
};

// Gives the one view belonging to a vehicle's address, making it on first request. Null in gives
// null out, which lets the callers pass on lookup results unchecked.
simulated_vehicle* vehicle_view::view_of(TDynamicObject* Vehicle)
{
    if (Vehicle == nullptr)
    {
        return nullptr;
    }
    // Keyed by address and never erased, so it grows with the number of distinct addresses seen.
    // Each view sits in its own allocation, so pointers already handed out stay valid when the map
    // rehashes.
    static std::unordered_map<TDynamicObject const*, std::unique_ptr<vehicle_view>> views;
    // The subscript inserts an empty pointer for an address not seen before; the test below then
    // fills it.
    auto& view = views[Vehicle];
    if (view == nullptr)
    {
        view = std::make_unique<vehicle_view>(*Vehicle);
    }
    view->bind(*Vehicle);
    return view.get();
}

// Copies the values into a snapshot, so the result does not follow later simulation steps. A
// vehicle without physics yields a state with the defaults of its type.
vehicle_state vehicle_view::state() const
{
    vehicle_state state;
    if (m_vehicle->Physics == nullptr)
    {
        return state;
    }
    auto const& physics = *m_vehicle->Physics;
    state.physics_position = physics.Location;
    state.speed = physics.Velocity;
    state.wheel_rotation_speed = physics.WheelRotation;
    state.wheel_diameter = physics.D;
    state.longitudinal_acceleration = physics.Acceleration;
    state.lateral_acceleration = physics.LateralAcceleration;
    state.vertical_acceleration = physics.VerticalAcceleration;
    state.odometer = physics.Odometer;
    state.brake_pipe_pressure = physics.PipePress;
    state.main_pipe_pressure = physics.ScndPipePress;
    state.brake_cylinder_pressure = physics.BrakePress;
    state.main_reservoir_pressure = physics.MainResPress;
    state.motor_current = physics.MotorCurrent;
    state.traction_voltage = physics.PantographVoltage;
    state.controls = cab::controls_of(physics);
    state.main_controller_actual = physics.ResistorStepIndex;
    state.overload_relay_tripped = physics.MotorOverloadRelay;
    state.battery_on = physics.BatterySwitch;
    state.converter_running = physics.ConverterFlag;
    state.compressor_running = physics.CompressorFlag;
    state.line_breaker_closed = physics.Mains;
    state.door_step = physics.DoorStep;
    // The size of the result's array sets the bound, so the physics must hold at least that many
    // doors, in the same side order.
    for (std::size_t side = 0; side < state.doors.size(); ++side)
    {
        auto const& door = physics.Doors[side];
        // The middle value, fully open, is derived: neither closed nor moving. A door that is
        // still closing therefore reports false for both open and closed.
        state.doors[side] = {door.Permit, !door.IsClosed && !door.IsOpening && !door.IsClosing, door.IsClosed};
    }
    state.horn = physics.WarningSignal;
    state.reverser_direction = physics.ActiveDir;
    state.occupied_cab = physics.CabOccupied;
    state.active_cab = physics.ActiveCab;
    // Keeps the low eight damage bits only: 0x1A3 would be reported as 0xA3.
    state.fault_bits = static_cast<std::uint8_t>(physics.DamageFlags & 0xff);
    state.type_bits = static_cast<std::uint32_t>(physics.TrainType);
    return state;
}

// The vehicles and the events of the scenario; the tracks and the sections as the view installed before answers.
class scenario_view final : public simulation_view
{
public:
    explicit scenario_view(simulation_view& Tracks) : m_tracks(Tracks) {}

    // Visits in table order and skips empty slots, so the visitor gets a real vehicle each time.
    // It runs inside the loop over the table and should not add or remove vehicles.
    void for_each_vehicle(std::function<void(simulated_vehicle&)> const& Visit) override
    {
        for (auto const& vehicle : simulation::Vehicles)
        {
            if (vehicle != nullptr)
            {
                Visit(*vehicle_view::view_of(vehicle.get()));
            }
        }
    }
    simulated_vehicle* find_vehicle(std::string const& Name) override
    {
        return vehicle_view::view_of(simulation::Vehicles.find(Name));
    }
    void report_vehicles(bool DriversOnly) override { simulation::Vehicles.report_to_external(DriversOnly); }
    // Pairs each cab's network id with the view of its vehicle; a cab without a vehicle is still
    // listed, with a null view.
    std::vector<user_cab> user_cabs() override
    {
        std::vector<user_cab> cabs;
        for (auto const& cab : simulation::Trains)
        {
            if (cab != nullptr)
            {
                cabs.push_back({cab->NetworkId(), vehicle_view::view_of(cab->Vehicle)});
            }
        }
        return cabs;
    }
    std::optional<bool> track_occupied(std::string const& Name) override { return m_tracks.track_occupied(Name); }
    void report_occupied_tracks() override { m_tracks.report_occupied_tracks(); }
    void report_isolated(std::string const& Name) override { m_tracks.report_isolated(Name); }
    void report_all_isolated() override { m_tracks.report_all_isolated(); }
    // An unknown name gives an empty optional. For a known event the first flag is true for the
    // types "multiple" and "lights", and the second tells whether the event has a sibling.
    std::optional<scenery_event_info> find_event(std::string const& Name) override
    {
        auto const* event = simulation::Events.find_event(Name);
        if (event == nullptr)
        {
            return std::nullopt;
        }
        return scenery_event_info{event->type_name() == "multiple" || event->type_name() == "lights",
                                  event->sibling() != nullptr};
    }

private:
    // Held by reference, so the view installed earlier must outlive this one.
    simulation_view& m_tracks;
};

} // namespace

namespace simulation
{

void install_scenario_view()
{
    // The static is built on the first call only, before the line below replaces the installed
    // view. That order makes it wrap the earlier view; a later call reuses the same object, so it
    // never comes to wrap itself and forward track queries in a circle.
    static scenario_view view(simulation_tables());
    set_simulation_view(&view);
}

// Opens the file-local cache to the rest of the program, so both sides share one view per vehicle
// address.
simulated_vehicle* view_of(TDynamicObject* Vehicle)
{
    return vehicle_view::view_of(Vehicle);
}

} // namespace simulation
