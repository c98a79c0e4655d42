/*
 * Connects the driver's cab to the vehicles and the application shell by filling their hooks with
 * functions that look at simulation::PlayerTrain and simulation::Trains. The hooks read these
 * globals at call time, so a change of the player's train needs no new installation. The shell
 * sees the train through one stateless view object, handed out only while a player train exists.
 */
#include "cab/install.h"

#include "application/player_cab.h"
#include "application/simulation_view.h"
#include "brakes/driver_handle.h"
#include "cab/train_table.h"
#include "cab/vehicle_controls.h"
#include "core/installs.h"
#include "physics/vehicle_parameters.h"
#include "track/install.h"
#include "vehicle/cab_hooks.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/install.h"

namespace cab
{

// Copies the current positions; the result does not follow later changes of the vehicle, so it has
// to be taken anew for each reading.
vehicle_controls controls_of(TVehicleParameters const& Physics)
{
    vehicle_controls controls;
    controls.main_controller_positions = Physics.MCPN;
    controls.second_controller_positions = Physics.SCPN;
    controls.main_controller_position = Physics.MainCtrlPos;
    controls.second_controller_position = Physics.ScndCtrlPos;
    controls.independent_brake_position = Physics.LocalBrakePosA;
    controls.train_brake_position = Physics.BrakeCtrlPosR;
    // Without a brake handle both notch values keep their defaults.
    if (Physics.Handle != nullptr)
    {
        controls.train_brake_notch0 = Physics.Handle->PositionOf(0);
        controls.train_brake_notch1 = Physics.Handle->PositionOf(1);
    }
    return controls;
}

} // namespace cab

namespace
{

using cab::controls_of;

// The player train as the application shell reaches it.
class player_train_view final : public player_cab
{
public:
    std::uint16_t network_id() override { return cab().NetworkId(); }
    std::string control_name(TSubModel const* SubModel) const override
    {
        return cab().ControlNameForSubModel(SubModel);
    }
    std::optional<vehicle_controls> controlled_vehicle() const override
    {
        return cab().Controlled != nullptr ? std::optional(controls_of(*cab().Controlled)) : std::nullopt;
    }
    std::optional<vehicle_controls> occupied_vehicle() const override
    {
        return cab().Occupied != nullptr ? std::optional(controls_of(*cab().Occupied)) : std::nullopt;
    }
    simulated_vehicle* vehicle() const override
    {
        // The shell needs a simulated_vehicle, so the vehicle is looked up by name in the
        // simulation's table instead of being returned directly.
        return cab().Vehicle != nullptr ? simulation_tables().find_vehicle(cab().Vehicle->Name) : nullptr;
    }
    void export_feedback_state(cab_feedback_state& State) const override { cab().ExportFeedbackState(State); }
    // The lever's continuous demand belongs to the master controller's commands, which take it from there.
    void set_master_controller_demand(double) override {}

private:
    // Dereferences without a test: the view may be used only while PlayerTrain is set. The source
    // function in install() keeps this rule by returning null otherwise, so a caller should ask
    // for the view anew and not keep it.
    static TDriverCab& cab() { return *simulation::PlayerTrain; }
};

void release_vehicle_cab(TDynamicObject& Vehicle)
{
    simulation::Trains.destroy(Vehicle.Name);
}

void advance_cab_distance(TDynamicObject& Vehicle, double Distance)
{
    auto* const cab = simulation::PlayerTrain;
    // Vehicles other than the one the player sits in leave the distance counter alone.
    if (cab != nullptr && cab->Vehicle == &Vehicle)
    {
        cab->AdvanceDistanceCounter(Distance);
    }
}

} // namespace

namespace cab
{

void install()
{
    installs::scope const scope("cab");
    if (!scope.first())
    {
        return;
    }
    vehicle::install();
    // the free-camera commands find vehicles on the tracks of the region
    track::install();
    auto& vehicles = vehicle_cab_hooks::installed();
    vehicles.release_cab = &release_vehicle_cab;
    vehicles.release_cabs = [] { simulation::Trains.clear(); };
    vehicles.advance_cab_distance = &advance_cab_distance;
    vehicles.driven_vehicle = []() -> TDynamicObject const*
    { return simulation::PlayerTrain != nullptr ? simulation::PlayerTrain->Vehicle : nullptr; };
    // Without a player train the answer is 0, which is also a valid cab number; driven_vehicle
    // tells the two cases apart.
    vehicles.driven_cab = [] { return simulation::PlayerTrain != nullptr ? simulation::PlayerTrain->Cab : 0; };
    // Static, because the source function returns its address long after install() has ended.
    static player_train_view view;
    set_player_train_source([]() -> player_cab*
                            { return simulation::PlayerTrain != nullptr ? &view : nullptr; });
}

} // namespace cab
