// The cab object: binding to a vehicle, moving between the cabs of a vehicle and between the vehicles of a train,
// the head box, and the reset of the controls before a cab definition is read.

#include "cab/driver_cab.h"

#include <algorithm>
#include <utility>

#include "brakes/driver_handle.h"
#include "cab/driver_hooks.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

// Tested as a bit of a coupler's CouplingFlags, not compared as a value: flags of 7 contain it (7
// & 4 is 4), flags of 3 do not.
constexpr int control_coupling = 4;

// The feedback output numbers of the lamps; the two lamps without a key carry 12 and 13.
struct lamp_output
{
    std::size_t lamp;
    int number;
};
// Outputs 7 and 10 are absent because they depend on the controlled vehicle's type; ResetControls
// assigns them after it has gone through this table.
constexpr std::array<lamp_output, 10> fixed_lamp_outputs{{
    {cab::lamp("i-security_cabsignal:"), 0},
    {cab::lamp("i-security_aware:"), 1},
    {cab::lamp("i-resistors:"), 2},
    {cab::lamp("i-mainbreaker:"), 3},
    {cab::lamp("i-motor_ovld:"), 4},
    {cab::lamp("i-contactors:"), 5},
    {cab::lamp("i-slippery:"), 6},
    {cab::lamp("i-comp_ovld:"), 8},
    {cab::lamp("i-vent_ovld:"), 9},
    {cab::lamp("i-trainheating:"), 11},
}};

// Takes null so that the result of a vehicle lookup can be passed straight in; the caller then has
// one null check for both no vehicle and no physics.
TVehicleParameters* physics_of(TDynamicObject const* Vehicle)
{
    return Vehicle != nullptr ? Vehicle->Physics.get() : nullptr;
}

} // namespace

int cab_index(int OccupiedCab)
{
    return OccupiedCab == 1 ? 1 : (OccupiedCab == -1 ? 2 : 0);
}

TDriverCab::TDriverCab() : RadioVolume(Global.sound_volume_radio) {}

TDriverCab::~TDriverCab() = default;

void TDriverCab::SetVehicle(TDynamicObject* Target)
{
    Vehicle = Target;
    if (Target == nullptr)
    {
        Occupied = nullptr;
        Controlled = nullptr;
        return;
    }
    Occupied = Target->Physics.get();
    auto* const engine = physics_of(Target->FindControlledEngine());
    // Without a separate engine the controls act on the cab vehicle itself, so after binding to a
    // vehicle Controlled is null only when Occupied is null too.
    Controlled = engine != nullptr ? engine : Occupied;
    Partner = nullptr;
    if (Occupied != nullptr && Occupied->PWR > 1.0)
    {
        // End 1 is examined first, and end 0 only when end 1 has no control coupling or nothing
        // connected to it.
        for (int const end : {1, 0})
        {
            auto const& coupler = Occupied->Couplers[static_cast<std::size_t>(end)];
            if ((coupler.CouplingFlags & control_coupling) == 0 || coupler.Connected == nullptr)
            {
                continue;
            }
            if (coupler.Connected->PWR > 1.0)
            {
                Partner = coupler.Connected;
            }
            // The first control-coupled neighbour ends the search whether powered or not. With an
            // unpowered one at end 1 and a powered one at end 0, Partner stays null.
            break;
        }
    }
    auto* const collector = physics_of(Target->FindMultipleUnitPartner());
    CurrentCollector = collector != nullptr ? collector : Controlled;
}

void TDriverCab::LoadCab(TDynamicObject& Target)
{
    std::string file = (Occupied != nullptr ? Occupied->TypeName : Target.TypeName) + ".mmd";
    // the cab is read from the vehicle's appearance file; one that a link leads out of the data tree is read as
    // empty, the cab left without sounds and controls
    std::string const folder = Vehicle != nullptr ? Vehicle->AssetFolder : std::string();
    // The folder and the file name are checked joined, since either part can lead out of the tree,
    // and before either of the two loaders gets the name.
    if (leads_out_of_tree(folder + file))
    {
        write_error_log("Bad vehicle: definition file \"" + folder + file + "\" lies outside the data tree",
                        log_type::generic);
        file.clear();
    }
    LoadCabSounds(file);
    LoadCabDefinition(Occupied != nullptr ? Occupied->CabOccupied : 0, file);
}

bool TDriverCab::InitForVehicle(TDynamicObject* Target, bool Force)
{
    if (Target == nullptr || Target->Physics == nullptr)
    {
        return false;
    }
    int const occupied = Target->Physics->CabOccupied;
    // This comes before the driver test further down, so a driver that the timetable assignment
    // creates already counts there.
    if (Target->OwnDriver == nullptr)
    {
        Target->AssignTimetable(occupied == 1 ? "1" : (occupied == -1 ? "2" : "p"), Target->ControllingDriver != nullptr);
    }
    // The binding happens before the driver test: when the function then returns false for want of
    // a driver, the cab is nevertheless bound to Target, with nothing loaded.
    SetVehicle(Target);
    if (!Force && Target->OwnDriver == nullptr)
    {
        return false;
    }
    Target->HasCab = true;
    MainSwitchHoldTime = 0.f;
    Cab = cab_index(occupied);
    // The limit is global and holds for whatever textures load while it is set. It must go back to
    // the general limit right after LoadCab, so a return added in between would leave the cab
    // limit in force for other textures.
    Global.texture_size_limit = Global.maxcabtexturesize;
    LoadCab(*Target);
    Global.texture_size_limit = Global.maxtexturesize;
    if (!Target->LeftByDriver)
    {
        Target->InteriorView = true;
    }
    if (Target->OwnDriver != nullptr && !cab_driver::ai_mode(*Target->OwnDriver))
    {
        cab_driver::resync_reverser(*Target->OwnDriver);
    }
    return true;
}

bool TDriverCab::ChangeCab(int Direction)
{
    if (Vehicle == nullptr || Occupied == nullptr)
    {
        return false;
    }
    auto* const driver = Vehicle->OwnDriver.get();
    if (driver == nullptr || cab_driver::ai_mode(*driver))
    {
        // Without a human driver only the occupied cab number steps, within -1 to 1: from 1 a step
        // of +1 gives 2 and is ignored. No definition is read, hence the result false even when
        // the number changed.
        int const next = Occupied->CabOccupied + Direction;
        if (next >= -1 && next <= 1)
        {
            Occupied->CabOccupied = next;
        }
        return false;
    }
    // The cab is deactivated while the number changes, and each way out below activates one again;
    // a new return has to keep that pairing.
    Occupied->DeactivateCabAutomatic(false);
    if (Occupied->ChangeOccupiedCab(Direction))
    {
        Cab = cab_index(Occupied->CabOccupied);
        if (LoadCabDefinition(Occupied->CabOccupied, Occupied->TypeName + ".mmd"))
        {
            Occupied->ActivateCabAutomatic(false);
            cab_driver::sync_direction(*driver);
            return true;
        }
    }
    // Reached when the vehicle refuses the change and also when the new cab's definition does not
    // load. In the second case CabOccupied and Cab already hold the new cab.
    Occupied->ActivateCabAutomatic(false);
    return false;
}

void TDriverCab::LeaveVehicle(TDynamicObject& Target)
{
    // Vehicle is dereferenced unchecked, so callers must have a vehicle bound. The call must also
    // come before SetVehicle(Target), because everything here acts on the vehicle being left.
    auto& vehicle = *Vehicle;
    if (Occupied != nullptr)
    {
        Occupied->DeactivateCab(false);
        Occupied->CabOccupied = 0;
        if (Occupied->Handle != nullptr)
        {
            Occupied->SetTrainBrakePosition(Occupied->Handle->PositionOf(handle_notch::neutral));
        }
        Occupied->MainCtrlPos = Occupied->CombinedControllerBrakePositions();
        Occupied->ScndCtrlPos = 0;
    }
    vehicle.HasCab = false;
    vehicle.LeftByDriver = true;
    vehicle.InteriorView = false;
    vehicle.SetViewOffset(glm::dvec3(0.0));
    if (vehicle.OwnDriver != nullptr)
    {
        // The driver goes last, once the old cab is shut down and its controls are set back.
        cab_driver::transfer_to_vehicle(vehicle, Target);
    }
}

namespace
{

// The driver enters the vehicle's cab: the cab takes over the train brake at its pipe's pressure and activates.
void enter_vehicle(TDynamicObject& Vehicle)
{
    Vehicle.HasCab = true;
    Vehicle.LeftByDriver = cab_driver::ai_mode_of(Vehicle);
    if (Vehicle.OwnDriver != nullptr)
    {
        cab_driver::sync_direction(*Vehicle.OwnDriver);
    }
    if (auto* const physics = Vehicle.Physics.get())
    {
        if (physics->Handle != nullptr)
        {
            // The handle is initialised with the present pipe pressure before the cab activates,
            // so activation finds it already matched to the pipe.
            physics->Handle->Init(physics->PipePress);
        }
        physics->ActivateCabAutomatic(true);
    }
}

} // namespace

void TDriverCab::SwitchCab(TDynamicObject* Target)
{
    if (Target == nullptr || Vehicle == nullptr || Target == Vehicle)
    {
        return;
    }
    // Read once up front: LeaveVehicle passes the driver on, after which the old vehicle could no
    // longer answer for it.
    bool const ai = cab_driver::ai_mode_of(*Vehicle);
    if (auto* const target_cab = simulation::Trains.find(Target->Name))
    {
        if (ai)
        {
            if (target_cab->Vehicle != nullptr)
            {
                target_cab->Vehicle->InteriorView = false;
            }
        }
        else
        {
            LeaveVehicle(*Target);
            if (target_cab->Vehicle != nullptr)
            {
                enter_vehicle(*target_cab->Vehicle);
            }
        }
        Target->SetViewOffset(glm::dvec3(0.0));
        if (simulation::PlayerTrain == this)
        {
            // The player's pointer moves to the other cab before this object is flagged as handed
            // over, since the train table removes flagged cabs and the pointer would be left
            // dangling.
            simulation::PlayerTrain = target_cab;
            if (!freefly && target_cab->Vehicle != nullptr)
            {
                target_cab->Vehicle->InteriorView = true;
            }
        }
        HandedOver = true;
        return;
    }
    // the same object moves: out of the table under the old name, back in under the new one
    auto self = simulation::Trains.erase_name(Vehicle->Name);
    if (ai)
    {
        Vehicle->InteriorView = false;
        Vehicle->SetViewOffset(glm::dvec3(0.0));
        SetVehicle(Target);
    }
    else
    {
        // The order is fixed: LeaveVehicle needs the old binding and brings the driver across,
        // SetVehicle rebinds, and enter_vehicle then finds the driver in the new vehicle.
        LeaveVehicle(*Target);
        SetVehicle(Target);
        enter_vehicle(*Target);
    }
    Cab = cab_index(Occupied != nullptr ? Occupied->CabOccupied : 0);
    LoadCab(*Target);
    Target->SetViewOffset(glm::dvec3(0.0));
    if (simulation::PlayerTrain == this && !freefly)
    {
        Target->InteriorView = true;
    }
    // The pointer taken from the table has owned this object during the move, and it is returned
    // under the new name only once the cab is bound and loaded. It is null when the old name had
    // no entry, and nothing is inserted then.
    if (self != nullptr)
    {
        simulation::Trains.insert(std::move(self), Target->Name);
    }
}

glm::dvec3 TDriverCab::SideViewPoint(int Side) const
{
    if (Vehicle == nullptr)
    {
        return glm::dvec3(0.0);
    }
    double sense = Side == 0 ? -1.0 : 1.0;
    // The rear cab looks the opposite way along the vehicle, so the same side of the driver lies
    // on the other side of the vehicle's axes.
    if (Cab == 2)
    {
        sense = -sense;
    }
    auto const& box = Position().box;
    double const width = Occupied != nullptr ? Occupied->W : 0.0;
    // Half the width reaches the side wall and 0.2 m more puts the point outside it. For a width
    // of 3.0 m, side 1 gives 1.7 in the front cab and -1.7 in the rear cab.
    double const x = sense * (0.5 * width + 0.2);
    double const y = box[0] + 1.5;
    double const z = 0.5 * (box[1] + box[4]);
    return Vehicle->Position + x * Vehicle->VectorSide + y * Vehicle->VectorUp + z * Vehicle->VectorFront;
}

glm::dvec3 TDriverCab::ClampToCabBox(glm::dvec3 const& Point) const
{
    if (debugmode)
    {
        return Point;
    }
    auto const& box = Position().box;
    // the bounds of an axis in either order: a box read with its corners swapped still holds the head
    auto const clamp_axis = [&](int Axis, double Below, double Above)
    {
        // std::clamp requires its lower bound not to exceed the upper one. The default box has z
        // corners 1.0 and -1.0, which become the range -1.0 to 1.0.
        double const low = std::min(box[Axis], box[Axis + 3]);
        double const high = std::max(box[Axis], box[Axis + 3]);
        return std::clamp(Point[Axis], low + Below, high + Above);
    };
    // Only the height has margins: it runs from 0.5 above the lower bound to 1.8 above the upper
    // one. A box with both y corners at 1.0 therefore allows 1.5 to 2.8.
    return {clamp_axis(0, 0.0, 0.0), clamp_axis(1, 0.5, 1.8), clamp_axis(2, 0.0, 0.0)};
}

void TDriverCab::ResetControls()
{
    for (auto& gauge : Gauges)
    {
        gauge = TCabGauge{};
    }
    // The plain reset covers every keyed lamp and so has to precede the numbered ones below, which
    // set some of the same lamps again.
    for (auto& lamp : Lamps)
    {
        lamp.Init();
    }
    for (auto const& output : fixed_lamp_outputs)
    {
        Lamps[output.lamp].Init(output.number);
    }
    // With no controlled vehicle the type is 0, so output 7 goes to "i-conv_ovld:" and output 10
    // to "i-highcurrent:". A type of 17 (16 + 1) gives 7 to "i-converteroff:" and leaves 10
    // unassigned.
    int const type = Controlled != nullptr ? Controlled->TrainType : 0;
    Lamps[(type & 1) == 0 ? cab::lamp("i-conv_ovld:") : cab::lamp("i-converteroff:")].Init(7);
    if ((type & 16) == 0)
    {
        Lamps[cab::lamp("i-highcurrent:")].Init(10);
    }
    InstrumentLightLamp.Init();
    FeedbackLamps[0].Init(12);
    FeedbackLamps[1].Init(13);
}

std::string TDriverCab::ControlNameForSubModel(TSubModel const* SubModel) const
{
    auto const found = m_controlnames.find(SubModel);
    return found != m_controlnames.end() ? found->second : std::string();
}

TCabGauge& TDriverCab::ExtraGauge(int Index)
{
    auto& gauges = Position().gauges;
    // An index past the end also appends, and just one gauge: with two present, index 5 returns
    // the new gauge at place 2. Appending to a deque keeps references to earlier gauges valid,
    // which a vector would not.
    if (Index < 0 || static_cast<std::size_t>(Index) >= gauges.size())
    {
        return gauges.emplace_back();
    }
    return gauges[static_cast<std::size_t>(Index)];
}

TCabSwitch& TDriverCab::ExtraLamp(int Index)
{
    auto& lamps = Position().lamps;
    if (Index < 0 || static_cast<std::size_t>(Index) >= lamps.size())
    {
        return lamps.emplace_back();
    }
    // A list has no indexing, so this walks from the front; in return, references to lamps handed
    // out earlier survive later additions.
    return *std::next(lamps.begin(), Index);
}
